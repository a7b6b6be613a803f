#include "paths/AliasFile.h"

#include "ini/IniFile.h"
#include "paths/ConfigDir.h"

#include <QDir>

namespace pevo {

QString aliasFilePath() { return QDir(configDir()).filePath(QStringLiteral("aliases.ini")); }

QString readAlias(const QString& alias)
{
    QList<IniEntry> entries;
    if (!readIniFile(aliasFilePath(), &entries))
        return {};
    return iniValue(entries, QStringLiteral("Aliases"), alias).trimmed();
}

bool writeAlias(const QString& alias, const QString& folder)
{
    return writeIniValue(aliasFilePath(), QStringLiteral("Aliases"), alias, QDir(folder).absolutePath());
}

} // namespace pevo
