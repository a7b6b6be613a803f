#include "paths/ConfigDir.h"

#include <QDir>
#include <QStandardPaths>

namespace pevo {

QString configDir()
{
    const QString env = qEnvironmentVariable("PEVO_CONFIG_DIR");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("pevo"));
}

} // namespace pevo
