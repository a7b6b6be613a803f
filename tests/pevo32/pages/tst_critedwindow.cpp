// The criteria editor window inside the real program: opened by its hidden command, edited with
// the keyboard, its totals following each saved cell, refused values reported and not saved.

#include "GridKeys.h"
#include "MainProgram.h"
#include "Screenshots.h"
#include "WindowParts.h"

#include "pages/CritEd.h"
#include "program/ProgramWiring.h"
#include "shell/DialogInteraction.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace pevo;
using namespace pevo::test;

namespace {

// Runs the command behind the hidden CriteriaEditor1 action and returns the editor found among the
// main window's children, or null if none was created.
TfCritEd* openEditor(Program& p)
{
    p.main->commands.CriteriaEditor();
    return p.main->findChild<TfCritEd*>();
}

// The editor is a window of its own: it must be the active one before keys reach its grid.
bool focusGrid(TfCritEd* editor, QTableView* grid)
{
    QApplication::setActiveWindow(editor);
    // If the editor is never activated this returns false, so the caller's QVERIFY fails instead
    // of typing into another window.
    if (!QTest::qWaitForWindowActive(editor))
        return false;
    grid->setFocus();
    // Succeeds only when the grid really holds the focus, so later key presses land in it.
    return QApplication::focusWidget() == grid;
}

// Finds the row whose column 1 (Score) holds the largest integer. Ties keep the earliest row, and
// an empty model gives 0.
int highestRow(QTableView* grid)
{
    int best = 0;
    for (int r = 1; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 1).data().toInt() > grid->model()->index(best, 1).data().toInt())
            best = r;
    return best;
}

// The History row with the highest score, before a new score was typed into it.
struct HistoryRow {
    // Both values are read from columns 1 and 0 before typing, so callers can compare them with
    // the model and the store afterwards.
    int score = 0;
    QString text;
};

// Types into the Score cell of the highest History row as a user does: F2, the text, Enter.
HistoryRow typeHighestHistoryScore(TfCritEd* editor, const QString& typed, bool* done)
{
    // grid(0) is the History grid, as the captions checked in hiddenCommandOpensOneEditor show.
    QTableView* history = editor->grid(0);
    const int row = highestRow(history);
    const HistoryRow before{history->model()->index(row, 1).data().toInt(),
                            history->model()->index(row, 0).data().toString()};
    *done = focusGrid(editor, history) && moveGridTo(history, row, 1);
    if (*done) {
        press(Qt::Key_F2); // the cell's editor opens with its value selected
        type(typed);
        press(Qt::Key_Return);
    }
    // The values from before typing are returned even when done is false.
    return before;
}

// Reads the saved score directly from the store. -999 marks a text with no row, so a comparison
// fails visibly instead of matching 0.
int storedHistoryScore(Program& p, const QString& text)
{
    QSqlQuery q = p.store.exec(QStringLiteral("select Score from HistoryLU where Text = ?"), {text});
    return q.next() ? q.value(0).toInt() : -999;
}

} // namespace

class TstCritEdWindow : public QObject {
    Q_OBJECT
private slots:
    void hiddenCommandOpensOneEditor();
    void typedScoreSavedAndTotalled();
    void typedInvalidScoreRefused_data();
    void typedInvalidScoreRefused();
    void startSwitch_data();
    void startSwitch();
    void messageOverTheEditor();
    void longTextReadWhole();
    void editedRowKeepsSelection();
    void extentLevelRenameAsked_data();
    void extentLevelRenameAsked();
};

void TstCritEdWindow::hiddenCommandOpensOneEditor()
{
    Program p;
    // The action exists but is not visible, which is what makes the command hidden.
    QVERIFY(!action(*p.main, "CriteriaEditor1")->isVisible());
    TfCritEd* editor = openEditor(p);
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    // Running the command a second time returns the same window and creates no second editor.
    QCOMPARE(openEditor(p), editor);
    QCOMPARE(int(p.main->findChildren<TfCritEd*>().size()), 1);
    QStringList captions;
    // The first-column captions of the eight grids fix each index: 0 is History and 7 is
    // Circumstances, with the other six in between.
    for (int i = 0; i < 8; ++i)
        captions << editor->grid(i)->model()->headerData(0, Qt::Horizontal).toString();
    QCOMPARE(captions,
             (QStringList{"History Text (Violator)", "Other Matters Text (Violator)", "Culpability Text (Violator)",
                          "HHG Compensation Text (Violation)", "HHG Harm to Shipper Text (Violation)",
                          "Gravity Text (Violation)", "Extent Text (Violation)", "Circumstances Text (Violation)"}));
    // The Violator maximum is filled in as soon as the editor opens, and it cannot be typed into.
    QVERIFY(!editor->totalBox(TotalKind::Violator, true)->text().isEmpty());
    QVERIFY(saveScreenshot(editor, QStringLiteral("criteria-editor.png")));
    QVERIFY(editor->totalBox(TotalKind::Violator, true)->isReadOnly());
}

void TstCritEdWindow::typedScoreSavedAndTotalled()
{
    Program p;
    TfCritEd* editor = openEditor(p);
    QLineEdit* max = editor->totalBox(TotalKind::Violator, true);
    QLineEdit* min = editor->totalBox(TotalKind::Violator, false);
    // The maximum is read as a number because it should move; the minimum is kept as text because
    // it should stay exactly as it was.
    const int maxBefore = max->text().toInt();
    const QString minBefore = min->text();
    const int highest = highestRow(editor->grid(0));
    const int score = editor->grid(0)->model()->index(highest, 1).data().toInt();
    bool done = false;
    const QString text = typeHighestHistoryScore(editor, QString::number(score + 5), &done).text;
    QVERIFY(done);

    // Raising the highest History score by 5 raises the Violator maximum by exactly 5, while the
    // minimum text stays unchanged.
    QCOMPARE(max->text().toInt(), maxBefore + 5);
    QCOMPARE(min->text(), minBefore);
    QCOMPARE(storedHistoryScore(p, text), score + 5);
    // The data module's own copy of the table shows it at once.
    QVERIFY(p.dm.tHistoryLU.locate(QStringLiteral("Text"), text));
    QCOMPARE(p.dm.tHistoryLU.integer(QStringLiteral("Score")), score + 5);
    // On failure the message lists everything the program said.
    QVERIFY2(!p.errorSaid(), qPrintable(p.said().join(QLatin1Char('\n'))));
}

void TstCritEdWindow::typedInvalidScoreRefused_data()
{
    QTest::addColumn<QString>("typed");
    // Each row is refused for a different reason: the value is not whole, not a number, or too
    // large.
    QTest::newRow("fraction") << "12.5";
    QTest::newRow("word") << "high";
    QTest::newRow("too large") << "99999";
}

void TstCritEdWindow::typedInvalidScoreRefused()
{
    QFETCH(QString, typed);
    Program p;
    TfCritEd* editor = openEditor(p);
    QTableView* history = editor->grid(0);
    const QString maxBefore = editor->totalBox(TotalKind::Violator, true)->text();
    const int row = highestRow(history);
    bool done = false;
    const auto [score, text] = typeHighestHistoryScore(editor, typed, &done);
    QVERIFY(done);
    // Down leaves the row, which is the point where a pending save would happen; the checks below
    // confirm that none did.
    press(Qt::Key_Down); // leaving the row saves nothing either

    // An error was shown, and it quotes the text that was typed.
    QVERIFY2(p.errorSaid(), qPrintable(p.said().join(QLatin1Char('\n'))));
    QVERIFY2(p.said().join(QLatin1Char('\n')).contains(typed), qPrintable(p.said().join(QLatin1Char('\n'))));
    // The grid, the store and the Violator maximum all keep their values from before.
    QCOMPARE(history->model()->index(row, 1).data().toInt(), score);
    QCOMPARE(storedHistoryScore(p, text), score);
    QCOMPARE(editor->totalBox(TotalKind::Violator, true)->text(), maxBefore);
}

void TstCritEdWindow::startSwitch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("opens");
    // The switch matches in any letter case and alongside other arguments, but only as the whole
    // word; --criteria on its own does not open the editor.
    QTest::newRow("switch") << QStringList{"--criteria-editor"} << true;
    QTest::newRow("any case") << QStringList{"--Criteria-Editor"} << true;
    QTest::newRow("with stop") << QStringList{"/STOP", "--criteria-editor"} << true;
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("other") << QStringList{"--criteria"} << false;
}

void TstCritEdWindow::startSwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, opens);
    QCOMPARE(hasCriteriaEditorSwitch(arguments), opens);
}

// A refusal comes up over the editor, the window being worked in, not over the main window.
void TstCritEdWindow::messageOverTheEditor()
{
    Program p;
    // A real DialogInteraction, so an actual message box appears. Parenting it to the main window
    // makes it deleted along with p.main.
    DialogInteraction real;
    real.setParent(p.main.get());
    TfCritEd* editor = openEditor(p);
    QVERIFY(focusGrid(editor, editor->grid(0)));
    QWidget* over = nullptr;
    // The timer is queued before the message, so it fires inside the modal box's event loop. It
    // records the box's parent and accepts the box, which lets ShowMessageKind return.
    QTimer::singleShot(0, [&over] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            over = box->parentWidget();
            box->accept();
        }
    });
    real.ShowMessageKind(QStringLiteral("'high' is not a valid Score."), MessageKind::Error);
    QCOMPARE(over, editor);
}

void TstCritEdWindow::longTextReadWhole()
{
    Program p;
    TfCritEd* editor = openEditor(p);
    // Every row of all eight grids carries its full text as its tooltip, so text cut off by the
    // column width can still be read.
    for (int g = 0; g < 8; ++g) {
        QAbstractItemModel* m = editor->grid(g)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            QCOMPARE(m->index(r, 0).data(Qt::ToolTipRole).toString(), m->index(r, 0).data().toString());
    }
}

// A new score moves the row to its place in score order; the selection goes with it.
void TstCritEdWindow::editedRowKeepsSelection()
{
    Program p;
    TfCritEd* editor = openEditor(p);
    QTableView* history = editor->grid(0);
    // top is the highest score in the grid. The lowest row is given top + 7, which forces it to
    // move in the score order.
    const int top = history->model()->index(highestRow(history), 1).data().toInt();
    int lowest = 0;
    for (int r = 1; r < history->model()->rowCount(); ++r)
        if (history->model()->index(r, 1).data().toInt() < history->model()->index(lowest, 1).data().toInt())
            lowest = r;
    const QString text = history->model()->index(lowest, 0).data().toString();
    QVERIFY(focusGrid(editor, history));
    QVERIFY(moveGridTo(history, lowest, 1));
    press(Qt::Key_F2);
    type(QString::number(top + 7));
    press(Qt::Key_Return);
    // Lets the model's re-sorting and the selection update finish before the current index is
    // read.
    QCoreApplication::processEvents();
    QCOMPARE(storedHistoryScore(p, text), top + 7);
    const QModelIndex at = history->currentIndex();
    // The row moved, and the current index followed its text to the new position.
    QVERIFY(at.row() != lowest);
    QCOMPARE(history->model()->index(at.row(), 0).data().toString(), text);
    // Either the whole row or the current cell counts as selected, depending on the grid's
    // selection behaviour.
    QVERIFY(history->selectionModel()->isRowSelected(at.row(), {}) || history->selectionModel()->isSelected(at));
}

void TstCritEdWindow::extentLevelRenameAsked_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("renamed anyway") << true;
    QTest::newRow("kept") << false;
}

// The calculation finds the Extent levels by their texts: renaming one is asked first.
void TstCritEdWindow::extentLevelRenameAsked()
{
    QFETCH(bool, yes);
    Program p;
    TfCritEd* editor = openEditor(p);
    QTableView* extent = editor->grid(6);
    // If several rows read High, the last one is used; if none does, the QVERIFY below fails.
    int row = -1;
    for (int r = 0; r < extent->model()->rowCount(); ++r)
        if (extent->model()->index(r, 0).data().toString() == QLatin1String("High"))
            row = r;
    QVERIFY(row >= 0);
    QVERIFY(focusGrid(editor, extent));
    QVERIFY(moveGridTo(extent, row, 0));
    // Clears earlier messages and scripts one answer for the confirmation question the rename must
    // raise.
    p.ui.clear();
    p.ui.answers = {yes};
    press(Qt::Key_F2);
    // End moves past the selected text, so " extent" is appended and the cell becomes "High
    // extent".
    press(Qt::Key_End);
    type(QStringLiteral(" extent"));
    press(Qt::Key_Return);
    // Exactly one warning question was asked, and its text quotes the old name.
    QCOMPARE(p.ui.messages.size(), 1);
    QCOMPARE(p.ui.messages.first().kind, QStringLiteral("ask:W"));
    QVERIFY2(p.ui.messages.first().text.contains(QLatin1String("\"High\"")), qPrintable(p.ui.messages.first().text));
    QSqlQuery q =
        p.store.exec(QStringLiteral("select count(*) from ExtentLU where Text = ?"), {QStringLiteral("High extent")});
    QVERIFY(q.next());
    // The new text reaches the store only when the answer was yes.
    QCOMPARE(q.value(0).toInt(), yes ? 1 : 0);
}

int main(int argc, char** argv)
{
    TstCritEdWindow tc;
    return runTests(tc, argc, argv);
}

#include "tst_critedwindow.moc"
