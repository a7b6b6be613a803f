// The grid pages in the real main window: what a refused command leaves behind, values typed into
// a grid cell and not yet confirmed, and the keys of the violation list.

#include "GridKeys.h"
#include "MainProgram.h"
#include "Screenshots.h"
#include "shell/PagePanel.h"

#include "money/Money.h"
#include "pages/Fine.h"
#include "pages/HHGSafetyCriteria.h"
#include "pages/List.h"
#include "pages/Subject.h"
#include "shell/Help.h"
#include "tables/Dataset.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace pevo;
using namespace pevo::test;

namespace {

// The enumerators are indexes into the page panel's buttons: Subject 0, List 1, Criteria 2, Fine
// 3. helpOfThePageInFront compares them with pagePanel()->current().
enum PageButton { SubjectButton, ListButton, CriteriaButton, FineButton };

// The exact text shown when the Fine command is refused because some violation is not yet graded.
const QString kNotComplete = QStringLiteral("Steps 1, 2, and 3 must be completed");

// New, the Subject page and the violations, then the List page shown.
bool toListPage(Program& p, const QList<Entry>& entries)
{
    // Each step can fail inside a helper. A QVERIFY failure there only returns from that helper,
    // so currentTestFailed is checked before going on.
    if (!QTest::qWaitForWindowActive(p.main.get()))
        return false;
    enterSubject(p);
    if (QTest::currentTestFailed())
        return false;
    press(Qt::Key_L, Qt::ControlModifier);
    enterViolations(p, entries);
    // Succeeds only if the List page is in front once the violations are entered.
    return !QTest::currentTestFailed() && qobject_cast<TfList*>(p.main->currentPage());
}

TfHHGSafetyCriteria* toCriteriaPage(Program& p)
{
    // Ctrl+Alt+V opens the Criteria page. The result is null when the command leaves a different
    // page in front.
    press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    return qobject_cast<TfHHGSafetyCriteria*>(p.main->currentPage());
}

// Every violation graded on the Criteria page, then the Fine page.
TfFine* toFinePage(Program& p, const QList<Entry>& entries)
{
    // Every row must be graded before Ctrl+F. A single ungraded row gets the Fine command refused,
    // and the result is null.
    if (!toCriteriaPage(p))
        return nullptr;
    for (int row = 0; row < entries.size(); ++row)
        gradeRow(p, row, entries);
    press(Qt::Key_F, Qt::ControlModifier);
    return qobject_cast<TfFine*>(p.main->currentPage());
}

// Returns the first row whose text in column equals section, or -1 when no row matches.
int rowOf(QTableView* grid, int column, const QString& section)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, column).data().toString() == section)
            return r;
    return -1;
}

// Three ways out of a page, chosen by the way strings in the data tables. Only the page-button way
// uses to. "command" runs Memo with Ctrl+M, and any other string closes the whole main window.
void leave(Program& p, const QString& way, PageButton to)
{
    if (way == QLatin1String("page button"))
        QTest::mouseClick(p.main->pagePanel()->button(to), Qt::LeftButton);
    else if (way == QLatin1String("command"))
        press(Qt::Key_M, Qt::ControlModifier); // Memo
    else
        p.main->close();
}

// The texts of a shipped list table.
QStringList shippedTexts(Program& p, const char* table)
{
    // Opens the named table in the program's store and reads the Text field of each record, in
    // table order.
    Dataset t(p.store, QStringLiteral("texts"));
    t.setTableName(QString::fromLatin1(table));
    t.open();
    QStringList texts;
    for (t.first(); !t.eof(); t.next())
        texts << t.str(QStringLiteral("Text"));
    return texts;
}

// Whether the closed list shows `text` whole in its box, wrapped to two lines at most.
bool showsWhole(QComboBox* combo, const QString& text)
{
    // The combo's edit-field rectangle comes from its style, not from the widget size, so the
    // check allows for the arrow and the frame.
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.rect = combo->rect();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // The text is word-wrapped within the field width less 4 pixels, with 1000 pixels of height to
    // spare. The result is how much room the wrapped text really takes.
    const QRect needed =
        combo->fontMetrics().boundingRect(QRect(0, 0, field.width() - 4, 1000), Qt::AlignLeft | Qt::TextWordWrap, text);
    // The text fits only if the wrapped block is no wider than that width and no taller than the
    // field.
    return needed.width() <= field.width() - 4 && needed.height() <= field.height();
}

} // namespace

class TstGridPages : public QObject {
    Q_OBJECT
private slots:
    void refusedFineKeepsViolation_data();
    void refusedFineKeepsViolation();
    void typedCellTakenOnLeaving_data();
    void typedCellTakenOnLeaving();
    void escapeOnNewRow_data();
    void escapeOnNewRow();
    void tabFromLastCell();
    void pagesAtBothSizes();
    void criteriaKeysAndMarks();
    void correctionShownBeforeLeaving_data();
    void correctionShownBeforeLeaving();
    void helpOfThePageInFront();
    void calculationLogAfterClose();
};

void TstGridPages::refusedFineKeepsViolation_data()
{
    // byButton picks between the Fine page button and Ctrl+F; notes picks what is edited after the
    // refusal.
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<bool>("notes"); // else a Circumstances choice
    QTest::newRow("page button, then notes") << true << true;
    QTest::newRow("page button, then circumstances") << true << false;
    QTest::newRow("shortcut, then notes") << false << true;
    QTest::newRow("shortcut, then circumstances") << false << false;
}

void TstGridPages::refusedFineKeepsViolation()
{
    QFETCH(bool, byButton);
    QFETCH(bool, notes);
    Program p;
    // Two violations, of which only the first is graded, so the Fine command is refused.
    const QList<Entry> entries = kEntries.mid(0, 2);
    QVERIFY(toListPage(p, entries));
    TfHHGSafetyCriteria* criteria = toCriteriaPage(p);
    QVERIFY(criteria);
    const QString key = p.state.CurrentRevKey;
    QTableView* grid = criteria->dbgCritViol;
    gradeRow(p, 0, entries);
    const QString graded = grid->model()->index(0, TfHHGSafetyCriteria::ColPrimary).data().toString();
    const QString open = grid->model()->index(1, TfHHGSafetyCriteria::ColPrimary).data().toString();
    // The cursor is on the ungraded row 1 before leaving is attempted.
    QVERIFY(moveGridTo(grid, 1, TfHHGSafetyCriteria::ColPrimary));
    // Row 0's stored circumstances are kept so that writes to the wrong record can be caught
    // later.
    const int gradedCircumstances = p.storedViolation(key, graded, QStringLiteral("CIRCUMSTANCES")).toInt();
    p.ui.clear();

    if (byButton)
        QTest::mouseClick(p.main->pagePanel()->button(FineButton), Qt::LeftButton);
    else
        press(Qt::Key_F, Qt::ControlModifier);
    // The refusal says only kNotComplete and leaves the Criteria page in front. Both the grid and
    // the dataset cursor stay on row 1.
    QCOMPARE(p.ui.texts(), QStringList{kNotComplete});
    QCOMPARE(p.main->currentPage(), criteria);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(p.dm.tPevoViol.recNo(), 1);
    QCOMPARE(p.dm.tPevoViol.str(QStringLiteral("SECTION1_F")), open);

    if (notes) {
        // Typing into the notes must write to row 1's record only; row 0's notes stay empty.
        criteria->dbmViolNotes->setFocus(Qt::TabFocusReason);
        type(QStringLiteral("Seen twice"));
        QCOMPARE(p.storedViolation(key, open, QStringLiteral("ViolNotes")).toString(), QStringLiteral("Seen twice"));
        QCOMPARE(p.storedViolation(key, graded, QStringLiteral("ViolNotes")).toString(), QString());
    } else {
        // A circumstances score of 10 goes to row 1, and row 0 keeps the value read before.
        QVERIFY(chooseScore(criteria->comboCritCircumstances, 10));
        QCOMPARE(p.storedViolation(key, open, QStringLiteral("CIRCUMSTANCES")).toInt(), 10);
        QCOMPARE(p.storedViolation(key, graded, QStringLiteral("CIRCUMSTANCES")).toInt(), gradedCircumstances);
    }
    // The page still shows the violation it wrote to.
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(p.dm.tPevoViol.str(QStringLiteral("SECTION1_F")), open);
}

void TstGridPages::typedCellTakenOnLeaving_data()
{
    QTest::addColumn<bool>("finePage"); // else the List page
    QTest::addColumn<QString>("way");
    // Six rows: the List and Fine pages, each left by the page button, by the Memo command and by
    // closing the window.
    for (const bool fine : {false, true})
        for (const char* way : {"page button", "command", "window close"})
            QTest::addRow("%s, %s", fine ? "Fine" : "List", way) << fine << QString::fromLatin1(way);
}

void TstGridPages::typedCellTakenOnLeaving()
{
    QFETCH(bool, finePage);
    QFETCH(QString, way);
    Program p;
    QVERIFY(toListPage(p, kEntries));
    const QString key = p.state.CurrentRevKey;
    const QString section = kEntries[2].section; // 5 discovered of 40 checked
    QTableView* grid = nullptr;
    int column = 0;
    QString field, typed;
    if (finePage) {
        TfFine* fine = toFinePage(p, kEntries);
        QVERIFY2(fine, qPrintable(p.said().join(QLatin1Char('\n'))));
        grid = fine->dbgFine;
        column = TfFine::ColCharged;
        field = QStringLiteral("DOCUMENTED");
        // That recommended count is what the Fine page stored before anything is typed.
        QCOMPARE(p.storedViolation(key, section, field).toInt(), 4); // recommended: 12 % of 40
        typed = QStringLiteral("5");
    } else {
        grid = qobject_cast<TfList*>(p.main->currentPage())->cxListGrid;
        column = TfList::colDiscovered;
        field = QStringLiteral("VIOLDSCV");
        typed = QStringLiteral("7");
    }
    // The row is found by its section text, because the grids need not list the violations in
    // kEntries order.
    const int row = rowOf(grid, finePage ? int(TfFine::ColPrimary) : int(TfList::colPrimary), section);
    QVERIFY(row >= 0);
    QVERIFY(moveGridTo(grid, row, column));
    type(typed);
    // The typed key opened a line editor on the cell. The value is still in that editor and not
    // yet committed.
    QVERIFY(qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())));
    p.ui.clear();

    // The Criteria button is only used for the "page button" way.
    leave(p, way, CriteriaButton);

    if (way == QLatin1String("command")) {
        // The page stays; the cell holds the value, its editor is closed, the memo came up after.
        QCOMPARE(p.modalWindows.size(), 1);
        QVERIFY(!grid->indexWidget(grid->currentIndex()));
        QCOMPARE(grid->model()->index(row, column).data().toString(), typed);
        if (!finePage)
            press(Qt::Key_Return, Qt::ControlModifier); // the List page saves its row on Ctrl+Enter
    }
    // In every way of leaving, the value left in the open editor ends up stored.
    QCOMPARE(p.storedViolation(key, section, field).toString(), typed);
    // 5 is not the recommended 4, so the Fine page also asks for a memo.
    if (finePage)
        QVERIFY2(p.ui.texts().contains(QStringLiteral("You must explain the number charged in the Memo section.")),
                 qPrintable(p.said().join(QLatin1Char('\n'))));
    QVERIFY2(!p.errorSaid(), qPrintable(p.said().join(QLatin1Char('\n'))));
}

void TstGridPages::escapeOnNewRow_data()
{
    QTest::addColumn<QString>("typed"); // into the new row's Primary cell before Escape
    QTest::addColumn<int>("escapes");
    QTest::addColumn<int>("rowsLeft");
    // An untouched new row vanishes on Escape. A second Escape on the stored row must not remove
    // that row too.
    QTest::newRow("untouched") << QString() << 1 << 1;
    QTest::newRow("untouched, Escape again on the stored row") << QString() << 2 << 1;
    // Once a section has been chosen and committed with Tab, Escape keeps the new row, which
    // leaves two.
    QTest::newRow("a section chosen") << QStringLiteral("392.2") << 1 << 2;
}

void TstGridPages::escapeOnNewRow()
{
    QFETCH(QString, typed);
    QFETCH(int, escapes);
    QFETCH(int, rowsLeft);
    Program p;
    // One entry gives a grid with a single stored row.
    QVERIFY(toListPage(p, kEntries.mid(2, 1)));
    auto* list = qobject_cast<TfList*>(p.main->currentPage());
    const QString key = p.state.CurrentRevKey;

    // Insert adds a blank row, so the grid shows 2.
    press(Qt::Key_Insert);
    QCOMPARE(list->cxListGrid->model()->rowCount(), 2);
    if (!typed.isEmpty()) {
        type(typed);
        press(Qt::Key_Tab);
    }
    for (int i = 0; i < escapes; ++i)
        press(Qt::Key_Escape);
    QCOMPARE(list->cxListGrid->model()->rowCount(), rowsLeft);
    // The stored sections must match the grid row for row, so a removed blank row must leave no
    // record behind.
    QCOMPARE(p.storedSections(key).size(), rowsLeft);
    QVERIFY2(!p.errorSaid(), qPrintable(p.said().join(QLatin1Char('\n'))));

    // Nothing is left behind to block the criteria.
    p.ui.clear();
    // Reaching the Criteria page shows that no half-made row is left to fail the check that all
    // violations are complete.
    QVERIFY2(toCriteriaPage(p), qPrintable(p.said().join(QLatin1Char('\n'))));
}

void TstGridPages::tabFromLastCell()
{
    Program p;
    QVERIFY(toListPage(p, kEntries.mid(0, 2)));
    auto* list = qobject_cast<TfList*>(p.main->currentPage());
    QTableView* grid = list->cxListGrid;
    const QString section = grid->model()->index(0, TfList::colPrimary).data().toString();
    // Checked is the row's last cell, so Tab from there would otherwise move on to the next row.
    QVERIFY(moveGridTo(grid, 0, TfList::colChecked));
    // The first digit opens the editor and the second is appended to it, so the cell holds 30.
    type(QStringLiteral("3")); // opens the editor
    type(QStringLiteral("0"));
    press(Qt::Key_Tab);
    // The count is taken; no editor opens on another row.
    QCOMPARE(grid->model()->index(0, TfList::colChecked).data().toInt(), 30);
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(!grid->indexWidget(grid->currentIndex()));
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        QVERIFY(!grid->indexWidget(grid->model()->index(r, TfList::colPrimary)));
    // The dataset cursor is still on row 0's violation.
    QCOMPARE(p.dm.tPevoViol.str(QStringLiteral("SECTION1_F")), section);
}

void TstGridPages::pagesAtBothSizes()
{
    Program p;
    TfPevo& m = *p.main;
    QVERIFY(toListPage(p, kEntries));
    // Each page is pictured at the window's minimum size and at 1280×900.
    const QList<QSize> sizes{m.minimumSize(), QSize(1280, 900)};
    // Each size is applied and its layout events delivered before the screenshot is saved, giving
    // files such as grids-list-1280x900.png.
    const auto picture = [&](const QString& name) {
        for (const QSize& size : sizes) {
            m.resize(size);
            QCoreApplication::sendPostedEvents();
            QVERIFY(saveScreenshot(
                &m, QStringLiteral("grids-%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
        }
    };
    picture(QStringLiteral("list"));
    TfHHGSafetyCriteria* criteria = toCriteriaPage(p);
    QVERIFY(criteria);
    // Row 0 is graded before the Criteria picture, so the picture shows one graded row and the
    // rest ungraded.
    gradeRow(p, 0, kEntries);
    picture(QStringLiteral("criteria"));
    // The combo texts are checked at the minimum size, where the boxes are narrowest.
    m.resize(m.minimumSize());
    QCoreApplication::sendPostedEvents();
    // Each combo is checked against its own shipped table: Gravity against GravityLU,
    // Circumstances against CircumstancesLU.
    for (QComboBox* combo : {criteria->comboCritCircumstances, criteria->comboCritGravity})
        for (const QString& text :
             shippedTexts(p, combo == criteria->comboCritGravity ? "GravityLU" : "CircumstancesLU"))
            QVERIFY2(showsWhole(combo, text), qPrintable(text));
    QHeaderView* h = criteria->dbgCritViol->horizontalHeader();
    // The Section 222 column must be more than 8 pixels wider than each kind's text.
    for (const QString& kind : CriteriaRules::kSection222Kinds)
        QVERIFY2(h->sectionSize(TfHHGSafetyCriteria::Col222)
                     > criteria->dbgCritViol->fontMetrics().horizontalAdvance(kind) + 8,
                 qPrintable(kind));
    // The remaining rows are graded so that Ctrl+F opens the Fine page and is not refused.
    for (int row = 1; row < kEntries.size(); ++row)
        gradeRow(p, row, kEntries);
    press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(qobject_cast<TfFine*>(m.currentPage()));
    picture(QStringLiteral("fine"));
    press(Qt::Key_S, Qt::ControlModifier);
    picture(QStringLiteral("subject"));
    auto* subject = qobject_cast<TfSubject*>(m.currentPage());
    QVERIFY(subject);
    m.resize(m.minimumSize());
    QCoreApplication::sendPostedEvents();
    // The Subject page's Culpability box is held to the same fit rule, also at the minimum size.
    for (const QString& text : shippedTexts(p, "CulpabilityLU"))
        QVERIFY2(showsWhole(subject->cbCulpabilityLU, text), qPrintable(text));
}

void TstGridPages::criteriaKeysAndMarks()
{
    Program p;
    QVERIFY(toListPage(p, kEntries.mid(0, 2)));
    TfHHGSafetyCriteria* criteria = toCriteriaPage(p);
    QVERIFY(criteria);
    QTableView* grid = criteria->dbgCritViol;
    // A row counts as marked when its Primary cell has a decoration.
    const auto marked = [grid](int row) {
        return !grid->model()->index(row, TfHHGSafetyCriteria::ColPrimary).data(Qt::DecorationRole).isNull();
    };
    // Both rows start ungraded and marked. Grading row 0 removes its mark only.
    QVERIFY(marked(0) && marked(1));
    gradeRow(p, 0, kEntries);
    QVERIFY(!marked(0));
    QVERIFY(marked(1));

    // From the grid, Tab reaches the criteria and then the notes.
    QVERIFY(moveGridTo(grid, 1, TfHHGSafetyCriteria::ColPrimary));
    QList<QWidget*> stops;
    // Three Tabs from the grid land on Circumstances, Gravity and then Notes, in that order.
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        stops << focused();
    }
    QCOMPARE(stops,
             (QList<QWidget*>{criteria->comboCritCircumstances, criteria->comboCritGravity, criteria->dbmViolNotes}));
    // Three Backtabs retrace the same stops back to the grid.
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    QCOMPARE(focused(), grid);
}

// A count corrected as it is saved is shown before the page is left: the page button does
// nothing the first time but put the corrected cell in focus; the second time it goes on.
void TstGridPages::correctionShownBeforeLeaving_data()
{
    QTest::addColumn<bool>("finePage"); // else the List page
    QTest::newRow("List page: discovered above checked") << false;
    QTest::newRow("Fine page: charged above discovered") << true;
}

void TstGridPages::correctionShownBeforeLeaving()
{
    QFETCH(bool, finePage);
    Program p;
    QVERIFY(toListPage(p, kEntries));
    const QString key = p.state.CurrentRevKey;
    const QString section = kEntries[2].section; // 5 discovered of 40 checked
    QTableView* grid = nullptr;
    int typedColumn = 0, correctedColumn = 0, sectionColumn = 0;
    QString field, typed, corrected;
    QStringList said;
    PageButton to = CriteriaButton;
    // On the Fine page, 12 charged is over the 5 discovered, so the Charged cell itself is
    // corrected to 5.
    if (finePage) {
        TfFine* fine = toFinePage(p, kEntries);
        QVERIFY2(fine, qPrintable(p.said().join(QLatin1Char('\n'))));
        grid = fine->dbgFine;
        typedColumn = correctedColumn = TfFine::ColCharged;
        sectionColumn = TfFine::ColPrimary;
        field = QStringLiteral("DOCUMENTED");
        typed = QStringLiteral("12");
        corrected = QStringLiteral("5");
        // The correction first, then the demand for a memo about the count typed.
        said = QStringList{QStringLiteral("E:# Charged cannot be 0 or greater than # Discovered"),
                           QStringLiteral("W:You must explain the number charged in the Memo section.")};
        to = ListButton;
    } else {
        grid = qobject_cast<TfList*>(p.main->currentPage())->cxListGrid;
        typedColumn = TfList::colDiscovered;
        correctedColumn = TfList::colChecked;
        sectionColumn = TfList::colPrimary;
        field = QStringLiteral("VIOLCHKD");
        typed = QStringLiteral("50");
        corrected = QStringLiteral("50");
        said = QStringList{QStringLiteral("E:# Discovered cannot be 0 or greater than # Checked.")};
    }
    // The page in front before the click, which the first click must leave in place.
    QWidget* page = p.main->currentPage();
    int row = rowOf(grid, sectionColumn, section);
    QVERIFY(row >= 0);
    QVERIFY(moveGridTo(grid, row, typedColumn));
    // Away from the cell, so that the cell's editor does not have it.
    QVERIFY(moveGridTo(grid, row, sectionColumn));
    QVERIFY(moveGridTo(grid, row, typedColumn));
    for (const QChar c : typed)
        type(QString(c)); // the first key opens the cell's editor, the others go into it
    p.ui.clear();

    // The first click commits the open edit and shows the correction, and does not move on.
    QTest::mouseClick(p.main->pagePanel()->button(to), Qt::LeftButton);

    QStringList kinds;
    // Each message is joined as kind:text so that it can be compared with said.
    for (const auto& m : p.ui.messages)
        kinds << m.kind + QLatin1Char(':') + m.text;
    // If the check fails, the message lists what was said, the page in front and the stored value.
    QVERIFY2(kinds == said,
             qPrintable(kinds.join(QLatin1Char('|')) + QStringLiteral(" page ")
                        + (p.main->currentPage() ? p.main->currentPage()->objectName() : QString())
                        + QStringLiteral(" stored ") + p.storedViolation(key, section, field).toString()));
    QCOMPARE(p.main->currentPage(), page);
    // The row is found again by its section instead of being assumed to keep its place after the
    // save.
    row = rowOf(grid, sectionColumn, section);
    // The corrected cell, not the typed one, is current, and the grid has the focus.
    QCOMPARE(grid->currentIndex(), grid->model()->index(row, correctedColumn));
    QVERIFY(grid->hasFocus());
    // The grid's edit value and the stored field both hold the corrected count.
    QCOMPARE(grid->model()->index(row, correctedColumn).data(Qt::EditRole).toString(), corrected);
    QCOMPARE(p.storedViolation(key, section, field).toString(), corrected);

    // Seen: the second click goes on.
    p.ui.clear();
    // The correction has been shown, so a second click on the same button leaves the page, with no
    // error said.
    QTest::mouseClick(p.main->pagePanel()->button(to), Qt::LeftButton);
    QVERIFY(p.main->currentPage() != page);
    QVERIFY2(!p.errorSaid(), qPrintable(p.said().join(QLatin1Char('\n'))));
}

// F1 opens the Help topic of the page on screen, and the current page's button shows as chosen.
void TstGridPages::helpOfThePageInFront()
{
    Program p;
    QVERIFY(toListPage(p, kEntries.mid(0, 1)));
    // pagePanel()->current() is compared with the PageButton index of the page in front.
    QCOMPARE(p.main->pagePanel()->current(), int(ListButton));
    press(Qt::Key_F1);
    // The help window comes from the command windows; a null pointer means F1 opened nothing.
    TfHelp* help = p.commands->helpWindow();
    QVERIFY(help);
    QCOMPARE(help->browser()->source(), TfHelp::pageUrl(QStringLiteral("list.html")));
    help->close();
    // The main window is made active again so that the next shortcuts reach it and not the closed
    // help window.
    QApplication::setActiveWindow(p.main.get());
    QVERIFY(toCriteriaPage(p));
    QCOMPARE(p.main->pagePanel()->current(), int(CriteriaButton));
    QApplication::setActiveWindow(p.main.get());
    press(Qt::Key_F1);
    // The same TfHelp object, closed earlier, now shows the Criteria page's topic.
    QCOMPARE(help->browser()->source(), TfHelp::pageUrl(QStringLiteral("criteria.html")));
}

// What Help promises: after a calculation, Close leaves its arithmetic in Calculations.Txt.
void TstGridPages::calculationLogAfterClose()
{
    Program p;
    const QList<Entry> entries = kEntries.mid(0, 1);
    QVERIFY(toListPage(p, entries));
    const QString key = p.state.CurrentRevKey;
    QVERIFY2(toFinePage(p, entries), qPrintable(p.said().join(QLatin1Char('\n'))));
    // The stored ASSESSED value is formatted the way the log is expected to print it.
    const QString assessed = currencyText(p.storedAssessment(key, QStringLiteral("ASSESSED")).toDouble());
    // Ctrl+Alt+C closes the assessment, so no page is left in front afterwards.
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!p.main->currentPage());
    // The log is read from the program's ExeFolder.
    QFile log(QDir(p.state.ExeFolder).filePath(QStringLiteral("Calculations.Txt")));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QString text = QString::fromUtf8(log.readAll());
    // The log must name the assessment's key, the violation's section followed by " (", and the
    // assessed total.
    QVERIFY2(text.contains(QStringLiteral("Fine calculation of assessment ") + key), qPrintable(text));
    QVERIFY2(text.contains(entries[0].section + QStringLiteral(" (")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Total Penalty Proposed = ") + assessed), qPrintable(text));
}

int main(int argc, char** argv)
{
    TstGridPages tc;
    // runTests is used in place of QTEST_MAIN and runs the private slots of tc with the
    // command-line arguments.
    return runTests(tc, argc, argv);
}

#include "tst_gridpages.moc"
