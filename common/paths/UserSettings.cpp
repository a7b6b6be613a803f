#include "paths/UserSettings.h"

#include "ini/IniFile.h"
#include "paths/ConfigDir.h"
#include "paths/ProgramHome.h"

#include <QDir>
#include <QFile>

namespace pevo {

QString userSettingsPath() { return QDir(configDir()).filePath(QStringLiteral("settings.ini")); }

QString userSetting(const QString& key, const QString& fallback)
{
    QList<IniEntry> entries;
    readIniFile(userSettingsPath(), &entries);
    const QString v = iniValue(entries, QStringLiteral("Settings"), key);
    return v.isEmpty() ? fallback : v;
}

bool setUserSetting(const QString& key, const QString& value)
{
    return writeIniValue(userSettingsPath(), QStringLiteral("Settings"), key, value);
}

QString zolappsIniPath()
{
    return userSetting(QStringLiteral("ZolappsIni"), QDir(programHome()).filePath(QStringLiteral("zolapps.ini")));
}

QString zolappsStartFolder(const QString& iniText)
{
    const QString marker = QStringLiteral("Tolvo6Location=");
    const int from = iniText.indexOf(marker);
    const int to = iniText.indexOf(QLatin1String("Tolvo.exe"));
    if (from < 0 || to < 0 || to < from + marker.size())
        return QDir::homePath();
    return iniText.mid(from + marker.size(), to - from - marker.size());
}

QString zolappsStartFolder()
{
    QFile f(zolappsIniPath());
    if (!f.open(QIODevice::ReadOnly))
        return QDir::homePath();
    return zolappsStartFolder(QString::fromLocal8Bit(f.readAll()));
}

} // namespace pevo
