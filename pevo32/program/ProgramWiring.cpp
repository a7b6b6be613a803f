#include "program/ProgramWiring.h"

#include "backupwindows/Bra.h"
#include "data/DataModule.h"
#include "pages/Fine.h"
#include "pages/HHGSafetyCriteria.h"
#include "pages/List.h"
#include "pages/Subject.h"
#include "paths/ProgramHome.h"
#include "reports/ReportPreparation.h"
#include "shell/AssessmentCommands.h"
#include "shell/PevoMain.h"
#include "shell/PrintCommand.h"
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
    registerCriteriaPage(main);
    registerFinePage(main);
}

} // namespace pevo
