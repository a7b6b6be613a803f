/*
 * Drives the New, Open, Close, Delete and Memo commands by triggering the actions of a real main
 * window over a seeded data folder. Each test checks the window caption, which actions are
 * enabled, the rows stored in the tables and the notices recorded by the fixture's ui. Modal
 * windows such as the subject picker and the memo pad are worked by setting w.script before the
 * action is triggered, and replies to questions are queued in ui.answers and ui.saveChoices. acme
 * supplies the one usual seed, and windowOpenState bundles the checks for an open assessment.
 */
#include "LifecycleWindow.h"
#include "WindowParts.h"
#include "shell/PagePanel.h"

#include "shell/MemoPad.h"
#include "shell/SelSubject.h"
#include "tables/Dataset.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace pevo;
using test::LifecycleWindow;
using test::Seed;

namespace {

// Caption prefix shown while a subject is selected.
const QString kSelected = QStringLiteral("Selected Pevo Subject - ");
const QString kDeleteQuestion =
    QStringLiteral("Company and any associated violations will be deleted from Pevo.  Continue?");

// Picks the row whose name starts with `typed` by typing it into the grid and pressing Enter.
std::function<void(QDialog&)> pick(const QString& typed)
{
    return [typed](QDialog& d) {
        // dynamic_cast to a reference throws std::bad_cast if the modal window is not the subject
        // picker.
        auto& picker = dynamic_cast<TfSelSubject&>(d);
        QTest::keyClicks(picker.grid(), typed);
        QTest::keyClick(picker.grid(), Qt::Key_Return);
    };
}

// One stored assessment, made by version "4" by default and with ASSESSED 0.
QList<Seed> acme(const QString& r7a = QStringLiteral("4"), double assessed = 0)
{
    return {
        {QStringLiteral("TQ1EBZAC2OEAA"), QStringLiteral("ACME HAULING"), r7a, assessed, QStringLiteral("first note")}};
}

bool windowOpenState(const LifecycleWindow& w)
{
    // True only when Close is enabled, New is disabled, the cover is hidden and the page panel is
    // visible.
    return pevo::test::action(*w.main, "Close1")->isEnabled() && !pevo::test::action(*w.main, "New1")->isEnabled()
        && !w.main->coverShowing() && w.main->pagePanel()->isVisible();
}

} // namespace

class TstAssessmentCommands : public QObject {
    Q_OBJECT
private slots:
    void newThenCloseWithoutName_data();
    void newThenCloseWithoutName();
    void newKeyedOnNameThenClosed();
    void openWithVersionCheck_data();
    void openWithVersionCheck();
    void openCancelled();
    void adjustPerCountKeptWithAssessment_data();
    void adjustPerCountKeptWithAssessment();
    void deleteFromPicker_data();
    void deleteFromPicker();
    void closeWithEmptiedName_data();
    void closeWithEmptiedName();
    void memo_data();
    void memo();
    void newReportsTableError();
};

void TstAssessmentCommands::newThenCloseWithoutName_data()
{
    // The number of seeded assessments; the file actions after Close must be enabled exactly when
    // it is non-zero.
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("subjectPage");
    QTest::newRow("empty table") << 0 << true;
    QTest::newRow("empty table, no Subject page yet") << 0 << false;
    QTest::newRow("one stored") << 1 << true;
}

void TstAssessmentCommands::newThenCloseWithoutName()
{
    QFETCH(int, stored);
    QFETCH(bool, subjectPage);
    LifecycleWindow w(stored ? acme() : QList<Seed>{}, subjectPage);
    TfPevo& m = *w.main;
    const QString startCaption = m.windowTitle();
    // The starting caption has two spaces and "(Public)", unlike the "Pevo Version 4" shown after
    // Close.
    QCOMPARE(startCaption, QStringLiteral("Pevo  Version 4 (Public)"));

    pevo::test::action(m, "New1")->trigger();
    QVERIFY(!pevo::test::action(m, "Memo1")->isEnabled());
    QVERIFY(!pevo::test::action(m, "New1")->isEnabled() && !pevo::test::action(m, "Open1")->isEnabled()
            && !pevo::test::action(m, "Delete1")->isEnabled() && !pevo::test::action(m, "Exit1")->isEnabled());
    QVERIFY(pevo::test::action(m, "Close1")->isEnabled()
            && pevo::test::part<QMenu>(m, "Pages1")->menuAction()->isEnabled());
    QVERIFY(m.pagePanel()->isVisible());
    // In new mode nothing is stored yet: there is no key and Pevo waits in Insert.
    QVERIFY(w.state.newAssessmentMode);
    QVERIFY(w.state.CurrentRevKey.isEmpty());
    QCOMPARE(m.windowTitle(), startCaption); // named only when the name is entered
    QCOMPARE(w.dm.tPevo.state(), Dataset::State::Insert);
    // A current page exists only when a Subject page was registered.
    QCOMPARE(m.currentPage() != nullptr, subjectPage);
    QVERIFY(!pevo::test::action(m, "Subject1")->isEnabled());

    // Closing with no name entered stores nothing and asks nothing, so the row counts stay at the
    // seeded number.
    pevo::test::action(m, "Close1")->trigger();
    QVERIFY(w.ui.messages.isEmpty());
    QCOMPARE(w.count(QStringLiteral("Pevo")), stored);
    QCOMPARE(w.count(QStringLiteral("OverFlows")), stored);
    QCOMPARE(m.windowTitle(), QStringLiteral("Pevo Version 4"));
    QVERIFY(m.coverShowing());
    QVERIFY(!m.pagePanel()->isVisible());
    QVERIFY(!pevo::test::action(m, "Memo1")->isEnabled());
    QVERIFY(pevo::test::action(m, "New1")->isEnabled() && pevo::test::action(m, "tbtnNew")->isEnabled()
            && pevo::test::action(m, "Exit1")->isEnabled());
    QVERIFY(!pevo::test::action(m, "Close1")->isEnabled() && !pevo::test::action(m, "tbtnClose")->isEnabled()
            && !pevo::test::action(m, "PrintPevoReport1")->isEnabled());
    // The file actions on the cover are enabled only when at least one assessment is stored.
    const bool any = stored > 0;
    for (QAction* a :
         {pevo::test::action(m, "Open1"), pevo::test::action(m, "tbtnOpen"), pevo::test::action(m, "Delete1"),
          pevo::test::action(m, "tbtnDelete"), pevo::test::action(m, "Backup1"), pevo::test::action(m, "tbtnBackup"),
          pevo::test::action(m, "Archive1"), pevo::test::action(m, "tbtnArchive"), pevo::test::action(m, "Restore1"),
          pevo::test::action(m, "tbtnRestore"), pevo::test::action(m, "tbtnRepair"),
          pevo::test::action(m, "DatabaseRepair1")})
        QVERIFY2(a->isEnabled() == any, qPrintable(a->objectName()));
    // After Close, Pevo is reopened without a filter.
    QVERIFY(w.dm.tPevo.isOpen() && w.dm.tPevo.filter().isEmpty());
    QVERIFY(!m.page(PageKind::Subject));
}

void TstAssessmentCommands::newKeyedOnNameThenClosed()
{
    LifecycleWindow w;
    TfPevo& m = *w.main;
    pevo::test::action(m, "New1")->trigger();
    test::NamePage* page = w.subjectPage();
    QVERIFY(page);
    QTest::keyClicks(page->name, QStringLiteral("Beta Freight"));
    // Leaving the name creates the record; the caption shows the name in upper case and new mode
    // ends.
    page->leaveName();
    QCOMPARE(m.windowTitle(), kSelected + QStringLiteral("BETA FREIGHT"));
    QVERIFY(pevo::test::action(m, "Memo1")->isEnabled());
    QVERIFY(!w.state.newAssessmentMode);
    const QString key = w.state.CurrentRevKey;
    QVERIFY(!key.isEmpty());
    // A line written to the calculation log is saved to Calculations.Txt in the home folder on
    // Close.
    w.state.calculationLog << QStringLiteral("Revkey = ") + key;

    pevo::test::action(m, "Close1")->trigger();
    QCOMPARE(w.count(QStringLiteral("Pevo"), key), 1);
    QCOMPARE(w.count(QStringLiteral("OverFlows"), key), 1);
    QFile log(w.home.home() + QStringLiteral("/Calculations.Txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()).trimmed(), QStringLiteral("Revkey = ") + key);
    QVERIFY(pevo::test::action(m, "Open1")->isEnabled() && pevo::test::action(m, "Delete1")->isEnabled()
            && pevo::test::action(m, "tbtnRepair")->isEnabled());
    QCOMPARE(w.state.CurrentRevKey, key); // kept after Close
}

// Assessments made by 3.0.2 and 2.6.1 open without a warning; 2.5 is warned about by name, and a
// missing version gets a general warning. Cancel on that warning leaves the assessment closed.
void TstAssessmentCommands::openWithVersionCheck_data()
{
    QTest::addColumn<QString>("r7a");
    QTest::addColumn<bool>("answerOk");
    QTest::addColumn<QString>("firstLine"); // empty: no warning
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("made by 3.0.2") << "3.0.2" << true << "" << true;
    QTest::newRow("made by 2.6.1") << "2.6.1" << true << "" << true;
    QTest::newRow("made by 2.5, OK") << "2.5" << true << "This Assessment was created with Pevo version 2.5." << true;
    QTest::newRow("no version, OK") << "" << true << "This Assessment was created with a different version of Pevo."
                                    << true;
    QTest::newRow("no version, Cancel") << "" << false
                                        << "This Assessment was created with a different version of Pevo." << false;
}

void TstAssessmentCommands::openWithVersionCheck()
{
    QFETCH(QString, r7a);
    QFETCH(bool, answerOk);
    QFETCH(QString, firstLine);
    QFETCH(bool, staysOpen);
    QList<Seed> seeds = acme(r7a, 1500);
    // A second subject, so that typing AC in the picker has to choose between rows.
    seeds.append({QStringLiteral("TQ1EBZZU2OEAB"), QStringLiteral("ZULU CARRIERS"), QStringLiteral("4"), 0, QString()});
    LifecycleWindow w(seeds);
    TfPevo& m = *w.main;
    // The reply to the version warning, if one is asked.
    w.ui.answers = {answerOk};
    w.script = pick(QStringLiteral("AC"));
    pevo::test::action(m, "Open1")->trigger();

    if (firstLine.isEmpty()) {
        QVERIFY(w.ui.messages.isEmpty());
    } else {
        // Exactly one notice is shown: the warning.
        QCOMPARE(w.ui.texts(), QStringList{w.ui.messages.value(0).text});
        QCOMPARE(w.ui.messages[0].kind, QStringLiteral("ask:W"));
        // The warning's first line comes before "\n\r".
        QCOMPARE(w.ui.messages[0].text.section(QStringLiteral("\n\r"), 0, 0), firstLine);
        QVERIFY(w.ui.messages[0].text.endsWith(QLatin1String("VERSION OF PEVO USED TO CREATE THIS ASSESSMENT.")));
    }
    // The key is set even when the warning is cancelled.
    QCOMPARE(w.state.CurrentRevKey, seeds[0].key);
    QCOMPARE(windowOpenState(w), staysOpen);
    // Both outcomes leave the opening flag cleared and the picker's query closed.
    QVERIFY(!w.commands->opening());
    QVERIFY(!w.dm.qPevo.isOpen());
    if (staysOpen) {
        QCOMPARE(m.windowTitle(), kSelected + QStringLiteral("ACME HAULING"));
        QVERIFY(pevo::test::action(m, "Memo1")->isEnabled());
        QVERIFY(pevo::test::action(m, "PrintPevoReport1")->isEnabled()
                && pevo::test::action(m, "tbtnPrint")->isEnabled()); // ASSESSED is not 0
        QVERIFY(w.subjectPage());
        QCOMPARE(w.subjectPage()->name->text(), QStringLiteral("ACME HAULING"));
        QCOMPARE(w.dm.tPevo.recordCount(), 1);
        QCOMPARE(w.dm.tPevo.state(), Dataset::State::Edit);
    } else {
        QCOMPARE(m.windowTitle(), QStringLiteral("Pevo Version 4"));
        QVERIFY(!pevo::test::action(m, "Memo1")->isEnabled());
        QVERIFY(m.coverShowing());
        QVERIFY(pevo::test::action(m, "Open1")->isEnabled());
        QCOMPARE(w.count(QStringLiteral("Pevo")), 2); // nothing changed
    }
}

void TstAssessmentCommands::openCancelled()
{
    LifecycleWindow w(acme());
    TfPevo& m = *w.main;
    // A key left over from before, which cancelling must clear.
    w.state.CurrentRevKey = QStringLiteral("OLDKEY");
    w.script = [](QDialog& d) { QTest::mouseClick(dynamic_cast<TfSelSubject&>(d).cancelButton(), Qt::LeftButton); };
    pevo::test::action(m, "Open1")->trigger();
    // Cancelling shows the no-subject caption, clears the key and goes back to the cover with Pevo
    // closed.
    QCOMPARE(m.windowTitle(), kSelected + QStringLiteral("{No Subject Selected}"));
    QVERIFY(w.state.CurrentRevKey.isEmpty());
    QVERIFY(pevo::test::action(m, "New1")->isEnabled() && pevo::test::action(m, "Open1")->isEnabled()
            && !pevo::test::action(m, "Close1")->isEnabled());
    QVERIFY(m.coverShowing());
    QVERIFY(!w.dm.tPevo.isOpen());
}

// The DELETE column holds N, Y or null; toggleBefore sets the action to the opposite of the
// expected state first, so the check proves that Open sets it from the record. Null opens as
// checked.
void TstAssessmentCommands::adjustPerCountKeptWithAssessment_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("toggleBefore");
    QTest::addColumn<bool>("checked");
    QTest::newRow("kept off") << QVariant(QStringLiteral("N")) << true << false;
    QTest::newRow("kept on") << QVariant(QStringLiteral("Y")) << false << true;
    QTest::newRow("none kept: initial state") << QVariant() << false << true;
}

void TstAssessmentCommands::adjustPerCountKeptWithAssessment()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, toggleBefore);
    QFETCH(bool, checked);
    LifecycleWindow w(acme());
    w.store.exec(QStringLiteral("UPDATE Pevo SET \"DELETE\" = ?"), {stored});
    TfPevo& m = *w.main;
    pevo::test::action(m, "AdjustPerCount1")->setChecked(toggleBefore);
    w.script = pick(QStringLiteral("AC"));
    pevo::test::action(m, "Open1")->trigger();
    QCOMPARE(w.state.CurrentRevKey, acme()[0].key);
    QCOMPARE(pevo::test::action(m, "AdjustPerCount1")->isChecked(), checked);
    // Reading it back changes nothing.
    const QVariant now = w.field(acme()[0].key, QStringLiteral("\"DELETE\""));
    QCOMPARE(now.isNull(), stored.isNull());
    QCOMPARE(now.toString(), stored.toString());

    // A new assessment does not take over the open one's state.
    pevo::test::action(m, "Close1")->trigger();
    pevo::test::action(m, "AdjustPerCount1")->setChecked(false);
    pevo::test::action(m, "New1")->trigger();
    QVERIFY(pevo::test::action(m, "AdjustPerCount1")->isChecked());
}

// After Yes the only assessment is gone, so the picker's Delete button and the file actions are
// disabled; after No everything stays.
void TstAssessmentCommands::deleteFromPicker_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes deletes the last assessment") << true;
    QTest::newRow("No keeps it") << false;
}

void TstAssessmentCommands::deleteFromPicker()
{
    QFETCH(bool, yes);
    LifecycleWindow w(acme());
    const QString key = acme()[0].key;
    // Related rows in PevoViol and RepMain2, which a Yes must delete along with the assessment.
    w.store.exec(QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY, SECTION1_F) VALUES (?, 'V1', '390.1')"), {key});
    w.store.exec(QStringLiteral("INSERT INTO RepMain2 (Revkey) VALUES (?)"), {key});
    TfPevo& m = *w.main;
    QVERIFY(pevo::test::action(m, "Delete1")->isEnabled());
    w.ui.answers = {yes};
    bool deleteLeftEnabled = true;
    QString okText, cancelText;
    // Clicks Delete, checks that the picker stays open, records whether Delete is still enabled,
    // then clicks Close.
    w.script = [&](QDialog& d) {
        auto& picker = dynamic_cast<TfSelSubject&>(d);
        okText = picker.okButton()->text();
        cancelText = picker.cancelButton()->text();
        QTest::mouseClick(picker.okButton(), Qt::LeftButton);
        QVERIFY(picker.isVisible()); // stays open for further deletions
        deleteLeftEnabled = picker.okButton()->isEnabled();
        QTest::mouseClick(picker.cancelButton(), Qt::LeftButton);
    };
    pevo::test::action(m, "Delete1")->trigger();

    QCOMPARE(okText, QStringLiteral("Delete"));
    QCOMPARE(cancelText, QStringLiteral("Close"));
    QCOMPARE(w.ui.texts(), QStringList{kDeleteQuestion});
    QCOMPARE(w.ui.messages[0].kind, QStringLiteral("ask:C"));
    // No is the default answer, and the question says which assessment it is about.
    QVERIFY(w.ui.messages[0].noByDefault);
    const QString name = acme()[0].name;
    // Names the subject together with its FED_NUM, 123452 for ACME HAULING with its 12 characters.
    QCOMPARE(w.ui.messages[0].about, QStringLiteral("%1 (Norvik# 12345%2)").arg(name).arg(name.size() % 10));
    QCOMPARE(deleteLeftEnabled, !yes);
    // Yes removes the key from all four tables, while No leaves one row in each.
    const int left = yes ? 0 : 1;
    QCOMPARE(w.count(QStringLiteral("Pevo"), key), left);
    QCOMPARE(w.count(QStringLiteral("OverFlows"), key), left);
    QCOMPARE(w.count(QStringLiteral("PevoViol"), key), left);
    QCOMPARE(w.count(QStringLiteral("RepMain2"), key), left);
    for (QAction* a : {pevo::test::action(m, "Open1"), pevo::test::action(m, "tbtnOpen"),
                       pevo::test::action(m, "Delete1"), pevo::test::action(m, "tbtnDelete")})
        QVERIFY2(a->isEnabled() == !yes, qPrintable(a->objectName()));
    QVERIFY(!pevo::test::action(m, "tbtnClose")->isEnabled());
    QVERIFY(!pevo::test::action(m, "Memo1")->isEnabled());
    QVERIFY(!w.dm.qPevo.isOpen());
    QVERIFY(w.dm.tPevo.filter().isEmpty());
}

// An emptied name blocks Close with a warning, but exiting the program closes the assessment
// anyway.
void TstAssessmentCommands::closeWithEmptiedName_data()
{
    QTest::addColumn<bool>("exiting");
    QTest::newRow("Close refused") << false;
    QTest::newRow("program exit closes anyway") << true;
}

void TstAssessmentCommands::closeWithEmptiedName()
{
    QFETCH(bool, exiting);
    LifecycleWindow w(acme());
    TfPevo& m = *w.main;
    w.script = pick(QStringLiteral("A"));
    pevo::test::action(m, "Open1")->trigger();
    QVERIFY(windowOpenState(w));
    w.subjectPage()->name->clear();

    if (exiting) {
        // Exit closes silently and keeps the stored row.
        m.close();
        QVERIFY(w.ui.messages.isEmpty());
        QVERIFY(!m.page(PageKind::Subject));
        QVERIFY(m.coverShowing());
        QCOMPARE(w.count(QStringLiteral("Pevo")), 1);
    } else {
        pevo::test::action(m, "Close1")->trigger();
        QCOMPARE(w.ui.texts(), QStringList{QStringLiteral("Please enter Legal Name.")});
        QCOMPARE(w.ui.messages[0].kind, QStringLiteral("W"));
        QVERIFY(windowOpenState(w));
        QVERIFY(w.subjectPage());
        QCOMPARE(m.windowTitle(), kSelected + QStringLiteral("ACME HAULING"));
        QVERIFY(pevo::test::action(m, "Memo1")->isEnabled());
        // The refused Close leaves the closing flag cleared.
        QVERIFY(!w.state.assessmentClosing);
    }
}

// Ok, or Escape followed by Save, stores both the memo and the unsaved FED_NUM change; Cancel, or
// Escape followed by Discard, keeps NOTE and FED_NUM as they were stored. Escape followed by
// Cancel goes back to the text, where Ok then saves.
void TstAssessmentCommands::memo_data()
{
    QTest::addColumn<QString>("how");               // ok, cancel or escape
    QTest::addColumn<QList<SaveChoice>>("choices"); // answers to "Save the changes?", then Ok
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("fedNum");
    QTest::newRow("Ok saves the memo") << "ok" << QList<SaveChoice>{} << "first note; culpability explained"
                                       << "9999999";
    QTest::newRow("Cancel keeps the memo and drops other changes") << "cancel" << QList<SaveChoice>{} << "first note"
                                                                   << "123452";
    QTest::newRow("Escape asks, Save saves")
        << "escape" << QList<SaveChoice>{SaveChoice::Save} << "first note; culpability explained"
        << "9999999";
    QTest::newRow("Escape asks, Discard drops") << "escape" << QList<SaveChoice>{SaveChoice::Discard} << "first note"
                                                << "123452";
    QTest::newRow("Escape asks, Cancel goes back to the text")
        << "escape" << QList<SaveChoice>{SaveChoice::Cancel} << "first note; culpability explained"
        << "9999999";
}

void TstAssessmentCommands::memo()
{
    QFETCH(QString, how);
    QFETCH(QList<SaveChoice>, choices);
    QFETCH(QString, note);
    QFETCH(QString, fedNum);
    LifecycleWindow w(acme());
    TfPevo& m = *w.main;
    const QString key = acme()[0].key;
    w.script = pick(QStringLiteral("AC"));
    pevo::test::action(m, "Open1")->trigger();
    // An unsaved change of the record besides the memo.
    w.dm.tPevo.setValue(QStringLiteral("FED_NUM"), QStringLiteral("9999999"));

    QString caption;
    w.script = [&](QDialog& d) {
        auto& pad = dynamic_cast<TfMemoPad&>(d);
        caption = pad.windowTitle();
        // The pad opens with the stored note.
        QCOMPARE(pad.memo()->toPlainText(), QStringLiteral("first note"));
        pad.memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(pad.memo(), QStringLiteral("; culpability explained"));
        if (how == QLatin1String("ok"))
            QTest::mouseClick(pad.okButton(), Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(pad.cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(pad.memo(), Qt::Key_Escape);
        // Still open after going back to the text: Ok then saves it.
        if (choices == QList<SaveChoice>{SaveChoice::Cancel})
            QTest::mouseClick(pad.okButton(), Qt::LeftButton);
    };
    // Replies to "Save the changes?", which is asked only after Escape.
    w.ui.saveChoices = choices;
    QVERIFY(pevo::test::action(m, "Memo1")->isEnabled());
    pevo::test::action(m, "Memo1")->trigger();
    QCOMPARE(caption, QStringLiteral("Pevo Memo Editor"));
    // The question appears only in the rows that queue a reply.
    QCOMPARE(w.ui.texts().contains(QStringLiteral("The memo has changed. Save the changes?")), !choices.isEmpty());
    QCOMPARE(w.field(key, QStringLiteral("NOTE")).toString(), note);
    QCOMPARE(w.field(key, QStringLiteral("FED_NUM")).toString(), fedNum);
    // The record in the dataset shows the same note and is still in Edit.
    QCOMPARE(w.dm.tPevo.str(QStringLiteral("NOTE")), note);
    QCOMPARE(w.dm.tPevo.state(), Dataset::State::Edit);
}

// With the Pevo table dropped, New fails and reports two notices: a Q notice with the text below,
// shown for 1.5 seconds, followed by an E error.
void TstAssessmentCommands::newReportsTableError()
{
    LifecycleWindow w;
    w.store.exec(QStringLiteral("DROP TABLE Pevo"));
    pevo::test::action(*w.main, "New1")->trigger();
    QVERIFY(w.ui.messages.value(1).kind == QLatin1String("E"));
    QCOMPARE(w.ui.messages[0].kind, QStringLiteral("Q"));
    QCOMPARE(w.ui.messages[0].text, QStringLiteral("Unable to add to Pevo table."));
    QCOMPARE(w.ui.messages[0].seconds, 1.5);
    // ... and the error goes on to the general error report.
}

// Uses a full application object, since these tests show widgets and dialogs.
QTEST_MAIN(TstAssessmentCommands)
#include "tst_assessmentcommands.moc"
