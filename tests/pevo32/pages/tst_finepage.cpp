// The Fine page itself over a real data folder, driven with keys as a user drives it; what it
// stores is read back from the table files.

#include "CommandWindows.h"
#include "FineFixture.h"
#include "GridKeys.h"
#include "ModelTesters.h"
#include "WindowParts.h"

#include "money/Money.h"
#include "pages/Fine.h"
#include "shell/PevoMain.h"
#include "tables/Dataset.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace pevo;
using namespace pevo::test;

Q_DECLARE_METATYPE(pevo::test::FineViol)
Q_DECLARE_METATYPE(pevo::test::FineSubject)

namespace {

// Builds one violation row for FineCase: the type code, how many were discovered out of how many
// checked, and whether Section 222 applies. Only a Section 222 row gets an s222Type, always
// "Repeat Strike"; any other row leaves s222Type at its default.
FineViol viol(const QString& type, int discovered, int checked, bool s222 = false)
{
    FineViol v;
    v.type = type;
    v.discovered = discovered;
    v.checked = checked;
    v.s222 = s222;
    if (s222)
        v.s222Type = QStringLiteral("Repeat Strike");
    return v;
}

// A subject whose gross revenue is the only field set. The rows using 100,000 get a Gross Revenue
// Cap of 10,000, as the shown_data and leaving_data comments work out.
FineSubject revenue(double r)
{
    FineSubject s;
    s.revenue = r;
    return s;
}

// The assessment open and the Fine page shown on it, as the Fine command leaves them.
class Shown {
public:
    // c is built in the initializer list before the page, because the page is constructed on c.dm.
    // testModel checks the grid's model before anything is shown. A fixed size makes the
    // column-width checks in layout repeatable. A failed QVERIFY here only returns from the
    // constructor.
    Shown(const QList<FineViol>& violations, const FineSubject& subject = {}) : c(violations, subject)
    {
        page = std::make_unique<TfFine>(c.dm);
        test::testModel(page->dbgFine->model());
        page->resize(877, 671);
        page->show();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    // The grid's display text, which is the formatted string (for example "$1,000"), not the
    // stored number.
    QString cell(int row, int column) const
    {
        return page->dbgFine->model()->index(row, column).data(Qt::DisplayRole).toString();
    }
    // Walks ColPrimary through ColTotal inclusive, so the hidden Date Range column is left out.
    // Each result has the six strings of a rows entry in shown_data: Primary, Secondary,
    // Discovered, Charged, Penalty per Charge, Total.
    QStringList row(int r) const
    {
        QStringList out;
        for (int col = TfFine::ColPrimary; col <= TfFine::ColTotal; ++col)
            out << cell(r, col);
        return out;
    }

    // Moves the grid's focus with the arrow keys, as a user does.
    void gridTo(int row, int column) { QVERIFY(test::moveGridTo(page->dbgFine, row, column)); }

    // An open cell editor has the focus; the grid has it back once the editor is closed.
    bool editing() const { return QApplication::focusWidget() != page->dbgFine; }

    // Types into the focused widget (the grid or the editor it opened).
    void type(const QString& keys)
    {
        // The focus widget is read again before every key. The first key can open a cell editor
        // that takes the focus, so the later keys must go to that editor rather than the grid.
        for (const QChar ch : keys) {
            QWidget* w = QApplication::focusWidget();
            QVERIFY(w);
            QTest::keyClick(w, ch.toLatin1());
        }
    }
    // Sends one key to whatever holds the focus, so it serves the grid and an open editor alike.
    void key(Qt::Key k)
    {
        QWidget* w = QApplication::focusWidget();
        QVERIFY(w);
        QTest::keyClick(w, k);
        // The grid takes a finished edit through a queued call; deliver it, leaving timers alone.
        QCoreApplication::sendPostedEvents();
    }

    // Declared before page, so members are destroyed in reverse order: the page goes first and
    // c.dm outlives it.
    FineCase c;
    std::unique_ptr<TfFine> page;
};

// Marks a text with the "W:" prefix that said() puts on messages of kind W, so expected lists can
// be compared with it directly.
QString W(const QString& text) { return QStringLiteral("W:") + text; }

// Types a count into the first row's Charged cell and presses Enter.
void typeCharged(TfFine* page, const char* keys)
{
    // Unlike Shown::gridTo, this sets the current index directly instead of arrowing to it. The
    // grid is given the focus first, so the keys that follow reach it and not some other widget in
    // the main window.
    QTableView* grid = page->dbgFine;
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentIndex(grid->model()->index(0, TfFine::ColCharged));
    // Each character goes to the widget focused at that moment, so the first key may open the
    // editor and the rest are typed into it.
    for (const char* k = keys; *k; ++k)
        QTest::keyClick(QApplication::focusWidget(), *k);
    // Return ends the edit. sendPostedEvents delivers the grid's queued commit, but the check
    // timer is left to the caller.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
}

QString E(const QString& text) { return QStringLiteral("E:") + text; }

} // namespace

// Each _data slot feeds rows to the test slot of the same name through QFETCH.
class TstFinePage : public QObject {
    Q_OBJECT
private slots:
    void shown_data();
    void shown();
    void layout();
    void chargedByKeyboard_data();
    void chargedByKeyboard();
    void readOnlyColumns_data();
    void readOnlyColumns();
    void leaving_data();
    void leaving();
    void inMainWindow();
};

void TstFinePage::shown_data()
{
    QTest::addColumn<QList<FineViol>>("violations");
    QTest::addColumn<FineSubject>("subject");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("reduced");
    QTest::addColumn<bool>("notReducible");
    QTest::addColumn<QString>("total");

    // The test types are charged 1,000 a count whatever their points.
    QTest::newRow("recommended counts, every row's total")
        << QList<FineViol>{viol("TONE", 5, 100), viol("TONE", 20, 100)} << FineSubject()
        << QList<QStringList>{{"391.01", "(a)", "5", "3", "$1,000", "$3,000"},
                              {"391.02", "(a)", "20", "10", "$1,000", "$10,000"}}
        << false << false << "$13,000";
    // 100,000 of revenue: cap 10,000; 20 counts of 1,000 come down toward the 400 minimum.
    QTest::newRow("reduced to the Gross Revenue Cap")
        << QList<FineViol>{viol("TONE", 30, 200)} << revenue(100'000)
        << QList<QStringList>{{"391.01", "(a)", "30", "20", "$400", "$8,000"}} << true << false << "$8,000";
    // TFLR's floor is its low end: nothing to take off.
    QTest::newRow("not reducible") << QList<FineViol>{viol("TFLR", 30, 300)} << revenue(100'000)
                                   << QList<QStringList>{{"391.01", "(a)", "30", "30", "$1,000", "$30,000"}} << false
                                   << true << "$30,000";
    // Section 222 lifts the per-count penalty to the high end of 1,001. The row's Total shows 3 ×
    // 1,001 = 3,003, while the assessed total drops the units and shows $3,000.
    QTest::newRow("Section 222 at the high end, total cut to tens")
        << QList<FineViol>{viol("TONE", 5, 100, true)} << FineSubject()
        << QList<QStringList>{{"391.01", "(a)", "5", "3", "$1,001", "$3,003"}} << false << false << "$3,000";
}

void TstFinePage::shown()
{
    QFETCH(QList<FineViol>, violations);
    QFETCH(FineSubject, subject);
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, reduced);
    QFETCH(bool, notReducible);
    QFETCH(QString, total);

    // Each data row gets its own FineCase and page, so no row sees what another stored.
    Shown s(violations, subject);
    QCOMPARE(s.page->dbgFine->model()->rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(s.row(r), rows[r]);
    // lReduced shows only in the cap row. lNotReducable shows only in the TFLR row.
    QCOMPARE(s.page->lReduced->isVisible(), reduced);
    QCOMPARE(s.page->lNotReducable->isVisible(), notReducible);
    // The reduction checkbox stays hidden for every row in shown_data.
    QVERIFY(!s.page->cbReduction->isVisible());
    QCOMPARE(s.page->dbeAssessed->text(), total);
    // Opening the page must not say anything on its own.
    QVERIFY(s.c.ui.messages.isEmpty());
    // Ready for a count to be typed.
    QCOMPARE(s.page->dbgFine->currentIndex().column(), int(TfFine::ColCharged));
    // The grid itself holds the focus, not an editor; otherwise typed digits would go elsewhere.
    QVERIFY(s.page->dbgFine->hasFocus());
}

void TstFinePage::layout()
{
    Shown s({viol("TONE", 5, 100)});
    // Window, group and label texts are compared exactly, including the existing spelling
    // "reducable".
    QCOMPARE(s.page->windowTitle(), QStringLiteral("Fine"));
    QCOMPARE(s.page->gbViolations->title(), QStringLiteral("Violation Penalty Information"));
    QCOMPARE(s.page->gbTotal->title(), QStringLiteral("Total Penalty Proposed"));
    QCOMPARE(s.page->lReduced->text(), QStringLiteral("Fines were reduced to conform to the Gross Revenue Cap."));
    QCOMPARE(s.page->lReduced->toolTip(), QStringLiteral("Fines were reduced."));
    QCOMPARE(s.page->lNotReducable->text(), QStringLiteral("Fines are not reducable"));
    QCOMPARE(s.page->cbReduction->text(), QStringLiteral("Use fine reduction for more than one documented"));
    QAbstractItemModel* m = s.page->dbgFine->model();
    QStringList titles;
    for (int col = 0; col < m->columnCount(); ++col)
        titles << m->headerData(col, Qt::Horizontal).toString();
    QCOMPARE(
        titles,
        (QStringList{"Date Range", "Primary", "Secondary", "Discovered", "Charged", "Penalty per Charge", "Total"}));
    // Date Range is a real model column with a title but is hidden in the view.
    QVERIFY(s.page->dbgFine->isColumnHidden(TfFine::ColDateRange));
    QVERIFY(s.page->dbeAssessed->isReadOnly());
    // Every visible column shows its whole title.
    QHeaderView* h = s.page->dbgFine->horizontalHeader();
    // Each visible section must be at least as wide as its title text measured in the header's
    // font, at the 877×671 size Shown sets.
    for (int col = TfFine::ColPrimary; col <= TfFine::ColTotal; ++col)
        QVERIFY2(h->sectionSize(col) >= h->fontMetrics().horizontalAdvance(titles[col]), qPrintable(titles[col]));
}

void TstFinePage::chargedByKeyboard_data()
{
    QTest::addColumn<bool>("f2");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("total");

    // First row 5 of 100 (3 recommended, 1,000 a count); the second row brings 10,000.
    QTest::newRow("the recommended count") << false << "3" << QStringList() << 3 << "$13,000";
    // Any count other than the recommended 3 is stored as typed but draws the memo demand. 4 ×
    // 1,000 + 10,000 gives $14,000.
    QTest::newRow("another count") << false << "4"
                                   << QStringList{W(
                                          QStringLiteral("You must explain the number charged in the Memo section."))}
                                   << 4 << "$14,000";
    // F2 opens the editor on the current value. Typing 2 still stores 2, not 32, so the typed key
    // replaces the old text.
    QTest::newRow("F2, then a new count")
        << true << "2" << QStringList{W(QStringLiteral("You must explain the number charged in the Memo section."))}
        << 2 << "$12,000";
    // A 0 is refused and stored as 1, so the total is 1,000 + 10,000 = $11,000. The memo demand
    // still follows, because 1 is not the recommended 3.
    QTest::newRow("0 charged") << false << "0"
                               << QStringList{E(QStringLiteral("# Charged cannot be 0 or greater than # Discovered")),
                                              W(QStringLiteral(
                                                  "You must explain the number charged in the Memo section."))}
                               << 1 << "$11,000";
    // 12 is more than the 5 discovered, so it is brought down to 5: 5,000 + 10,000 = $15,000.
    QTest::newRow("more than discovered")
        << false << "12"
        << QStringList{E(QStringLiteral("# Charged cannot be 0 or greater than # Discovered")),
                       W(QStringLiteral("You must explain the number charged in the Memo section."))}
        << 5 << "$15,000";
    // A letter leaves the recommended 3 in place and produces no message at all.
    QTest::newRow("letters are not taken") << false << "x" << QStringList() << 3 << "$13,000";
}

void TstFinePage::chargedByKeyboard()
{
    QFETCH(bool, f2);
    QFETCH(QString, keys);
    QFETCH(QStringList, messages);
    QFETCH(int, stored);
    QFETCH(QString, total);

    // Row 0 is 5 of 100 with 3 recommended. Row 1 is 20 of 100 with 10 recommended, which is the
    // fixed $10,000 each case expects.
    Shown s({viol("TONE", 5, 100), viol("TONE", 20, 100)});
    // The page opens on row 0's Charged cell. Going down and back up means that cell is reached by
    // arrow keys.
    s.gridTo(1, TfFine::ColCharged);
    s.gridTo(0, TfFine::ColCharged);
    if (f2)
        s.key(Qt::Key_F2);
    s.type(keys);
    s.key(Qt::Key_Return);
    // After Return the focus must be back on the grid, with no editor left open.
    QVERIFY(!s.editing());

    // The checks wait for the timer; run what its timeout runs instead of waiting for it.
    const bool changed = stored != 3 || keys == QLatin1String("0");
    QCOMPARE(s.page->tCharged->isActive(), changed);
    QCOMPARE(s.page->tCharged->interval(), 1);
    // The slot is called directly instead of letting the 1 ms timer fire, so the messages appear
    // at a known point in the test.
    if (changed)
        s.page->tChargedTimer();
    // After the slot has run, the timer must have been stopped and not re-armed.
    QVERIFY(!s.page->tCharged->isActive());

    QCOMPARE(s.c.said(), messages);
    // DOCUMENTED in the violation table is the stored Charged count.
    QCOMPARE(s.c.violation(0, QStringLiteral("DOCUMENTED")).toInt(), stored);
    QCOMPARE(s.cell(0, TfFine::ColCharged), QString::number(stored));
    // This row's Total follows the stored count at 1,000 each: 4 gives $4,000.
    QCOMPARE(s.cell(0, TfFine::ColTotal), currencyText(stored * 1000.0));
    // The second row is left at 10 × 1,000 whatever is typed into the first.
    QCOMPARE(s.cell(1, TfFine::ColTotal), QStringLiteral("$10,000"));
    QCOMPARE(s.page->dbeAssessed->text(), total);
    // Still on the row that was edited.
    QCOMPARE(s.page->dbgFine->currentIndex().row(), 0);
    // The dataset cursor must stay on the same record as the grid's current row.
    QCOMPARE(s.c.dm.tPevoViol.recNo(), 0);
}

// Every visible column except Charged is expected to be read-only.
void TstFinePage::readOnlyColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("Primary") << int(TfFine::ColPrimary);
    QTest::newRow("Secondary") << int(TfFine::ColSecondary);
    QTest::newRow("Discovered") << int(TfFine::ColDiscovered);
    QTest::newRow("Penalty per Charge") << int(TfFine::ColPenalty);
    QTest::newRow("Total") << int(TfFine::ColTotal);
}

void TstFinePage::readOnlyColumns()
{
    QFETCH(int, column);
    Shown s({viol("TONE", 5, 100)});
    const QStringList before = s.row(0);
    s.gridTo(0, column);
    // F2, a digit and Return each get a chance to open an editor on a read-only cell, and none of
    // them may do so.
    for (const Qt::Key k : {Qt::Key_F2, Qt::Key_7, Qt::Key_Return}) {
        s.key(k);
        QVERIFY(!s.editing());
    }
    // Nothing was edited, so no check may have been scheduled.
    QVERIFY(!s.page->tCharged->isActive());
    QCOMPARE(s.row(0), before);
    QVERIFY(!(s.page->dbgFine->model()->index(0, column).flags() & Qt::ItemIsEditable));
    // Charged is checked in the same place so that the read-only result cannot come from a grid
    // that refuses every edit.
    QVERIFY(s.page->dbgFine->model()->index(0, TfFine::ColCharged).flags() & Qt::ItemIsEditable);
}

void TstFinePage::leaving_data()
{
    QTest::addColumn<FineSubject>("subject");
    QTest::addColumn<bool>("warned");

    // Twenty Section 222 counts at 1,001 against a Gross Revenue Cap of 10,000.
    FineSubject noted = revenue(100'000);
    noted.note = QStringLiteral("Third strike.");
    // With an empty memo, closing the page warns that the total is over the cap.
    QTest::newRow("over the cap with an empty memo") << revenue(100'000) << true;
    // A memo that is already written silences the warning.
    QTest::newRow("over the cap, memo written") << noted << false;
    // On the same one-tenth proportion, 10,000,000 gives a cap far above 20,020, so there is
    // nothing to warn about.
    QTest::newRow("under the cap") << revenue(10'000'000) << false;
}

void TstFinePage::leaving()
{
    QFETCH(FineSubject, subject);
    QFETCH(bool, warned);
    Shown s({viol("TONE", 30, 200, true)}, subject);
    // The over-cap warning must wait until the page is left; showing the page says nothing.
    QVERIFY(s.c.ui.messages.isEmpty());
    // Closing the page is what runs the over-cap check.
    s.page->close();
    QCOMPARE(s.c.said(),
             warned ? QStringList{W(QStringLiteral("The Penalty Proposed is greater than the Gross Revenue Cap."
                                                   "\n\rSelect Memo and enter the reason for this."))}
                    : QStringList());
    // Only once the page object is destroyed is the fine flag in the shared state expected to be
    // cleared.
    s.page.reset();
    QVERIFY(!s.c.state.pages.fine);
}

void TstFinePage::inMainWindow()
{
    // This test uses no Shown: the page is reached through the main window's Fine command instead.
    FineCase c({viol("TONE", 5, 100), viol("TONE", 20, 100)});
    TfPevo main(&c.dm, c.state, c.ui);
    // The Fine page is registered with the main window, and other command windows are replaced by
    // the fixture's.
    registerFinePage(main);
    test::standInCommandWindows(main);
    main.resize(877, 671);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // The assessment open, as Open leaves it.
    Dataset& pevo = c.dm.tPevo;
    pevo.close();
    pevo.setFilter({{QStringLiteral("REVKEY"), FineCase::kKey}});
    pevo.open();
    pevo.edit();
    main.showAssessmentOpen(true);
    main.EnablePrint(false);
    // Messages from the setup are cleared so that said() only holds what the Fine command and the
    // edits produce.
    c.ui.clear();

    // Triggering the action is the same path the menu and its shortcut take.
    pevo::test::action(main, "FineAssessment1")->trigger();
    auto* page = qobject_cast<TfFine*>(main.currentPage());
    QVERIFY(page);
    test::testModel(page->dbgFine->model());
    QVERIFY(c.state.pages.fine);
    // pageSwitching must be back to false once the switch has finished.
    QVERIFY(!c.state.pageSwitching);
    QVERIFY(pevo::test::action(main, "PrintPevoReport1")->isEnabled());
    // With the Fine page in front, its own command is disabled, while Print and Violation Criteria
    // stay enabled.
    QVERIFY(!pevo::test::action(main, "FineAssessment1")->isEnabled());
    QVERIFY(pevo::test::action(main, "ViolationCriteria1")->isEnabled());
    QCOMPARE(page->dbeAssessed->text(), QStringLiteral("$13,000"));
    // While the Adjust Per Count toggle is checked, the assessment's DELETE field reads "Y".
    QCOMPARE(c.assessment(QStringLiteral("DELETE")).toString(), QStringLiteral("Y"));
    QVERIFY(page->dbgFine->hasFocus());

    // Ctrl+J: "Adjust Per Count to Recommended" goes up, and the assessment records it.
    QTest::keyClick(page->dbgFine, Qt::Key_J, Qt::ControlModifier);
    // Ctrl+J unchecks the toggle, and DELETE becomes "N".
    QVERIFY(!pevo::test::action(main, "AdjustPerCount1")->isChecked());
    QCOMPARE(c.assessment(QStringLiteral("DELETE")).toString(), QStringLiteral("N"));
    // The change is written into the open record without posting it, so the table is still in
    // Edit.
    QCOMPARE(pevo.state(), Dataset::State::Edit);

    // A count typed on the page, checked once the edit is done with.
    typeCharged(page, "4");
    // 4 differs from the recommended 3, so the check timer is armed. Its slot is then run
    // directly: 4,000 + 10,000 gives $14,000.
    QVERIFY(page->tCharged->isActive());
    page->tChargedTimer();
    QCOMPARE(page->dbeAssessed->text(), QStringLiteral("$14,000"));
    // The recalculation copies the toggle's state again.
    QCOMPARE(c.assessment(QStringLiteral("DELETE")).toString(), QStringLiteral("N"));

    // Closing through the main window clears the page flag, just as destroying the page did in
    // leaving.
    main.closePage(PageKind::Fine);
    QVERIFY(!c.state.pages.fine);
    // The memo demand for the typed 4 is the only message from the Fine command up to this point.
    QCOMPARE(c.said(), QStringList{W(QStringLiteral("You must explain the number charged in the Memo section."))});

    // With no assessment open the toggle stores nothing.
    main.showAssessmentOpen(false);
    // With no assessment open, the key goes to the main window and the action is checked again,
    // but DELETE keeps the "N" stored before.
    QTest::keyClick(&main, Qt::Key_J, Qt::ControlModifier);
    QVERIFY(pevo::test::action(main, "AdjustPerCount1")->isChecked());
    QCOMPARE(c.assessment(QStringLiteral("DELETE")).toString(), QStringLiteral("N"));
}

// QTEST_MAIN creates the application object that the widgets need and runs each private slot, with
// its data rows, in order.
QTEST_MAIN(TstFinePage)
#include "tst_finepage.moc"
