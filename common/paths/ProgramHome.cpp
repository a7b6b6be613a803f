#include "paths/ProgramHome.h"

#include "paths/AliasFile.h"
#include "paths/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace pevo {

QString programHome()
{
    const QString env = qEnvironmentVariable("PEVO_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("pevo"));
}

QString defaultDataFolder(const QString& home) { return QDir(home).filePath(QStringLiteral("Data")); }

bool endsWithDataFolder(const QString& folder)
{
    return QFileInfo(QDir::cleanPath(folder)).fileName().compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0;
}

void installShippedSettings(const QString& home)
{
    QDir().mkpath(home);
    for (const QString& name : {QStringLiteral("BRA.ini"), QStringLiteral("Ver.Txt")}) {
        const QString target = QDir(home).filePath(name);
        if (!QFileInfo::exists(target)) {
            QFile::copy(QStringLiteral(":/shipped/") + name, target);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
}

QString ensureProgramHome()
{
    const QString home = programHome();
    installShippedSettings(home);
    const QString data = defaultDataFolder(home);
    if (!isValidDataFolder(data) && !QFileInfo::exists(data))
        createDataFolder(data);
    // An alias file that exists is the user's, even when it cannot be read: it is never replaced.
    if (const QFileInfo alias(aliasFilePath()); !alias.exists() && !alias.isSymLink())
        writeAlias(QStringLiteral("PEVODATA"), data);
    return home;
}

} // namespace pevo
