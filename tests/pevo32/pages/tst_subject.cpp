/*
 * Drives the Subject page of the real main window with mouse and keyboard input through
 * data-driven Qt Test cases, then checks the stored record, the page's widgets, the shared state
 * flags and the messages the program raised. Each test builds a Fixture, which starts the program
 * over a fresh data folder, registers the Subject page with hooks that key a new assessment and
 * close the open one, and shows the window. A test then stores a row with addAssessment before
 * openPage, or calls newPage for a blank record. Messages go to a recording interaction, so a test
 * fills f.ui.answers before the step that asks a question. Helpers read results back with SQL
 * against the store, keyed by kKey.
 */
#include "CommandWindows.h"
#include "DataModuleFixture.h"
#include "TableRows.h"
#include "WindowParts.h"

#include "lifecycle/Lifecycle.h"
#include "money/Money.h"
#include "pages/SinCRType.h"
#include "pages/Subject.h"
#include "rules/SubjectTexts.h"
#include "shell/PevoMain.h"
#include "shell/ReviewConnection.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <memory>

using namespace pevo;
using pevo::test::RecordingInteraction;

namespace {

// The REVKEY that addAssessment and addViolation write and that stored() and violationTypes()
// filter on; a record keyed through newPage is reached by state.CurrentRevKey instead.
const QString kKey = QStringLiteral("SUBJ1");

// The main window with the real Subject page over a fresh data folder.
struct Fixture : test::DataModuleFixture {
    // The lifecycle over the fixture's data module; the hooks below capture this and call it to
    // key, open and close assessments.
    Lifecycle life{dm};
    NoReviewConnection review;
    std::unique_ptr<TfPevo> main;
    // Set only by the runClose hook, so a test can tell after processing queued events whether a
    // Close really ran.
    bool closeRan = false;

    Fixture()
    {
        // Version and exe folder are filled in before start(), which runs with this state; the
        // window is built from the same state afterwards.
        state.ProgramVersion = QStringLiteral("4");
        state.ExeFolder = home.home();
        start();
        main = std::make_unique<TfPevo>(&dm, state, ui);
        main->setReviewConnection(&review);
        SubjectHooks hooks;
        // Keying a new subject stores its record through the lifecycle;
        // newSubjectKeyedOnLeavingName depends on this to give state.CurrentRevKey a value.
        hooks.keyAssessment = [this](const QString& name) { return life.CreateAssessmentRecord(name); };
        // Order matters: flag the run, close the Subject page, then close the assessment, so the
        // page is gone before its record is closed.
        hooks.runClose = [this] {
            closeRan = true;
            main->closePage(PageKind::Subject);
            life.CloseAssessment();
        };
        registerSubjectPage(*main, hooks);
        test::standInCommandWindows(*main);
        main->show();
        main->activateWindow();
        // QVERIFY returns from the constructor on failure; key clicks and hasFocus checks in the
        // tests need the window active.
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        // Messages raised while starting are dropped, so each test sees only what its own steps
        // produce.
        ui.clear();
    }
    // The window is destroyed first, while the lifecycle, review connection and the base fixture's
    // data still exist.
    ~Fixture() { main.reset(); }

    // A stored assessment with the given fields, and its OverFlows record.
    void addAssessment(const QVariantMap& fields, const QVariantMap& overflow = {})
    {
        // Defaults for every stored assessment; a HISTORYS of -1 is what gateMessages' "history
        // missing" row uses for an unfilled history.
        QVariantMap all{{QStringLiteral("REVKEY"), kKey},
                        {QStringLiteral("NAME"), QStringLiteral("ACME FREIGHT")},
                        {QStringLiteral("SOURCE"), QStringLiteral("U")},
                        {QStringLiteral("RESERVED4"), QStringLiteral("0")},
                        {QStringLiteral("HISTORYS"), -1},
                        {QStringLiteral("ASSESSED"), 0}};
        // QVariantMap::insert replaces a key that is already there, so caller fields override the
        // defaults, and a null QVariant stores a null value.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            all.insert(it.key(), it.value());
        addRow(QStringLiteral("Pevo"), all);
        // Each assessment gets one OverFlows row; entries in overflow override R7A the same way
        // the fields do above.
        QVariantMap o{{QStringLiteral("Revkey"), kKey}, {QStringLiteral("R7A"), QStringLiteral("4")}};
        for (auto it = overflow.begin(); it != overflow.end(); ++it)
            o.insert(it.key(), it.value());
        addRow(QStringLiteral("OverFlows"), o);
    }
    void addViolation(const QString& type, const QString& vkey)
    {
        // One violation row per call, with the VKEY copied into SECTION1_F, so tests add several
        // and compare the sorted VIOLTYPE list afterwards.
        addRow(QStringLiteral("PevoViol"),
               {{QStringLiteral("REVKEY"), kKey},
                {QStringLiteral("VKEY"), vkey},
                {QStringLiteral("VIOLTYPE"), type},
                {QStringLiteral("SECTION1_F"), vkey},
                {QStringLiteral("VIOLDSCV"), 1},
                {QStringLiteral("VIOLCHKD"), 1},
                {QStringLiteral("222"), true}});
    }
    void addRow(const QString& table, const QVariantMap& values) { test::addRow(store, table, values); }

    // Open: the stored assessment becomes the open one and its Subject page is shown.
    TfSubject* openPage()
    {
        // The record is opened in the lifecycle, the window is told an assessment is open, and
        // only then is the Subject command run, which shows the page.
        life.OpenAssessment(kKey);
        main->showAssessmentOpen(true);
        main->Subject1Click();
        return page();
    }
    // New: a blank record and the Subject page.
    TfSubject* newPage()
    {
        // A blank record is appended, new mode is set and REVTYPE cleared, so no review type is
        // chosen; blankName and newSubjectKeyedOnLeavingName show that nothing is stored in Pevo
        // until the name is left.
        life.AppendAssessmentRecord();
        state.newAssessmentMode = true;
        dm.tPevo.setValue(QStringLiteral("REVTYPE"), QString());
        main->showAssessmentOpen(true);
        main->Subject1Click();
        return page();
    }
    // dynamic_cast gives null when the Subject page is not open or is of another class; tests
    // check it with QVERIFY where that matters.
    TfSubject* page() const { return dynamic_cast<TfSubject*>(main->page(PageKind::Subject)); }

    // The field and table are spliced into the SQL text, with the field quoted; only the key is
    // bound. It yields a null QVariant when no row matches, as after the record is deleted;
    // stored("R12L", "OverFlows") reads the OverFlows row.
    QVariant stored(const QString& field, const QString& table = QStringLiteral("Pevo"))
    {
        QSqlQuery q = store.exec(QStringLiteral("SELECT \"%1\" FROM %2 WHERE REVKEY = ?").arg(field, table), {kKey});
        return q.next() ? q.value(0) : QVariant();
    }
    bool anyAssessment()
    {
        // EXISTS yields 0 or 1 and ignores the key, so any row in Pevo counts, including a record
        // keyed by newPage.
        QSqlQuery q = store.exec(QStringLiteral("SELECT EXISTS(SELECT 1 FROM Pevo)"));
        return q.next() && q.value(0).toBool();
    }
    QStringList violationTypes()
    {
        // Sorting lets the data rows' kept lists, written alphabetically, be compared without
        // regard to insertion order.
        QSqlQuery q =
            store.exec(QStringLiteral("SELECT VIOLTYPE FROM PevoViol WHERE REVKEY = ? ORDER BY VIOLTYPE"), {kKey});
        QStringList t;
        while (q.next())
            t << q.value(0).toString();
        return t;
    }
    // The first message with this text; null when there is none.
    const RecordingInteraction::Message* message(const QString& text) const
    {
        for (const auto& m : ui.messages)
            if (m.text == text)
                return &m;
        return nullptr;
    }
    // An empty kind matches any kind; the tests use "W", "I", "Q", "ask:W" and "ask:C".
    bool shown(const QString& text, const QString& kind = QString()) const
    {
        for (const auto& m : ui.messages)
            if (m.text == text && (kind.isEmpty() || m.kind == kind))
                return true;
        return false;
    }
};

// A failed QVERIFY returns from this helper before the click, and the test reports the failure.
void click(QAbstractButton* b)
{
    QVERIFY(b->isVisible());
    QVERIFY(b->isEnabled());
    // Radio buttons and check boxes take clicks on their indicator and caption only.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// Works the single-incident dialog with keys and a click instead of its event loop.
std::function<int(QDialog&)> pickKind(const QString& kindText, bool ok = true)
{
    // Text and flag are copied into the closure; a page's execDialog set to this is called with
    // the dialog in place of running it.
    return [kindText, ok](QDialog& d) {
        // The cast assumes the page passes a TfSinCRType, as the single-incident review does.
        auto& dialog = static_cast<TfSinCRType&>(d);
        dialog.show();
        // findText gives -1 when the text is not in the list, and then no Down keys are sent.
        const int wanted = dialog.cbSinType->findText(kindText);
        dialog.cbSinType->setFocus();
        // One Down per step from the current index up to the wanted one: from -1 with wanted 2 the
        // loop sends three presses, ending on index 2.
        for (int i = dialog.cbSinType->currentIndex(); i < wanted; ++i)
            QTest::keyClick(dialog.cbSinType, Qt::Key_Down);
        QTest::mouseClick(ok ? dialog.btOk : dialog.btCancel, Qt::LeftButton);
        // Hands back the dialog's result, accepted or rejected, as the caller expects from running
        // the dialog.
        return dialog.result();
    };
}

} // namespace

// QTest runs the private slots in the order declared here, and each *_data slot supplies the rows
// for the slot that shares its name.
class TstSubject : public QObject {
    Q_OBJECT
private slots:
    void recordRemovedByAnotherProgram_data();
    void recordRemovedByAnotherProgram();
    void individualReviewForcesCaseType_data();
    void individualReviewForcesCaseType();
    void declinedCaseTypeKeepsViolations_data();
    void declinedCaseTypeKeepsViolations();
    void caseTypeChangeDeletesViolations_data();
    void caseTypeChangeDeletesViolations();
    void singleIncidentKind_data();
    void singleIncidentKind();
    void revenueLimit_data();
    void revenueLimit();
    void lettersInRevenueAreRefusedVisibly();
    void unknownRevenue_data();
    void unknownRevenue();
    void blankName_data();
    void blankName();
    void newSubjectKeyedOnLeavingName();
    void gateMessages_data();
    void gateMessages();
    void nameReminder();
    void tabOrder();
    void sinDialogOkNeedsKind();
    void nonRatableImport();
    void smallBusinessChoice_data();
    void smallBusinessChoice();
    void criteriaMemoReminders_data();
    void criteriaMemoReminders();
    void fitsMinimumWindow();
    void closingWritesIndividualNote_data();
    void closingWritesIndividualNote();
    void reviewDateOnTab_data();
    void reviewDateOnTab();
    void reviewTypeKeepsNegativeRevenue_data();
    void reviewTypeKeepsNegativeRevenue();
    void nameBackLeavesPrintingOff();
};

// ---------------------------------------------------------------------------------------------

void TstSubject::individualReviewForcesCaseType_data()
{
    // The review button clicked after Individual, and the REVTYPE letter stored for it; the rows
    // pair ids 0, 3, 4 and 6 with C, F, N and H.
    QTest::addColumn<int>("thenReview");
    QTest::addColumn<QString>("thenLetter");
    QTest::newRow("then Investigation") << 0 << "C";
    QTest::newRow("then CTFR") << 3 << "F";
    QTest::newRow("then SCR") << 4 << "N";
    QTest::newRow("then Shipper Only") << 6 << "H";
}

// Starts from review C, case type F and small business on, so choosing Individual has a case type,
// a small-business choice and a rate to override.
void TstSubject::individualReviewForcesCaseType()
{
    QFETCH(int, thenReview);
    QFETCH(QString, thenLetter);
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("C")},
                     {QStringLiteral("CASETYPE"), QStringLiteral("F")},
                     {QStringLiteral("SBREFA"), true}});
    TfSubject* p = f.openPage();
    QVERIFY(p);
    // Case button 0 is checked for the stored case type F.
    QCOMPARE(p->caseButtons->checkedId(), 0);
    QVERIFY(f.state.flags.SmallBusiness);

    // Review button 7 is the Individual choice: the checks below show it stores E.
    click(p->reviewButtons->button(7));
    // The confirmation is asked as a warning question whose default answer is No.
    QVERIFY(f.shown(subjecttext::ConfirmIndividual, QStringLiteral("ask:W")));
    QVERIFY(f.message(subjecttext::ConfirmIndividual)->noByDefault);
    // Once confirmed, REVTYPE and CASETYPE both become E and SBREFA false; the case group shows
    // button 5, both groups are disabled, and the revenue percent goes back to the standard rate.
    QCOMPARE(f.stored(QStringLiteral("REVTYPE")).toString(), QStringLiteral("E"));
    QCOMPARE(f.stored(QStringLiteral("CASETYPE")).toString(), QStringLiteral("E"));
    QCOMPARE(f.stored(QStringLiteral("SBREFA")).toBool(), false);
    QCOMPARE(p->caseButtons->checkedId(), 5);
    QVERIFY(!p->rgCaseType->isEnabled());
    QVERIFY(!p->rgSBREFA->isEnabled());
    QVERIFY(f.state.flags.IndividualCase);
    QVERIFY(!f.state.flags.SmallBusiness);
    QCOMPARE(f.state.flags.RevenuePercent, f.state.settings.RevenueRate);

    // Leaving Individual stores the row's letter, clears CASETYPE to null and unchecks every case
    // button (-1) with the group enabled again.
    click(p->reviewButtons->button(thenReview));
    QCOMPARE(f.stored(QStringLiteral("REVTYPE")).toString(), thenLetter);
    QVERIFY(f.stored(QStringLiteral("CASETYPE")).isNull());
    QCOMPARE(p->caseButtons->checkedId(), -1);
    QVERIFY(p->rgCaseType->isEnabled());
    QVERIFY(!f.state.flags.IndividualCase);
}

// ---------------------------------------------------------------------------------------------

void TstSubject::declinedCaseTypeKeepsViolations_data()
{
    // The stored case type and the case button clicked; declining must leave both the record and
    // the screen as they were.
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<int>("clicked");
    QTest::newRow("HM && Brevan to HM") << "B" << 1;
    QTest::newRow("HM && Brevan to Brevan") << "B" << 0;
    QTest::newRow("All to HHG") << "A" << 3;
    QTest::newRow("Brevan to All") << "F" << 6;
}

void TstSubject::declinedCaseTypeKeepsViolations()
{
    QFETCH(QString, caseType);
    QFETCH(int, clicked);
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("C")}, {QStringLiteral("CASETYPE"), caseType}});
    // Four violations of different types, so any deletion would show in the sorted list taken
    // next.
    for (const auto& [type, key] :
         {std::pair{"GEST", "375.401"}, {"HSHP", "172.200"}, {"NDRV", "391.11"}, {"RKCL", "395.8"}})
        f.addViolation(QString::fromLatin1(type), QString::fromLatin1(key));
    const QStringList before = f.violationTypes();
    TfSubject* p = f.openPage();
    const int original = p->caseButtons->checkedId();
    // The next question is answered No.
    f.ui.answers = {false};

    click(p->caseButtons->button(clicked));
    QVERIFY(f.shown(subjecttext::ConfirmCaseType, QStringLiteral("ask:W")));
    // Declined: the violations, the stored CASETYPE and the checked case button are unchanged, and
    // review button 0 stays checked.
    QCOMPARE(f.violationTypes(), before);
    QCOMPARE(f.stored(QStringLiteral("CASETYPE")).toString(), caseType);
    QCOMPARE(p->caseButtons->checkedId(), original);
    QCOMPARE(p->reviewButtons->checkedId(), 0);
}

// ---------------------------------------------------------------------------------------------

void TstSubject::caseTypeChangeDeletesViolations_data()
{
    // source is the record's SOURCE, note the extra warning expected after the change (empty for
    // none), letter the stored case type, kept the VIOLTYPEs left. EDRV is in no kept list, so
    // every accepted change here removes it; "own Brevan to HHG && Brevan" keeps GEST, NDRV, OUHM
    // and RKCL and drops HSHP and EDRV.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QStringList>("kept");
    // HM offers the safety-permit type OUHM: it stays.
    QTest::newRow("imported HM && Brevan to HM")
        << "C"
        << "B" << 1 << subjecttext::SafetyNote << "H" << QStringList{"HSHP", "OUHM"};
    QTest::newRow("inspection HM && Brevan to HM")
        << "S"
        << "B" << 1 << subjecttext::SafetyNote << "H" << QStringList{"HSHP", "OUHM"};
    QTest::newRow("imported HM && Brevan to Brevan")
        << "C"
        << "B" << 0 << subjecttext::HMNote << "F" << QStringList{"NDRV", "RKCL"};
    QTest::newRow("own HM && Brevan to HM") << "U"
                                            << "B" << 1 << QString() << "H" << QStringList{"HSHP", "OUHM"};
    QTest::newRow("own Brevan to HM") << "U"
                                      << "F" << 1 << QString() << "H" << QStringList{"HSHP", "OUHM"};
    QTest::newRow("own Brevan to HHG && Brevan")
        << "U"
        << "F" << 4 << QString() << "X" << QStringList{"GEST", "NDRV", "OUHM", "RKCL"};
    QTest::newRow("own Brevan to All") << "U"
                                       << "F" << 6 << QString() << "A"
                                       << QStringList{"GEST", "HSHP", "NDRV", "OUHM", "RKCL"};
}

void TstSubject::caseTypeChangeDeletesViolations()
{
    QFETCH(QString, source);
    QFETCH(QString, caseType);
    QFETCH(int, clicked);
    QFETCH(QString, note);
    QFETCH(QString, letter);
    QFETCH(QStringList, kept);
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("C")},
                     {QStringLiteral("CASETYPE"), caseType},
                     {QStringLiteral("SOURCE"), source}});
    // Six violation types, one per row, so each data row's kept list shows which types its new
    // case type removes.
    for (const auto& [type, key] : {std::pair{"GEST", "375.401"},
                                    {"HSHP", "172.200"},
                                    {"NDRV", "391.11"},
                                    {"RKCL", "395.8"},
                                    {"OUHM", "385.403"},
                                    {"EDRV", "392.4"}})
        f.addViolation(QString::fromLatin1(type), QString::fromLatin1(key));
    TfSubject* p = f.openPage();
    // The next question is answered Yes, which deletes violations.
    f.ui.answers = {true};

    click(p->caseButtons->button(clicked));
    QVERIFY(f.shown(subjecttext::ConfirmCaseType, QStringLiteral("ask:W")));
    // Yes deletes violations: No is the default answer.
    QVERIFY(f.message(subjecttext::ConfirmCaseType)->noByDefault);
    // The question carries the subject's name as what it is about.
    QCOMPARE(f.message(subjecttext::ConfirmCaseType)->about, QStringLiteral("ACME FREIGHT"));
    QCOMPARE(f.violationTypes(), kept);
    QCOMPARE(f.stored(QStringLiteral("CASETYPE")).toString(), letter);
    // Only the imported and inspection rows expect a note; the rows for the page's own records
    // pass none.
    if (!note.isEmpty())
        QVERIFY(f.shown(note, QStringLiteral("W")));
    QCOMPARE(p->caseButtons->checkedId(), clicked);
    // After an accepted change, focus moves on to the history list.
    QVERIFY(p->cbHistoryLU->hasFocus());
}

// ---------------------------------------------------------------------------------------------

void TstSubject::singleIncidentKind_data()
{
    // The chosen kind's text, whether it locks the case type, and the case type it stores; the HM
    // Package Inspection Program kind stores H and locks the group on button 1, the others store F
    // on button 0.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("caseType");
    QTest::newRow("HM Package Inspection Program") << "HM Package Inspection Program" << true << "H";
    QTest::newRow("crash investigation") << "Crash investigation" << false << "F";
    QTest::newRow("other activity") << "Other non-review enforcement activity" << false << "F";
}

void TstSubject::singleIncidentKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, locked);
    QFETCH(QString, caseType);
    Fixture f;
    f.addAssessment(
        {{QStringLiteral("REVTYPE"), QStringLiteral("C")}, {QStringLiteral("CASETYPE"), QStringLiteral("F")}});
    TfSubject* p = f.openPage();
    // The page calls this in place of running the single-incident dialog, choosing the row's kind
    // and pressing OK.
    p->execDialog = pickKind(kind);

    // Review button 5 brings up the dialog and stores REVTYPE R; the label then shows the chosen
    // kind.
    click(p->reviewButtons->button(5));
    QCOMPARE(f.stored(QStringLiteral("REVTYPE")).toString(), QStringLiteral("R"));
    QCOMPARE(p->lSinCR->text(), kind);
    QCOMPARE(f.stored(QStringLiteral("CASETYPE")).toString(), caseType);
    QCOMPARE(p->rgCaseType->isEnabled(), !locked);
    QCOMPARE(p->caseButtons->checkedId(), locked ? 1 : 0);
    QVERIFY(f.state.flags.SingleIncident);
    // HHG, HHG && Brevan and Individual are never offered to a single incident.
    for (int i : {3, 4, 5})
        QVERIFY(!p->caseButtons->button(i)->isEnabled());

    // Showing the page again keeps the kind's case type.
    f.main->Subject1Click();
    // The page is looked up again after the Subject command is run a second time, so the checks
    // read the widgets that are on screen now.
    p = f.page();
    QCOMPARE(p->lSinCR->text(), kind);
    QCOMPARE(p->rgCaseType->isEnabled(), !locked);
    QCOMPARE(p->caseButtons->checkedId(), locked ? 1 : 0);
    // An unlocked kind still takes a case type click, here button 1 storing H.
    if (!locked) {
        click(p->caseButtons->button(1));
        QCOMPARE(f.stored(QStringLiteral("CASETYPE")).toString(), QStringLiteral("H"));
    }
}

// ---------------------------------------------------------------------------------------------

void TstSubject::revenueLimit_data()
{
    // The typed text, the revenue stored, whether the limit warning shows, and the text shown
    // afterwards. Typed 70000000000 is stored and shown as 65,000,000,000 with a warning; exactly
    // 65000000000 is kept without one; "-25" is stored as 25.
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("revenue");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("shown");
    QTest::newRow("70,000,000,000") << "F"
                                    << "70000000000" << 65000000000.0 << true << "$65,000,000,000";
    QTest::newRow("70,000,000,000 with no case type") << ""
                                                      << "70000000000" << 65000000000.0 << true << "$65,000,000,000";
    QTest::newRow("with separators") << "H"
                                     << "$70,000,000,000" << 65000000000.0 << true << "$65,000,000,000";
    QTest::newRow("at the limit") << "F"
                                  << "65000000000" << 65000000000.0 << false << "$65,000,000,000";
    QTest::newRow("ordinary") << "F"
                              << "1234567" << 1234567.0 << false << "$1,234,567";
    QTest::newRow("minus sign cleared") << "F"
                                        << "-25" << 25.0 << false << "$25";
}

// The limit also applies with an empty case type, and a "$" with commas is read like plain digits.
void TstSubject::revenueLimit()
{
    QFETCH(QString, caseType);
    QFETCH(QString, typed);
    QFETCH(double, revenue);
    QFETCH(bool, warned);
    QFETCH(QString, shown);
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("C")}, {QStringLiteral("CASETYPE"), caseType}});
    TfSubject* p = f.openPage();
    // Focus is checked first because the Tab below must move focus out of the field, which is when
    // the entry is checked and stored.
    p->dbeGeneralGrossRev->setFocus();
    QVERIFY(p->dbeGeneralGrossRev->hasFocus());
    QTest::keyClicks(p->dbeGeneralGrossRev, typed);
    QTest::keyClick(p->dbeGeneralGrossRev, Qt::Key_Tab);
    QCOMPARE(f.shown(subjecttext::RevenueLimit, QStringLiteral("W")), warned);
    QCOMPARE(f.stored(QStringLiteral("REVENUE")).toDouble(), revenue);
    QCOMPARE(p->dbeGeneralGrossRev->text(), shown);
}

// ---------------------------------------------------------------------------------------------

void TstSubject::unknownRevenue_data()
{
    // The review and case types, the miles on the record, the revenue before and after ticking
    // unknown, and whether OverFlows R12L gets set. The rows pair 100,000 miles with 150,000 and
    // no miles with 0; the Individual row keeps its revenue and leaves R12L unset.
    QTest::addColumn<QString>("reviewType");
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<double>("miles");
    QTest::addColumn<QVariant>("revenueBefore");
    QTest::addColumn<double>("revenueAfter");
    QTest::addColumn<bool>("overflowMark");
    QTest::newRow("100,000 miles") << "C"
                                   << "F" << 100000.0 << QVariant() << 150000.0 << true;
    QTest::newRow("replaces a revenue") << "N"
                                        << "H" << 100000.0 << QVariant(9000.0) << 150000.0 << true;
    QTest::newRow("no miles") << "C"
                              << "F" << 0.0 << QVariant() << 0.0 << true;
    QTest::newRow("individual keeps revenue") << "E"
                                              << "E" << 100000.0 << QVariant(9000.0) << 9000.0 << false;
}

// Ticking replaces even a stored revenue (9000 in "replaces a revenue") unless the review is
// Individual.
void TstSubject::unknownRevenue()
{
    QFETCH(QString, reviewType);
    QFETCH(QString, caseType);
    QFETCH(double, miles);
    QFETCH(QVariant, revenueBefore);
    QFETCH(double, revenueAfter);
    QFETCH(bool, overflowMark);
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), reviewType},
                     {QStringLiteral("CASETYPE"), caseType},
                     {QStringLiteral("MILETOT"), miles},
                     {QStringLiteral("REVENUE"), revenueBefore}});
    TfSubject* p = f.openPage();
    QVERIFY(!p->cbGrossRevUnknown->isChecked());

    // Ticking sets GrUnknown and disables the revenue edit.
    click(p->cbGrossRevUnknown);
    QCOMPARE(f.stored(QStringLiteral("REVENUE")).toDouble(), revenueAfter);
    QCOMPARE(f.stored(QStringLiteral("GrUnknown")).toBool(), true);
    QCOMPARE(f.stored(QStringLiteral("R12L"), QStringLiteral("OverFlows")).toBool(), overflowMark);
    QVERIFY(!p->dbeGeneralGrossRev->isEnabled());

    // Unticking clears GrUnknown and R12L and enables the edit again; the revenue itself is not
    // checked afterwards.
    click(p->cbGrossRevUnknown);
    QCOMPARE(f.stored(QStringLiteral("GrUnknown")).toBool(), false);
    QCOMPARE(f.stored(QStringLiteral("R12L"), QStringLiteral("OverFlows")).toBool(), false);
    QVERIFY(p->dbeGeneralGrossRev->isEnabled());
}

// ---------------------------------------------------------------------------------------------

void TstSubject::blankName_data()
{
    // The answer given to the question about abandoning the new subject.
    QTest::addColumn<bool>("abandon");
    QTest::newRow("abandon new subject") << true;
    QTest::newRow("keep entering") << false;
}

void TstSubject::blankName()
{
    QFETCH(bool, abandon);
    Fixture f;
    // A new page starts with focus on the first review button; clicking it moves focus to the
    // name, with the case type group still disabled.
    TfSubject* p = f.newPage();
    QVERIFY(p->reviewButtons->button(0)->hasFocus());
    click(p->reviewButtons->button(0));
    QVERIFY(p->dbeGeneralName->hasFocus());
    QVERIFY(!p->rgCaseType->isEnabled());
    f.ui.answers = {abandon};

    // Tabbing out of a blank name asks whether to abandon, as a question of kind "ask:C".
    QTest::keyClick(p->dbeGeneralName, Qt::Key_Tab);
    QVERIFY(f.shown(subjecttext::AbandonNew, QStringLiteral("ask:C")));
    QCoreApplication::processEvents(); // the queued Close
    // Close runs only on Yes; either way no Pevo row exists and no current key is set.
    QCOMPARE(f.closeRan, abandon);
    QVERIFY(!f.anyAssessment());
    QVERIFY(f.state.CurrentRevKey.isEmpty());
    // On No, focus stays in the name for the user to fill in.
    if (!abandon)
        QVERIFY(p->dbeGeneralName->hasFocus());
}

// The name is uppercased as it is typed, and nothing is stored until Return keys the subject
// through the keyAssessment hook.
void TstSubject::newSubjectKeyedOnLeavingName()
{
    Fixture f;
    TfSubject* p = f.newPage();
    click(p->reviewButtons->button(1));
    QTest::keyClicks(p->dbeGeneralName, QStringLiteral("o'neil hauling"));
    QCOMPARE(p->dbeGeneralName->text(), QStringLiteral("O'NEIL HAULING"));
    QVERIFY(!f.anyAssessment());
    // Return sets the current key and moves focus to the review date.
    QTest::keyClick(p->dbeGeneralName, Qt::Key_Return);
    QVERIFY(!f.state.CurrentRevKey.isEmpty());
    QVERIFY(p->dbeGeneralReviewDate->hasFocus());
    // The keyed row is found by the new current key, not by kKey: it holds the uppercased name,
    // REVTYPE G for review button 1, and SBREFA true.
    QSqlQuery q = f.store.exec(QStringLiteral("SELECT NAME, REVTYPE, SBREFA FROM Pevo WHERE REVKEY = ?"),
                               {f.state.CurrentRevKey});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("O'NEIL HAULING"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("G"));
    QCOMPARE(q.value(2).toBool(), true);
    // Keying the name enables the case type group and the CT number edit, and the page state keeps
    // the name.
    QVERIFY(p->rgCaseType->isEnabled());
    QVERIFY(p->dbeGeneralCTNum->isEnabled());
    QCOMPARE(f.state.pages.subjectName, QStringLiteral("O'NEIL HAULING"));
}

// ---------------------------------------------------------------------------------------------

void TstSubject::gateMessages_data()
{
    // The stored record, whether the name is cleared first, the expected result of the
    // completeness check, its first message, and that message's seconds: rows with seconds above 0
    // expect a timed message of kind "Q", the others a warning "W". An empty record gets only the
    // addAssessment defaults, so it has no review type.
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<bool>("clearName");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<double>("seconds");
    const QVariantMap full{{"REVTYPE", "C"},
                           {"CASETYPE", "F"},
                           {"REVDATE", QDate(2024, 3, 5)},
                           {"PROSCNUMB", "AB-1234-5678-CD1234"},
                           {"REVENUE", 250000.0},
                           {"FED_NUM", "1234567"},
                           {"HISTORYS", 0},
                           {"GOODFAITH", 0},
                           {"CULPABILITY", 0},
                           {"SBREFA", true}};
    // Variants of the complete record: history set back to -1, review F without CT_NUM, and review
    // F with it.
    QVariantMap noHistory = full;
    noHistory.insert("HISTORYS", -1);
    QVariantMap ctfrNoFacility = full;
    ctfrNoFacility.insert("REVTYPE", "F");
    QVariantMap ctfr = ctfrNoFacility;
    ctfr.insert("CT_NUM", "CT77");
    // The Individual record has no GOODFAITH, CULPABILITY or SBREFA, yet its row still expects the
    // page to be complete.
    QVariantMap individual{{"REVTYPE", "E"},
                           {"CASETYPE", "E"},
                           {"REVDATE", QDate(2024, 3, 5)},
                           {"PROSCNUMB", "AB-1234-5678-CD1234"},
                           {"REVENUE", 90000.0},
                           {"FED_NUM", "1234567"},
                           {"HISTORYS", 10}};
    QTest::newRow("no review type") << QVariantMap{} << false << false << "You must first select a review type" << 2.0;
    QTest::newRow("complete") << full << false << true << "" << 0.0;
    QTest::newRow("history missing") << noHistory << false << false
                                     << "You must complete all blue labeled items\n\rStill to fill in: History (past "
                                        "6 years)."
                                     << 0.0;
    QTest::newRow("CTFR without CTF #") << ctfrNoFacility << false << false
                                        << "You must complete all blue labeled items\n\rStill to fill in: CTF #."
                                        << 0.0;
    QTest::newRow("CTFR complete") << ctfr << false << true << "" << 0.0;
    QTest::newRow("individual needs history only") << individual << false << true << "" << 0.0;
    QTest::newRow("name cleared") << noHistory << true << false
                                  << "Name must be completed before continuing\n\rStill to fill in: Name, History "
                                     "(past 6 years)."
                                  << 0.0;
}

// Each row runs the completeness check once and reads the first message it raised.
void TstSubject::gateMessages()
{
    QFETCH(QVariantMap, record);
    QFETCH(bool, clearName);
    QFETCH(bool, complete);
    QFETCH(QString, notice);
    QFETCH(double, seconds);
    Fixture f;
    f.addAssessment(record);
    TfSubject* p = f.openPage();
    if (clearName) {
        p->dbeGeneralName->setFocus();
        p->dbeGeneralName->selectAll();
        QTest::keyClick(p->dbeGeneralName, Qt::Key_Delete);
        // Clearing the name turns the print action off at once.
        QVERIFY(!pevo::test::action(*f.main, "PrintPevoReport1")->isEnabled());
    }
    // Drops messages from opening and editing, so only the check's own messages are read.
    f.ui.clear();
    QCOMPARE(f.main->SubjectPageComplete(), complete);
    if (notice.isEmpty()) {
        QVERIFY(f.ui.messages.isEmpty());
    } else {
        QVERIFY(!f.ui.messages.isEmpty());
        QCOMPARE(f.ui.messages.first().kind, seconds > 0 ? QStringLiteral("Q") : QStringLiteral("W"));
        QCOMPARE(f.ui.messages.first().text, notice);
        QCOMPARE(f.ui.messages.first().seconds, seconds);
    }
}

// ---------------------------------------------------------------------------------------------

void TstSubject::lettersInRevenueAreRefusedVisibly()
{
    // A letter typed into the revenue edit is refused: the text stays "12" and a tooltip names
    // what may be typed.
    Fixture f;
    f.addAssessment({{"REVTYPE", "C"}, {"CASETYPE", "F"}});
    TfSubject* p = f.openPage();
    p->show();
    QVERIFY(QTest::qWaitForWindowExposed(p));
    p->dbeGeneralGrossRev->setFocus();
    p->dbeGeneralGrossRev->clear();
    QTest::keyClicks(p->dbeGeneralGrossRev, QStringLiteral("12"));
    // No tooltip appears while only digits have been typed.
    QVERIFY(QToolTip::text().isEmpty());
    QTest::keyClicks(p->dbeGeneralGrossRev, QStringLiteral("a"));
    QCOMPARE(p->dbeGeneralGrossRev->text(), QStringLiteral("12"));
    QCOMPARE(QToolTip::text(), QStringLiteral("An amount: digits, with $ , . ( ) - if you like."));
}

// Focusing the name starts a 20-second reminder timer and sets the tooltip to the press-Enter
// text.
void TstSubject::nameReminder()
{
    Fixture f;
    f.addAssessment(
        {{QStringLiteral("REVTYPE"), QStringLiteral("C")}, {QStringLiteral("CASETYPE"), QStringLiteral("F")}});
    TfSubject* p = f.openPage();
    p->dbeGeneralName->setFocus();
    QVERIFY(p->nameTimer()->isActive());
    QCOMPARE(p->nameTimer()->interval(), 20000);
    QCOMPARE(p->dbeGeneralName->toolTip(), subjecttext::PressEnter);
    f.ui.clear();
    // The timer's handler is called directly instead of waiting 20 seconds; it shows the reminder
    // for 2 seconds.
    p->nameReminder();
    QVERIFY(!f.ui.messages.isEmpty());
    QCOMPARE(f.ui.messages.first().text, subjecttext::PressEnter);
    QCOMPARE(f.ui.messages.first().seconds, 2.0);
    // Tabbing out of the name stops the timer.
    QTest::keyClick(p->dbeGeneralName, Qt::Key_Tab);
    QVERIFY(!p->nameTimer()->isActive());
}

void TstSubject::tabOrder()
{
    Fixture f;
    // REVTYPE G with SBREFA set gives the layout whose focus chain is listed below.
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("G")},
                     {QStringLiteral("CASETYPE"), QStringLiteral("F")},
                     {QStringLiteral("SBREFA"), true}});
    TfSubject* p = f.openPage();
    p->dbeGeneralName->setFocus();
    // The expected chain of object names after the name; rgSBREFA0 and rgCaseType0 are the focus
    // stops for the small-business and case type groups.
    const QStringList expected{"dbeGeneralReviewDate", "edGeneralCaseNum", "dbeGeneralGrossRev",
                               "cbGrossRevUnknown",    "rgSBREFA0",        "dbeGeneralNrvNum",
                               "dbeGeneralCTNum",      "rgCaseType0",      "cbHistoryLU",
                               "cbOtherMattersLU",     "cbCulpabilityLU"};
    for (const QString& name : expected) {
        // Each Tab goes to whichever widget holds focus now, so a missing or extra stop fails at
        // the first mismatch.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    // F4 drops a list down.
    QTest::keyClick(p->cbCulpabilityLU, Qt::Key_F4);
    QVERIFY(p->cbCulpabilityLU->view()->isVisible());
    // The popup is closed so it does not stay open while the fixture is destroyed.
    p->cbCulpabilityLU->hidePopup();
}

void TstSubject::fitsMinimumWindow()
{
    Fixture f;
    // A single-incident record with revenue at the 65,000,000,000 limit, the largest value the
    // revenue field keeps.
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("R")},
                     {QStringLiteral("CASETYPE"), QStringLiteral("H")},
                     {QStringLiteral("SINType"), 3},
                     {QStringLiteral("REVENUE"), 65000000000.0}});
    TfSubject* p = f.openPage();
    // Resizing to the minimum is expected to give 877 by 671.
    f.main->resize(f.main->minimumSize());
    QCOMPARE(f.main->size(), QSize(877, 671));
    // Pending events are processed so layouts settle before sizes are read.
    QCoreApplication::processEvents();
    QVERIFY(p->minimumSizeHint().width() <= p->width());
    QVERIFY(p->minimumSizeHint().height() <= p->height());
    // Every control lies wholly inside the page.
    for (QWidget* w : p->findChildren<QWidget*>())
        if (w->isVisible()) {
            // Each visible child's rectangle, mapped into page coordinates, must fit inside the
            // page; a failure names the child.
            const QRect r(w->mapTo(p, QPoint(0, 0)), w->size());
            QVERIFY2(p->rect().contains(r), qPrintable(w->objectName()));
        }
}

void TstSubject::sinDialogOkNeedsKind()
{
    Fixture f;
    // Built with -1 so no kind is chosen, and OK starts disabled; one Down chooses a kind and
    // enables OK, reported as kind 1.
    TfSinCRType dialog(f.dm.tSinType, -1);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Single Incident Non-CR Activity "));
    QVERIFY(!dialog.btOk->isEnabled());
    dialog.show();
    dialog.cbSinType->setFocus();
    QTest::keyClick(dialog.cbSinType, Qt::Key_Down);
    QVERIFY(dialog.btOk->isEnabled());
    QCOMPARE(dialog.chosenKind(), 1);
}

// ---------------------------------------------------------------------------------------------

void TstSubject::closingWritesIndividualNote_data()
{
    // The lines expected in the calculation log after the Subject page closes; the carrier row
    // expects none.
    QTest::addColumn<QString>("reviewType");
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<QStringList>("log");
    // A stored revenue of 119999.6 is logged as $120000, and 120000 * 0.06 gives the 7200 that
    // matches ADJGROSS_S.
    QTest::newRow("individual") << "E"
                                << "E"
                                << QStringList{
                                       "Employee",
                                       "",
                                       "Revkey = SUBJ1",
                                       "Gross Revenue = $120000",
                                       "Adjusted Gross Revenue is Gross Revenue * %Cap based on case History",
                                       "The % is found in HistoryLU.db",
                                       "So Adjusted Gross Revenue is 120000 * 0.06",
                                       "Adjusted Gross Revenue = $7200",
                                       "Note: Unless MFP is less than this then this is the Calculated Penalty"};
    QTest::newRow("carrier") << "C"
                             << "F" << QStringList{};
}

// The page is closed directly rather than through the hook, so closeRan is not involved.
void TstSubject::closingWritesIndividualNote()
{
    QFETCH(QString, reviewType);
    QFETCH(QString, caseType);
    QFETCH(QStringList, log);
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), reviewType},
                     {QStringLiteral("CASETYPE"), caseType},
                     {QStringLiteral("REVENUE"), 119999.6},
                     {QStringLiteral("HISTORYS"), 10},
                     {QStringLiteral("ADJGROSS_S"), 7200}});
    TfSubject* p = f.openPage();
    // "77a" typed into the number edit is stored in FED_NUM as "77A" by the time the page has
    // closed.
    QTest::keyClicks(p->dbeGeneralNrvNum, QStringLiteral("77a"));
    f.main->closePage(PageKind::Subject);
    QCOMPARE(f.state.calculationLog, log);
    // The IndividualCase flag follows the review type once the page closes.
    QCOMPARE(f.state.flags.IndividualCase, reviewType == QLatin1String("E"));
    QCOMPARE(f.stored(QStringLiteral("FED_NUM")).toString(), QStringLiteral("77A"));
}

// ---------------------------------------------------------------------------------------------

void TstSubject::nonRatableImport()
{
    // An imported record with REVTYPE X raises an information message on opening, sets the review
    // group's tooltip, checks no review button, and disables the review date.
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("X")},
                     {QStringLiteral("CASETYPE"), QStringLiteral("F")},
                     {QStringLiteral("SOURCE"), QStringLiteral("C")}});
    TfSubject* p = f.openPage();
    QVERIFY(f.shown(subjecttext::NonRatableShown, QStringLiteral("I")));
    QCOMPARE(p->rgRevType->toolTip(), subjecttext::NonRatableHint);
    QCOMPARE(p->reviewButtons->checkedId(), -1);
    QVERIFY(!p->dbeGeneralReviewDate->isEnabled());

    // Single incident (button 5) is refused for this record with a message, and REVTYPE stays X.
    click(p->reviewButtons->button(5));
    QVERIFY(f.shown(subjecttext::SingleNotForNonRatable, QStringLiteral("I")));
    QCOMPARE(p->reviewButtons->checkedId(), -1);
    QCOMPARE(f.stored(QStringLiteral("REVTYPE")).toString(), QStringLiteral("X"));

    // Button 4 is accepted, stores N, and enables the review date.
    click(p->reviewButtons->button(4));
    QCOMPARE(f.stored(QStringLiteral("REVTYPE")).toString(), QStringLiteral("N"));
    QVERIFY(p->dbeGeneralReviewDate->isEnabled());
}

void TstSubject::smallBusinessChoice_data()
{
    // Small-business button 0 is Yes and 1 is No; the record starts with the opposite value, so
    // each click is a change.
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("smallBusiness");
    QTest::newRow("Yes") << 0 << true;
    QTest::newRow("No") << 1 << false;
}

// The click stores SBREFA, sets the flag, and picks the small-business or standard revenue rate to
// match.
void TstSubject::smallBusinessChoice()
{
    QFETCH(int, choice);
    QFETCH(bool, smallBusiness);
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("C")},
                     {QStringLiteral("CASETYPE"), QStringLiteral("F")},
                     {QStringLiteral("SBREFA"), !smallBusiness}});
    TfSubject* p = f.openPage();
    QCOMPARE(f.state.flags.SmallBusiness, !smallBusiness);
    click(p->smallBusinessButtons->button(choice));
    QCOMPARE(f.stored(QStringLiteral("SBREFA")).toBool(), smallBusiness);
    QCOMPARE(f.state.flags.SmallBusiness, smallBusiness);
    QCOMPARE(f.state.flags.RevenuePercent,
             smallBusiness ? f.state.settings.SmallBusinessRevenueRate : f.state.settings.RevenueRate);
}

void TstSubject::criteriaMemoReminders_data()
{
    // The combo box's object name, how many Down presses are sent, the field and score stored, and
    // any reminder expected. Two presses on culpability store 10 with its reminder; one on other
    // matters stores -20 with the other reminder.
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("reminder");
    QTest::newRow("culpability ordinary") << "cbCulpabilityLU" << 1 << "CULPABILITY" << 0 << QString();
    QTest::newRow("culpability careless")
        << "cbCulpabilityLU" << 2 << "CULPABILITY" << 10 << subjecttext::ExplainCulpability;
    QTest::newRow("other matters lowering")
        << "cbOtherMattersLU" << 1 << "GOODFAITH" << -20 << subjecttext::ExplainOtherMatters;
    QTest::newRow("other matters none") << "cbOtherMattersLU" << 3 << "GOODFAITH" << 0 << QString();
    QTest::newRow("history") << "cbHistoryLU" << 2 << "HISTORYS" << 10 << QString();
}

void TstSubject::criteriaMemoReminders()
{
    QFETCH(QString, list);
    QFETCH(int, downs);
    QFETCH(QString, field);
    QFETCH(int, score);
    QFETCH(QString, reminder);
    Fixture f;
    f.addAssessment(
        {{QStringLiteral("REVTYPE"), QStringLiteral("C")}, {QStringLiteral("CASETYPE"), QStringLiteral("F")}});
    TfSubject* p = f.openPage();
    auto* box = p->findChild<QComboBox*>(list);
    QVERIFY(box);
    box->setFocus();
    // All presses but the last go here, before the messages are cleared.
    for (int i = 1; i < downs; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    f.ui.clear(); // only the last choice counts
    QTest::keyClick(box, Qt::Key_Down);
    // The stored score comes from the last choice, and the tooltip repeats the chosen text.
    QCOMPARE(f.stored(field).toInt(), score);
    QCOMPARE(box->toolTip(), box->currentText());
    if (reminder.isEmpty()) {
        // A row without a reminder must raise neither reminder text.
        QVERIFY(!f.shown(subjecttext::ExplainCulpability) && !f.shown(subjecttext::ExplainOtherMatters));
    } else {
        QVERIFY(f.shown(reminder, QStringLiteral("W")));
    }
}

// ---------------------------------------------------------------------------------------------

void TstSubject::reviewDateOnTab_data()
{
    // The digits typed, the mask's display afterwards, whether Tab is refused, and the REVDATE
    // left in the data module.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QDate>("date");
    QTest::newRow("impossible day") << "02312024"
                                    << "02/31/2024" << true << QDate();
    QTest::newRow("half typed") << "0231"
                                << "02/31/____" << true << QDate();
    QTest::newRow("leap day") << "02292024"
                              << "02/29/2024" << false << QDate(2024, 2, 29);
}

void TstSubject::reviewDateOnTab()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    QFETCH(QDate, date);
    Fixture f;
    // The record starts with a valid date, so the refused rows show the entry was not kept:
    // REVDATE reads null afterwards.
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("C")},
                     {QStringLiteral("CASETYPE"), QStringLiteral("F")},
                     {QStringLiteral("REVDATE"), QDate(2024, 1, 15)}});
    TfSubject* p = f.openPage();
    QLineEdit* edit = p->dbeGeneralReviewDate;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // The cursor goes back to the start so the digits fill the mask from its first place.
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->displayText(), shown);
    f.ui.clear();

    QTest::keyClick(edit, Qt::Key_Tab);
    if (refused) {
        // A refused date raises exactly one warning, whose text quotes the display, and focus
        // stays in the edit.
        QCOMPARE(f.ui.messages.size(), 1);
        QCOMPARE(f.ui.messages.first().kind, QStringLiteral("W"));
        QCOMPARE(f.ui.messages.first().text, subjecttext::InvalidReviewDate.arg(shown));
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->displayText(), shown); // left for the user to correct, not erased
    } else {
        QVERIFY(f.ui.messages.isEmpty());
        // A valid date lets focus move on to the case number.
        QVERIFY(p->edGeneralCaseNum->hasFocus());
    }
    QCOMPARE(f.dm.tPevo.dateValue(QStringLiteral("REVDATE")), date);
}

void TstSubject::reviewTypeKeepsNegativeRevenue_data()
{
    // The stored revenue before and after changing the review type; the rows keep -5000 and 250000
    // and clear 0.4 (shown as $0) and 0 to null.
    QTest::addColumn<QVariant>("revenue");
    QTest::addColumn<QVariant>("after");
    QTest::newRow("negative revenue stays") << QVariant(-5000.0) << QVariant(-5000.0);
    QTest::newRow("revenue shown as $0 goes") << QVariant(0.4) << QVariant();
    QTest::newRow("zero revenue goes") << QVariant(0.0) << QVariant();
    QTest::newRow("revenue stays") << QVariant(250000.0) << QVariant(250000.0);
}

void TstSubject::reviewTypeKeepsNegativeRevenue()
{
    QFETCH(QVariant, revenue);
    QFETCH(QVariant, after);
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("C")},
                     {QStringLiteral("CASETYPE"), QStringLiteral("F")},
                     {QStringLiteral("REVENUE"), revenue},
                     {QStringLiteral("SBREFA"), false}});
    TfSubject* p = f.openPage();
    // Review button 4 stores N, and the stored revenue is then checked against the row.
    click(p->reviewButtons->button(4));
    QCOMPARE(f.stored(QStringLiteral("REVTYPE")).toString(), QStringLiteral("N"));
    const QVariant stored = f.stored(QStringLiteral("REVENUE"));
    QCOMPARE(stored.isNull(), after.isNull());
    if (!after.isNull()) {
        QCOMPARE(stored.toDouble(), after.toDouble());
        // A kept revenue is shown in the format bracketedCurrencyText gives for it.
        QCOMPARE(p->dbeGeneralGrossRev->text(), bracketedCurrencyText(after.toDouble()));
    }
}

// ASSESSED 5000 turns printing on when the record is opened; clearing the name turns it off.
void TstSubject::nameBackLeavesPrintingOff()
{
    Fixture f;
    f.addAssessment({{QStringLiteral("REVTYPE"), QStringLiteral("C")},
                     {QStringLiteral("CASETYPE"), QStringLiteral("F")},
                     {QStringLiteral("ASSESSED"), 5000.0}});
    TfSubject* p = f.openPage();
    QVERIFY(pevo::test::action(*f.main, "PrintPevoReport1")->isEnabled());
    p->dbeGeneralName->setFocus();
    p->dbeGeneralName->selectAll();
    QTest::keyClick(p->dbeGeneralName, Qt::Key_Delete);
    QVERIFY(!pevo::test::action(*f.main, "PrintPevoReport1")->isEnabled());
    // Typing the name back and tabbing stores it and enables the review date, but printing stays
    // off.
    QTest::keyClicks(p->dbeGeneralName, QStringLiteral("ACME FREIGHT"));
    QTest::keyClick(p->dbeGeneralName, Qt::Key_Tab);
    QCOMPARE(f.dm.tPevo.str(QStringLiteral("NAME")), QStringLiteral("ACME FREIGHT"));
    QVERIFY(p->dbeGeneralReviewDate->isEnabled());
    // Only the Fine page and Open turn printing on.
    QVERIFY(!pevo::test::action(*f.main, "PrintPevoReport1")->isEnabled());
    QVERIFY(!pevo::test::action(*f.main, "tbtnPrint")->isEnabled());
}

// Another program archives the open assessment: what is typed next is not taken in silence, the
// page says the record is gone and the assessment is closed.
void TstSubject::recordRemovedByAnotherProgram_data()
{
    // The object name of the edit to type into, and the text typed there.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("gross revenue") << "dbeGeneralGrossRev"
                                   << "125";
    QTest::newRow("case number") << "edGeneralCaseNum"
                                 << "CN-7";
    QTest::newRow("Norvik number") << "dbeGeneralNrvNum"
                                   << "77";
}

void TstSubject::recordRemovedByAnotherProgram()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    Fixture f;
    f.addAssessment(
        {{QStringLiteral("REVTYPE"), QStringLiteral("C")}, {QStringLiteral("CASETYPE"), QStringLiteral("F")}});
    TfSubject* p = f.openPage();
    f.ui.clear();
    // Every Pevo row is deleted through the file itself, outside the data module, while the page
    // still shows the record.
    test::execOnFile(f.store.filePath(QStringLiteral("Pevo")), QStringLiteral("DELETE FROM Pevo"));

    // The edit is chosen from the row's object name; any other name falls through to the number
    // edit.
    QLineEdit* edit = field == QLatin1String("dbeGeneralGrossRev") ? p->dbeGeneralGrossRev
        : field == QLatin1String("edGeneralCaseNum")               ? p->edGeneralCaseNum
                                                                   : p->dbeGeneralNrvNum;
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::processEvents(); // the queued Close

    // The expected warning gives the key and the store folder in native separators.
    const QString gone = subjecttext::RecordGone.arg(kKey, QDir::toNativeSeparators(f.store.folder()));
    // On failure, every recorded message kind and text is printed.
    QVERIFY2(f.shown(gone, QStringLiteral("W")), qPrintable(f.ui.kindsAndTexts().join(QLatin1Char('\n'))));
    for (const auto& m : f.ui.messages) // told once, and nothing else
        QCOMPARE(m.text, gone);
    // The warning is followed by a real Close, and no assessment row remains.
    QVERIFY(f.closeRan);
    QVERIFY(!f.anyAssessment());
}

// QTEST_MAIN builds the application and runs the slots; the moc include supplies the meta-object
// for the Q_OBJECT class declared in this file.
QTEST_MAIN(TstSubject)
#include "tst_subject.moc"
