#include "paths/LogFolder.h"

#include <QDir>

namespace pevo {

QString logFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base =
        !state.isEmpty() && QDir::isAbsolutePath(state) ? state : QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("pevo"));
}

} // namespace pevo
