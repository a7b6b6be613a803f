#include "program/ProgramWiring.h"

#include "data/DataModule.h"
#include "pages/CritEd.h"
#include "pages/Fine.h"
#include "pages/HHGSafetyCriteria.h"
#include "pages/List.h"
#include "pages/ListTolvo.h"
#include "pages/Subject.h"
#include "reports/ReportPreparation.h"
#include "shell/AssessmentCommands.h"
#include "shell/DravikCommands.h"
#include "shell/Import.h"
#include "shell/ImportCommand.h"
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
    // The window owns the compliance-review side: its connection, Import and the list rebuild.
    auto* review = new ReviewImportCommands(main, commands);
    review->install();
    // With "Import from Dravik" on, Import takes a load of the inspection store instead.
    (new DravikCommands(main, commands))->install(*review);
    registerListTolvoPage(main);
    registerCriteriaPage(main);
    registerFinePage(main);
    main.commands.CriteriaEditor = [&main] { openCriteriaEditor(main); };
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
