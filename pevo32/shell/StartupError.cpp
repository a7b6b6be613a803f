#include "shell/StartupError.h"

#include "errors/ErrorLog.h"
#include "paths/LogFolder.h"
#include "ui/UserInteraction.h"

#include <QMessageBox>

namespace pevo {

void showGeneralErrorReport(const QString& program, const QString& message)
{
    appendErrorLog(logFolder(), program, message);
    QMessageBox box(QMessageBox::Critical, program, displayText(message), QMessageBox::Ok);
    box.exec();
}

} // namespace pevo
