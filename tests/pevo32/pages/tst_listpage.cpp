/*
 * Qt Test cases for the violation list page TfList, driven through the keyboard much as a user
 * would drive it. Each case builds a ListFixture, stores any violations it needs, and only then
 * opens the "F" data so those rows are in the dataset. It then builds TfList over the fixture's
 * data module, checks the grid and catalogue models, and sends keys to whatever widget has the
 * focus. Results are read back from the fixture: its stored violation rows, the message texts its
 * ui recorded, and the sections it still offers.
 */
#include "ListFixture.h"
#include "ModelTesters.h"
#include "Screenshots.h"
#include "pages/List.h"
#include "tables/DatasetModel.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace pevo;
using test::ListFixture;

class TstListPage : public QObject {
    Q_OBJECT
private slots:
    void layoutAndHints();
    void addFromKeyboard_data();
    void addFromKeyboard();
    void countsAndDeleteFromKeyboard();
    void descriptionMemo();
    void primaryListKeysAndHint_data();
    void primaryListKeysAndHint();
    void screenshot();

private:
    // Returns the combo box installed as the index widget of the grid's current cell; qobject_cast
    // yields null when that cell has no widget or a widget of another type.
    static QComboBox* primaryEditor(TfList& page)
    {
        return qobject_cast<QComboBox*>(page.cxListGrid->indexWidget(page.cxListGrid->currentIndex()));
    }
    // Returns the raw index widget of the current cell, so a test can check which kind of editor
    // typing opened.
    static QWidget* editor(TfList& page) { return page.cxListGrid->indexWidget(page.cxListGrid->currentIndex()); }
    // The grid's model and the catalogue the section editor offers.
    static void testModels(TfList& page)
    {
        test::testModel(page.gridModel());
        test::testModel(page.catalogueModel());
    }
    // Keys go where the user's keys would: to the widget that has the focus.
    static void show(TfList& page)
    {
        // Activating the window lets QApplication::focusWidget() return a widget inside the page;
        // a failing QVERIFY here returns only from this helper, not from the calling test.
        page.resize(877, 671);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(page.isActiveWindow());
    }
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Processing events after each key lets queued work, such as an opened editor, settle
        // before the test inspects the grid.
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        QCoreApplication::processEvents();
    }
};

void TstListPage::layoutAndHints()
{
    ListFixture fx;
    // Storing the violation before open() puts it in the dataset that TfList then shows.
    fx.storeViolation(QStringLiteral("392.2"), QStringLiteral("392.2"));
    fx.open(QStringLiteral("F"));
    TfList page(fx.dm);
    testModels(page);
    page.resize(877, 671);
    page.show();
    QCOMPARE(page.windowTitle(), QStringLiteral("Violation List"));
    QCOMPARE(page.cxListGrid->toolTip(), QStringLiteral("Click '+' to begin new entry "));
    QCOMPARE(page.btnAdd->toolTip(), QStringLiteral("Add a violation"));
    QCOMPARE(page.btnDelete->toolTip(), QStringLiteral("Delete violation"));
    QCOMPARE(page.btnSave->toolTip(), QStringLiteral("Save violation"));
    QStringList titles;
    for (int c = 0; c < page.gridModel()->columnCount(); ++c)
        titles << page.gridModel()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles,
             (QStringList{QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Discovered"),
                          QStringLiteral("Checked"), QStringLiteral("Date Range"), QStringLiteral("VKEY")}));
    // Date Range and VKEY stay in the model's header list but are hidden in the grid; Checked
    // stays visible.
    QVERIFY(page.cxListGrid->isColumnHidden(TfList::colDateRange));
    QVERIFY(page.cxListGrid->isColumnHidden(TfList::colVkey));
    QVERIFY(!page.cxListGrid->isColumnHidden(TfList::colChecked));
    // The test expects the fixture's shared state to hold the list page once the page exists.
    QVERIFY(fx.state.pages.list);
    // The Primary list shows the catalogue's sections with their descriptions and keys.
    QStringList listTitles;
    for (int c = 0; c < page.catalogueModel()->columnCount(); ++c)
        listTitles << page.catalogueModel()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(listTitles,
             (QStringList{QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Short Description"),
                          QStringLiteral("VKEY")}));
    // The grid's current row is expected to follow the dataset's record number, and the memo shows
    // that record's DESCRIPTN.
    QCOMPARE(page.cxListGrid->currentIndex().row(), fx.dm.tPevoViol.recNo());
    QCOMPARE(page.dbMemo->toPlainText(), fx.dm.tPevoViol.str(QStringLiteral("DESCRIPTN")));
}

void TstListPage::addFromKeyboard_data()
{
    // Each row gives the text typed into the Primary editor, the [primary, secondary] pairs
    // expected in the store afterwards, and the message texts expected from the ui.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<QStringList>>("stored");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("an offered section") << "392.2"
                                        << QList<QStringList>{{QStringLiteral("392.2"), QStringLiteral("392.2")}}
                                        << QStringList();
    QTest::newRow("completed from the offer")
        << "392.16" << QList<QStringList>{{QStringLiteral("392.16"), QStringLiteral("392.16")}} << QStringList();
    // A number that is not in the catalogue is refused with one message and stores no filled row.
    QTest::newRow("unknown part") << "12345" << QList<QStringList>{}
                                  << QStringList{QStringLiteral("Invalid part number")};
}

void TstListPage::addFromKeyboard()
{
    QFETCH(QString, typed);
    QFETCH(QList<QStringList>, stored);
    QFETCH(QStringList, messages);
    ListFixture fx;
    fx.open(QStringLiteral("F"));
    TfList page(fx.dm);
    testModels(page);
    show(page);
    // Clearing the ui drops any messages raised while opening, so only those raised by the entry
    // are compared.
    fx.ui.clear();

    // Insert begins a new entry and opens an editable combo on the Primary cell; Tab then commits
    // the typed text.
    press(Qt::Key_Insert);
    QComboBox* combo = primaryEditor(page);
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    type(typed);
    press(Qt::Key_Tab);

    QCOMPARE(fx.ui.texts(), messages);
    QList<QStringList> rows = fx.storedViolations();
    rows.removeAll(QStringList{QString(), QString()}); // a refused entry leaves the added row blank
    QCOMPARE(rows, stored);
    if (!stored.isEmpty()) {
        // The cursor moved on to the Secondary cell of the violation just chosen.
        QCOMPARE(page.cxListGrid->currentIndex().column(), int(TfList::colSecondary));
        QCOMPARE(page.gridModel()->index(page.cxListGrid->currentIndex().row(), TfList::colPrimary).data().toString(),
                 stored.first().at(1));
        // A chosen section must leave the fixture's offer, so the same section cannot be picked
        // twice; the memo must then show some description.
        QVERIFY(!fx.offered().contains(stored.first().at(0)));
        QVERIFY(!page.dbMemo->toPlainText().isEmpty());
    }
}

void TstListPage::countsAndDeleteFromKeyboard()
{
    ListFixture fx;
    fx.open(QStringLiteral("F"));
    TfList page(fx.dm);
    testModels(page);
    show(page);
    QTableView* grid = page.cxListGrid;

    press(Qt::Key_Insert);
    type(QStringLiteral("392.3"));
    press(Qt::Key_Tab);
    QCOMPARE(grid->currentIndex().column(), int(TfList::colSecondary));
    // Secondary -> Discovered, type, Tab to Checked, type, Enter, Ctrl+Enter saves.
    press(Qt::Key_Tab);
    QCOMPARE(grid->currentIndex().column(), int(TfList::colDiscovered));
    type(QStringLiteral("3"));
    // Typing into the Discovered cell is expected to open a QLineEdit editor there.
    QVERIFY(qobject_cast<QLineEdit*>(editor(page)));
    press(Qt::Key_Tab);
    QCOMPARE(grid->currentIndex().column(), int(TfList::colChecked));
    type(QStringLiteral("12"));
    // Return commits the Checked value, and Ctrl+Return saves the row; the store must then hold 3
    // in VIOLDSCV and 12 in VIOLCHKD, with no messages raised.
    press(Qt::Key_Return);
    press(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(fx.stored(QStringLiteral("392.3"), QStringLiteral("VIOLDSCV")).toInt(), 3);
    QCOMPARE(fx.stored(QStringLiteral("392.3"), QStringLiteral("VIOLCHKD")).toInt(), 12);
    QCOMPARE(fx.ui.texts(), QStringList());

    // Ctrl+Delete asks, then deletes; the section is offered again.
    fx.ui.answers = {true};
    // The queued answer true replies yes to the confirmation; afterwards the store has no
    // violations and 392.3 is offered again.
    press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(fx.ui.texts(), QStringList{QStringLiteral("Delete the violation of 392.3?")});
    QCOMPARE(fx.storedViolations(), QList<QStringList>());
    QVERIFY(fx.offered().contains(QStringLiteral("392.3")));
}

void TstListPage::descriptionMemo()
{
    ListFixture fx;
    fx.storeViolation(QStringLiteral("392.2"), QStringLiteral("392.2"));
    fx.open(QStringLiteral("F"));
    TfList page(fx.dm);
    testModels(page);
    page.show();
    // A violation without a description may be given one; leaving the memo saves it.
    QVERIFY(!page.dbMemo->isReadOnly());
    page.dbMemo->setFocus();
    // The page is shown but not activated, so focus-in and focus-out are sent directly to let the
    // memo's focus handling run.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(page.dbMemo, &in);
    page.dbMemo->setPlainText(QStringLiteral("Driver ran a red light."));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(page.dbMemo, &out);
    // Leaving the memo makes it read-only again and writes its text to DESCRIPTN of the stored
    // violation.
    QVERIFY(page.dbMemo->isReadOnly());
    QCOMPARE(fx.stored(QStringLiteral("392.2"), QStringLiteral("DESCRIPTN")).toString(),
             QStringLiteral("Driver ran a red light."));
}

void TstListPage::primaryListKeysAndHint_data()
{
    // Key and modifiers are kept as int and cast back to Qt::Key and Qt::KeyboardModifiers before
    // the press.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
}

// While an entry is in progress the grid's hint says how to finish it, not how to begin one; F4
// and Alt+Down open the Primary list without taking the text typed; the key column shows whole.
void TstListPage::primaryListKeysAndHint()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ListFixture fx;
    fx.open(QStringLiteral("F"));
    TfList page(fx.dm);
    show(page);
    // Before an entry begins, the status tip is the begin hint; once Insert opens the editor, both
    // the status tip and the tool tip must differ from it.
    const QString begin = QStringLiteral("Click '+' to begin new entry ");
    QCOMPARE(page.cxListGrid->statusTip(), begin);
    press(Qt::Key_Insert);
    QComboBox* combo = primaryEditor(page);
    QVERIFY(combo);
    QVERIFY(page.cxListGrid->statusTip() != begin);
    QVERIFY(page.cxListGrid->toolTip() != begin);
    type(QStringLiteral("39"));
    press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The key must open the popup on the same combo, and the typed "39" must survive at the start
    // of its text.
    QCOMPARE(primaryEditor(page), combo);
    QVERIFY(combo->view()->isVisible());
    QVERIFY(combo->lineEdit()->text().startsWith(QLatin1String("39")));
    // The popup is a QTableView; column 3 is the VKEY column of the catalogue's four, and it must
    // be wider than every key text and than its header.
    auto* list = qobject_cast<QTableView*>(combo->view());
    QVERIFY(list);
    const QFontMetrics fm = list->fontMetrics();
    for (int r = 0; r < combo->model()->rowCount(); ++r)
        QVERIFY(list->columnWidth(3) > fm.horizontalAdvance(combo->model()->index(r, 3).data().toString()));
    QVERIFY(list->columnWidth(3) > list->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("VKEY")));
    // Once the popup is hidden, the store holds just the blank row Insert added.
    combo->hidePopup();
    QCOMPARE(fx.storedViolations().size(), 1); // the new row, nothing chosen yet
    QCOMPARE(fx.storedViolations().first(), (QStringList{QString(), QString()}));
}

void TstListPage::screenshot()
{
    // Two stored violations fill the grid; the screenshots capture the page while "39" is being
    // typed, then the popup's own top-level window.
    ListFixture fx;
    fx.storeViolation(QStringLiteral("392.2"), QStringLiteral("392.2"));
    fx.storeViolation(QStringLiteral("395.8(a)"), QStringLiteral("395.8(a)"));
    fx.open(QStringLiteral("F"));
    TfList page(fx.dm);
    testModels(page);
    show(page);
    press(Qt::Key_Insert);
    QComboBox* combo = primaryEditor(page);
    QVERIFY(combo);
    type(QStringLiteral("39"));
    QVERIFY(test::saveScreenshot(&page, QStringLiteral("list-typing.png")));
    combo->showPopup();
    QVERIFY(test::saveScreenshot(combo->view()->window(), QStringLiteral("list-typing-offer.png")));
}

// QTEST_MAIN supplies main() for TstListPage; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_MAIN(TstListPage)
#include "tst_listpage.moc"
