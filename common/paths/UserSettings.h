#pragma once

#include <QString>

namespace pevo {

// Machine settings that stand for fixed Windows locations, kept in settings.ini in the
// configuration folder, section [Settings]; each has a default under the program home.
QString userSettingsPath();
QString userSetting(const QString& key, const QString& fallback);
bool setUserSetting(const QString& key, const QString& value);

// The read-only file whose "Tolvo6Location=" line tells the folder picker where to start.
QString zolappsIniPath();
// Start folder of the picker from that file; the user's home folder when the file cannot be read
// or holds no such text.
QString zolappsStartFolder();
QString zolappsStartFolder(const QString& iniText);

} // namespace pevo
