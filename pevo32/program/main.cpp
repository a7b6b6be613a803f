#include "cmdline/StandardOptions.h"
#include "data/DataModule.h"
#include "errors/PevoError.h"
#include "lifecycle/Lifecycle.h"
#include "paths/DataFolder.h"
#include "paths/ProgramHome.h"
#include "program/ProgramWiring.h"
#include "restructure/FieldSetUpgrade.h"
#include "shell/AppSettings.h"
#include "shell/AssessmentCommands.h"
#include "shell/DialogInteraction.h"
#include "shell/FolderPicker.h"
#include "shell/GeneralErrorReport.h"
#include "shell/InstanceGuard.h"
#include "shell/PevoMain.h"
#include "shell/ReviewConnection.h"
#include "shell/StartupError.h"
#include "tables/TableStore.h"
#include "ui/UnhandledError.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcGuard)

int main(int argc, char** argv)
{
    const pevo::ProgramUsage usage{
        {QStringLiteral("[--criteria-editor]"), QStringLiteral("-STOP")},
        QStringLiteral("Computes recommended civil penalties and prints the assessment report. One Pevo32 runs\n"
                       "at a time: a second start brings the running window forward and ends.\n"
                       "  --criteria-editor  also open the criteria editor\n"
                       "  -STOP              ask the running Pevo32 to close"),
        QStringList{QStringLiteral("--criteria-editor"), QStringLiteral("-STOP")} + pevo::windowSystemOptions()};
    if (const auto answered = pevo::answerStandardOptions(argc, argv, usage))
        return *answered;
    pevo::PevoApplication app(argc, argv);

    // One instance per program file: a second start hands its request over and ends.
    pevo::InstanceGuard guard(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    switch (guard.start(pevo::hasStopSwitch(app.arguments().mid(1)))) {
    case pevo::InstanceGuard::Role::Second:
        return 0;
    case pevo::InstanceGuard::Role::Failed:
        pevo::showGeneralErrorReport(QStringLiteral("Pevo"), guard.errorText());
        return 1;
    case pevo::InstanceGuard::Role::First:
        break;
    }

    pevo::applyApplicationSettings(app);
    pevo::DialogInteraction ui;
    pevo::PevoApplication::setInteraction(&ui);
    pevo::ProgramState state;
    std::unique_ptr<pevo::TableStore> store;
    std::unique_ptr<pevo::TfdmPevo> dm;
    try {
        pevo::ensureProgramHome();
        QString problem;
        const QString folder = pevo::aliasedDataFolder(&problem, {});
        if (problem.isEmpty())
            problem = pevo::fieldSetProblem(folder);
        if (!problem.isEmpty()) {
            // The window still comes up, so the user can read Help and leave.
            ui.ShowMessageKind(problem, pevo::MessageKind::Warning);
        } else {
            store = std::make_unique<pevo::TableStore>(folder);
            dm = std::make_unique<pevo::TfdmPevo>(*store, state, ui);
            dm->fdmPevoCreate();
        }
    } catch (const pevo::PevoError& e) {
        pevo::reportUnhandledError(ui, e.message());
        dm.reset();
        store.reset();
    }

    pevo::NoReviewConnection review;
    pevo::DialogFolderPicker picker;
    pevo::TfPevo fPevo(dm.get(), state, ui);
    ui.setParent(&fPevo);
    fPevo.setFolderPicker(&picker);
    fPevo.setReviewConnection(&review);
    // New, Open, Close, Delete, Memo, Help and About; without a data folder only Help and About.
    std::unique_ptr<pevo::Lifecycle> life;
    if (dm)
        life = std::make_unique<pevo::Lifecycle>(*dm);
    pevo::AssessmentCommands lifecycleCommands(life.get());
    pevo::wireMainWindow(fPevo, lifecycleCommands);
    QObject::connect(&guard, &pevo::InstanceGuard::showRequested, &fPevo, &pevo::TfPevo::bringToFront);
    QObject::connect(&guard, &pevo::InstanceGuard::stopRequested, &fPevo, &pevo::TfPevo::Exit1Click);
    // Relocar repointed PEVODATA: the tables open now stay those of the old folder until a restart.
    QObject::connect(&guard, &pevo::InstanceGuard::dataFolderChanged, &fPevo, [&ui] {
        ui.ShowMessageKind(QStringLiteral("Relocar has pointed PEVODATA at another data folder. Pevo goes on with the "
                                          "tables it opened: close Pevo and start it again to work in the new folder."),
                           pevo::MessageKind::Information);
    });
    fPevo.show();
    qCInfo(lcGuard) << "window shown";
    if (pevo::hasCriteriaEditorSwitch(app.arguments().mid(1))) {
        if (fPevo.commands.CriteriaEditor)
            fPevo.commands.CriteriaEditor();
        else
            ui.ShowMessageKind(QStringLiteral("The Criteria Editor needs a usable data folder; it was not opened."),
                               pevo::MessageKind::Warning);
    }
    const int rc = app.exec();
    pevo::PevoApplication::setInteraction(nullptr);
    return rc;
}
