#pragma once

#include <QString>

namespace pevo {

// The writable per-user folder that stands for the program folder: BRA.ini, Ver.Txt,
// Calculations.Txt, the default data folder and the backup folders live here.
// PEVO_HOME overrides it.
QString programHome();

// Creates the program home on first start: shipped BRA.ini and Ver.Txt, the default data
// folder "Data" and, when there is no alias file yet, one with PEVODATA pointing at it.
// Returns the home.
QString ensureProgramHome();

// Puts the shipped BRA.ini and Ver.Txt into the home when they are missing; a file that is
// there is the user's and is left alone.
void installShippedSettings(const QString& home);

QString defaultDataFolder(const QString& home);

// True when the folder's last component is "Data" in any letter case.
bool endsWithDataFolder(const QString& folder);

} // namespace pevo
