/*
 * Delivers every event through QApplication::notify and catches any exception that escapes it. The
 * message goes to the UserInteraction given to setInteraction, or, when none is set, to the error
 * log.
 */
#include "shell/GeneralErrorReport.h"

#include "errors/ErrorLog.h"
#include "errors/PevoError.h"
#include "paths/LogFolder.h"
#include "paths/OwnedTempFolder.h"
#include "ui/UnhandledError.h"
#include "ui/UserInteraction.h"

namespace pevo {

// Leftover temporary folders are removed as the application starts, before any window is made.
PevoApplication::PevoApplication(int& argc, char** argv) : QApplication(argc, argv) { removeLeftoverTempFolders(); }

namespace {
// Null until setInteraction is called; setting it back to null sends reports to the log again.
UserInteraction* g_ui = nullptr;
}

void PevoApplication::setInteraction(UserInteraction* ui) { g_ui = ui; }

bool PevoApplication::notify(QObject* receiver, QEvent* event)
{
    QString message;
    try {
        return QApplication::notify(receiver, event);
    } catch (const PevoError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("An unknown error occurred.");
    }
    if (g_ui)
        reportUnhandledError(*g_ui, message);
    else
        appendErrorLog(logFolder(), QStringLiteral("Pevo"), message);
    // False tells Qt the event went unhandled, and the program goes on running.
    return false;
}

} // namespace pevo
