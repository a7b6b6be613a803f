#include "program/ProgramWiring.h"

#include "backupwindows/Bra.h"
#include "backupwindows/Restore.h"
#include "data/DataModule.h"
#include "pages/CritEd.h"
#include "pages/Fine.h"
#include "pages/HHGSafetyCriteria.h"
#include "pages/List.h"
#include "pages/ListTolvo.h"
#include "pages/Subject.h"
#include "paths/ProgramHome.h"
#include "reports/ReportPreparation.h"
#include "shell/AssessmentCommands.h"
#include "shell/DravikCommands.h"
#include "shell/Import.h"
#include "shell/ImportCommand.h"
#include "shell/PevoMain.h"
#include "shell/PrintCommand.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"
#include "util/Finally.h"

#include <QPushButton>

namespace pevo {

namespace {

// The backup window in one of its modes; the data module's tables are let go while it runs,
// since it copies whole table files and archive deletes subjects, and opened again afterwards.
void runBackupWindow(TfPevo& main, bool archive)
{
    TfdmPevo& dm = *main.dataModule();
    dm.CloseTables();
    Finally reopen{[&] {
        dm.OpenTables();
        main.applyEmptyTableEnabling();
    }};
    TfBra window(dm.store(), main.ui(), programHome(), &main);
    window.setMode(archive ? QStringLiteral("Archive") : QStringLiteral("BackUp"));
    window.bbBRABu->setText(archive ? QStringLiteral("Archive") : QStringLiteral("Backup"));
    if (archive)
        window.bbChangePath->setText(QStringLiteral("Archive to..."));
    window.Run();
}

// What copies, replaces or loads table files has nothing to work on in a server home: it says so.
void refuseOnServer(TfPevo& main, ReviewImportCommands& review)
{
    const auto refusal = [&main](const QString& what) {
        return [&main, what] {
            main.ui().ShowMessageKind(QStringLiteral("%1 is a server connection; %2 works on data folders only so far.")
                                          .arg(main.dataModule()->store().shownLocation(), what),
                                      MessageKind::Information);
        };
    };
    main.commands.Backup = refusal(QStringLiteral("Backup"));
    main.commands.Archive = refusal(QStringLiteral("Archive"));
    main.commands.Restore = refusal(QStringLiteral("Restore"));
    main.commands.Import = refusal(QStringLiteral("Import"));
    main.commands.LoadDravik = refusal(QStringLiteral("the inspection load"));
    review.inspectionImport = refusal(QStringLiteral("the inspection import"));
}

} // namespace

void wireMainWindow(TfPevo& main, AssessmentCommands& commands)
{
    commands.install(main);
    if (!main.dataModule())
        return;
    // The window owns the print command.
    auto* print = new PrintCommand(main, commands);
    print->prepareReportTables = [](TfdmPevo& dm, const QString&) { PrepareReportTables(dm); };
    print->install();
    main.commands.Backup = [&main] { runBackupWindow(main, false); };
    main.commands.Archive = [&main] { runBackupWindow(main, true); };
    registerSubjectPage(main, commands.subjectHooks());
    registerListPage(main);
    // The window owns the compliance-review side: its connection, Import and the list rebuild.
    auto* review = new ReviewImportCommands(main, commands);
    review->install();
    // With "Import from Dravik" on, Import takes a load of the inspection store instead.
    (new DravikCommands(main, commands))->install(*review);
    registerListTolvoPage(main);
    registerCriteriaPage(main);
    registerFinePage(main);
    // The window re-enables Open by the table's contents afterwards.
    main.commands.Restore = [&main] { showRestoreWindow(main.dataModule()->store(), main.ui(), programHome(), &main); };
    main.commands.CriteriaEditor = [&main] { openCriteriaEditor(main); };
    if (main.dataModule()->store().isServer())
        refuseOnServer(main, *review);
}

TfCritEd* openCriteriaEditor(TfPevo& main)
{
    // One editor at a time; asking again brings it forward.
    auto* editor = main.findChild<TfCritEd*>();
    if (!editor) {
        editor = new TfCritEd(main.dataModule()->store(), main.ui(), &main);
        editor->setAttribute(Qt::WA_DeleteOnClose);
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

bool hasCriteriaEditorSwitch(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--criteria-editor"), Qt::CaseInsensitive);
}

} // namespace pevo
