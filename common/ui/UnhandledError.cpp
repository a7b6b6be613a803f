#include "ui/UnhandledError.h"

#include "errors/ErrorLog.h"
#include "paths/LogFolder.h"
#include "ui/UserInteraction.h"

namespace pevo {

void reportUnhandledError(UserInteraction& ui, const QString& message)
{
    appendErrorLog(logFolder(), QStringLiteral("Pevo"), message);
    ui.ShowMessageKind(message, MessageKind::Error);
}

} // namespace pevo
