#include "ui/UnhandledError.h"

#include "errors/ErrorLog.h"
#include "paths/ProgramHome.h"
#include "ui/UserInteraction.h"

namespace pevo {

void reportUnhandledError(UserInteraction& ui, const QString& message)
{
    appendErrorLog(programHome(), QStringLiteral("Pevo"), message);
    ui.ShowMessageKind(message, MessageKind::Error);
}

} // namespace pevo
