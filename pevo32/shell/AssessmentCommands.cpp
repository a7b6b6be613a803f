#include "shell/AssessmentCommands.h"

#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "errors/PevoError.h"
#include "lifecycle/Lifecycle.h"
#include "schema/CaseFields.h"
#include "server/AssessmentHold.h"
#include "shell/About.h"
#include "shell/Help.h"
#include "shell/HelpTopics.h"
#include "shell/MemoPad.h"
#include "shell/PevoMain.h"
#include "shell/SelSubject.h"
#include "tables/Dataset.h"
#include "ui/UnhandledError.h"
#include "ui/UserInteraction.h"
#include "util/Finally.h"

#include <QAction>
#include <QApplication>
#include <QDialog>

namespace pevo {

namespace P = fields::Pevo;

AssessmentCommands::AssessmentCommands(Lifecycle* life) : m_life(life)
{
    exec = [](QDialog& d) { return d.exec(); };
}

AssessmentCommands::~AssessmentCommands() { delete m_help.data(); }

TfHelp* AssessmentCommands::helpWindow() const { return m_help.data(); }

void AssessmentCommands::install(TfPevo& main)
{
    m_main = &main;
    ShellCommands& c = main.commands;
    c.Help = [this] { ContentsandIndex1Click(); };
    c.About = [this] { AboutPevo1Click(); };
    if (!m_life)
        return;
    c.New = [this] { New1Click(); };
    c.Open = [this] { Open1Click(); };
    c.Close = [this] { Close1Click(); };
    c.Delete = [this] { Delete1Click(); };
    c.Memo = [this] { Memo1Click(); };
}

TfPevo& AssessmentCommands::main() const
{
    if (!m_main)
        throw PevoError(QStringLiteral("The assessment commands are not connected to the main window."));
    return *m_main;
}

TfdmPevo& AssessmentCommands::dm() const
{
    TfdmPevo* d = main().dataModule();
    if (!d || !m_life)
        throw PevoError(QStringLiteral("No data folder is open."));
    return *d;
}

ProgramState& AssessmentCommands::state() const { return main().state(); }

void AssessmentCommands::showSubjectPage()
{
    // The Subject command makes the page and shows it; without a Subject page nothing is shown.
    if (!main().pageOpen(PageKind::Subject))
        main().Subject1Click();
    main().SetPageButtons(0);
}

bool AssessmentCommands::subjectNameEmpty() const
{
    QWidget* page = main().page(PageKind::Subject);
    if (const auto* view = dynamic_cast<const SubjectPageView*>(page))
        return view->subjectEntries().name.trimmed().isEmpty();
    return state().pages.subjectName.trimmed().isEmpty();
}

// ---------------------------------------------------------------------------------------------
// New

void AssessmentCommands::New1Click()
{
    TfdmPevo& d = dm();
    UserInteraction& ui = main().ui();
    try {
        m_life->AppendAssessmentRecord();
    } catch (const PevoError&) {
        ui.QuikMsg(QStringLiteral("Unable to add to Pevo table."), 1.5);
        throw;
    }
    try {
        main().setMemoEnabled(false);
        ProgramState& s = state();
        s.assessmentClosing = false;
        s.newAssessmentMode = true;
        m_life->ResetCalculationLog();
        m_life->currentSource = QStringLiteral("U");
        d.tPevo.setValue(P::REVTYPE, QString());
        main().showAssessmentOpen(true);
        // A new assessment starts with the toggle's initial state, not the last one's.
        main().setAdjustPerCount(true);
        main().SetPageButtons(0);
        showSubjectPage();
    } catch (const PevoError&) {
        ui.QuikMsg(QStringLiteral("Unable to create record in Pevo main table."), 2);
        throw;
    }
}

bool AssessmentCommands::CreateAssessmentRecord(const QString& nameField)
{
    dm();
    if (!m_life->CreateAssessmentRecord(nameField))
        return false;
    main().ShowSubjectCaption();
    main().setMemoEnabled(true);
    return true;
}

SubjectHooks AssessmentCommands::subjectHooks()
{
    SubjectHooks h;
    h.keyAssessment = [this](const QString& name) { return CreateAssessmentRecord(name); };
    h.opening = [this] { return opening(); };
    h.runClose = [this] { Close1Click(); };
    return h;
}

// ---------------------------------------------------------------------------------------------
// Open

void AssessmentCommands::Open1Click()
{
    TfdmPevo& d = dm();
    ProgramState& s = state();
    UserInteraction& ui = main().ui();
    m_opening = true;
    s.assessmentClosing = false;
    s.newAssessmentMode = false;
    Finally done{[&] {
        d.qPevo.close();
        m_opening = false;
    }};

    d.ClearViolationSelection();
    if (!d.tPevo.isOpen())
        d.tPevo.open();
    d.tPevo.first();
    d.qPevo.close();
    d.qPevo.open();
    TfSelSubject picker(d.qPevo, &main());
    if (d.tPevo.isEmpty())
        picker.setOkEnabled(false);

    const auto noneOpen = [&] {
        d.ReleaseCaseTables();
        main().showSubjectCaption(QStringLiteral("{No Subject Selected}"));
        s.CurrentRevKey.clear();
    };
    if (exec(picker) != QDialog::Accepted || picker.selectedKey().isEmpty()) {
        noneOpen();
        return;
    }

    Lifecycle::Opened opened;
    try {
        main().setMemoEnabled(true);
        opened = m_life->OpenAssessment(picker.selectedKey());
    } catch (const AssessmentHeld& held) {
        main().setMemoEnabled(false);
        noneOpen();
        ui.ShowMessageKind(held.message(), MessageKind::Warning);
        return;
    } catch (const PevoError&) {
        ui.QuikMsg(QStringLiteral("Unable to update main Pevo table"), 2);
        throw;
    }
    main().showAssessmentOpen(true);
    main().EnablePrint(opened.printEnabled);
    main().setAdjustPerCount(opened.adjustPerCount);
    main().showSubjectCaption(opened.name);
    main().setMemoEnabled(true);
    showSubjectPage();
    if (opened.versionWarning && !ui.AskOkCancel(*opened.versionWarning, MessageKind::Warning))
        Close1Click();
}

// ---------------------------------------------------------------------------------------------
// Close

void AssessmentCommands::Close1Click()
{
    dm();
    ProgramState& s = state();
    TfPevo& w = main();
    // A refused Close leaves the assessment exactly as it was, its log and Memo included.
    // A record another program removed has no name to ask for.
    const bool gone = dm().tPevo.isOpen() && dm().tPevo.isEmpty();
    if (w.pageOpen(PageKind::Subject) && !s.programExiting && !s.newAssessmentMode && !gone && subjectNameEmpty()) {
        w.ui().ShowMessageKind(QStringLiteral("Please enter Legal Name."), MessageKind::Warning);
        return;
    }
    m_life->WriteCalculationLog();
    w.setMemoEnabled(false);
    s.assessmentClosing = true;
    w.closePages({PageKind::Subject, PageKind::List, PageKind::TolvoList, PageKind::Criteria, PageKind::Fine});

    w.showAssessmentOpen(false);
    w.setWindowTitle(QStringLiteral("Pevo Version ") + s.ProgramVersion);
    w.enableAfterClose(m_life->storedAssessments() > 0);
    m_life->CloseAssessment();
}

// ---------------------------------------------------------------------------------------------
// Delete

void AssessmentCommands::Delete1Click()
{
    TfdmPevo& d = dm();
    TfPevo& w = main();
    if (!d.tPevo.isOpen())
        d.tPevo.open();
    d.qPevo.close();
    d.qPevo.open();
    TfSelSubject picker(d.qPevo, &w);
    picker.setDeleteMode(true);
    if (d.tPevo.isEmpty())
        picker.setOkEnabled(false);
    QObject::connect(&picker, &TfSelSubject::deleteRequested, &picker, [this, &picker](const QString& key) {
        // The picker stays open: an error is reported here and the list goes on.
        try {
            deleteOne(picker, key);
        } catch (const std::exception& e) {
            const auto* pe = dynamic_cast<const PevoError*>(&e);
            reportUnhandledError(main().ui(), pe ? pe->message() : QString::fromLocal8Bit(e.what()));
        }
    });
    Finally done{[&] { d.qPevo.close(); }};
    exec(picker);

    w.enableAfterDelete(m_life->storedAssessments() > 0);
}

void AssessmentCommands::deleteOne(TfSelSubject& picker, const QString& key)
{
    TfdmPevo& d = dm();
    ProgramState& s = state();
    s.CurrentRevKey = key;
    Dataset& t = d.tPevo;
    t.close();
    t.setFilter({{P::REVKEY, key}});
    t.open();
    if (!d.tOverFlow.isOpen())
        d.tOverFlow.open();
    main().setMemoEnabled(false);
    // The question names no company: the one about to go is named beside it.
    const QString name = t.isEmpty() ? QString() : t.str(P::NAME);
    const QString norvik = t.isEmpty() ? QString() : t.str(P::FED_NUM);
    QString about = name.isEmpty() ? key : name;
    if (!norvik.isEmpty())
        about += QStringLiteral(" (Norvik# %1)").arg(norvik);
    if (main().ui().AskToDestroy(
            QStringLiteral("Company and any associated violations will be deleted from Pevo.  Continue?"),
            MessageKind::Confirmation, about)) {
        try {
            m_life->DeleteAssessment(key);
        } catch (const AssessmentHeld& held) {
            main().ui().ShowMessageKind(held.message(), MessageKind::Warning);
        }
    }
    t.close();
    t.clearFilter();
    t.open();
    if (t.isEmpty())
        picker.setOkEnabled(false);
    d.qPevo.close();
    d.qPevo.open();
}

// ---------------------------------------------------------------------------------------------
// Memo, Help, About

void AssessmentCommands::Memo1Click()
{
    Dataset& t = dm().tPevo;
    if (!t.isOpen())
        throw PevoError(QStringLiteral("No assessment is open."));
    if (t.state() == Dataset::State::Browse)
        t.edit();
    TfMemoPad pad(t, main().ui(), &main());
    if (exec(pad) == QDialog::Accepted)
        t.post();
    else
        t.cancel();
    if (t.state() == Dataset::State::Browse && !t.isEmpty())
        t.edit();
}

void AssessmentCommands::ContentsandIndex1Click()
{
    QWidget* modal = QApplication::activeModalWidget();
    const QString topic = helpTopicFor(modal ? modal : QApplication::activeWindow(), main().currentPage());
    if (modal) {
        // A help window of the dialog's own: the dialog blocks every other window while it is up.
        auto* help = new TfHelp(modal);
        help->setAttribute(Qt::WA_DeleteOnClose);
        help->showTopic(topic);
        help->show();
        return;
    }
    if (!m_help)
        m_help = new TfHelp(m_main);
    m_help->showTopic(topic);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void AssessmentCommands::AboutPevo1Click()
{
    const ProgramState& s = state();
    TfAbout about(s.ProgramVersion, s.publicVersion, &main());
    exec(about);
}

} // namespace pevo
