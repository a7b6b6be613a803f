#include "program/ProgramWiring.h"

#include "backupwindows/Restore.h"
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

namespace pevo {

void wireMainWindow(TfPevo& main, AssessmentCommands& commands)
{
    commands.install(main);
    if (!main.dataModule())
        return;
    // The window owns the print command.
    auto* print = new PrintCommand(main, commands);
    print->prepareReportTables = [](TfdmPevo& dm, const QString&) { PrepareReportTables(dm); };
    print->install();
    registerSubjectPage(main, commands.subjectHooks());
    registerListPage(main);
    registerCriteriaPage(main);
    registerFinePage(main);
    // The window re-enables Open by the table's contents afterwards.
    main.commands.Restore = [&main] { showRestoreWindow(main.dataModule()->store(), main.ui(), programHome(), &main); };
}

} // namespace pevo
