#include "data/DataModule.h"
#include "errors/PevoError.h"
#include "paths/AliasFile.h"
#include "paths/DataFolder.h"
#include "paths/ProgramHome.h"
#include "shell/StartupError.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

namespace {

// Until the shell's own dialogs exist, messages use plain message boxes.
class BoxInteraction : public pevo::UserInteraction {
public:
    void ShowMessageKind(const QString& text, const QString& kind) override
    {
        QMessageBox::information(nullptr, QStringLiteral("Pevo"), pevo::displayText(text));
        static_cast<void>(kind);
    }
    bool AskMessageKind(const QString& text, const QString&) override
    {
        return QMessageBox::question(nullptr, QStringLiteral("Pevo"), pevo::displayText(text)) == QMessageBox::Yes;
    }
    void QuikMsg(const QString& text, double) override
    {
        QMessageBox::information(nullptr, QStringLiteral("Alert"), pevo::displayText(text));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pevo"));
    try {
        pevo::ensureProgramHome();
        const QString folder = pevo::readAlias(QStringLiteral("PEVODATA"));
        if (const QString problem = pevo::dataFolderProblem(folder); !problem.isEmpty()) {
            QMessageBox::warning(nullptr, QStringLiteral("Pevo"), problem);
            return 1;
        }
        pevo::TableStore store(folder);
        pevo::ProgramState state;
        BoxInteraction ui;
        pevo::TfdmPevo dm(store, state, ui);
        dm.fdmPevoCreate();
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Pevo  Version"));
        window.setMinimumSize(877, 671);
        window.show();
        return app.exec();
    } catch (const pevo::PevoError& e) {
        pevo::showGeneralErrorReport(QStringLiteral("Pevo"), e.message());
        return 1;
    }
}
