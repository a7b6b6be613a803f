/*
 * Qt Test cases for the TfBra window, which copies chosen subjects from the live tables into a
 * destination folder and, in Archive mode, also deletes them from the live tables. Each test
 * builds a Window: it seeds a BackupHome with subjects K1 to K3, opens a TableStore over its data
 * folder and builds TfBra with a RecordingInteraction that records every message and supplies
 * scripted answers. It then sets the mode, routes the window's clock through a TestClock and calls
 * FormShow. Tests then drive the grid, shortcuts, navigator and buttons, and check the files
 * written, the rows left and the messages recorded.
 */
#include "BackupFixture.h"
#include "RecordingInteraction.h"
#include "Screenshots.h"

#include "backup/SafetyCopy.h"
#include "backupwindows/Bra.h"
#include "backupwindows/GetPath2.h"
#include "ini/IniFile.h"
#include "tables/TableStore.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace pevo;
using namespace pevo::test;

namespace {

// The window over the fixture's data folder with three subjects, as the main window opens it.
struct Window {
    // Passing subjects as false leaves the subject table empty, which is how emptyTableDisablesRun
    // gets a window with nothing to list.
    explicit Window(const QString& mode = QStringLiteral("BackUp"), bool subjects = true)
    {
        if (subjects)
            for (const char* k : {"K1", "K2", "K3"})
                b.addSubject(k);
        store = std::make_unique<TableStore>(b.home.dataFolder());
        w = std::make_unique<TfBra>(*store, ui, b.home.home());
        w->setMode(mode);
        // now calls through this to the clock rather than holding a copy, so the TestClock member
        // is the one used. Tests may replace now later, as cancelBetweenSubjects does.
        w->now = [this] { return clock(); };
        w->FormShow();
    }
    void select(const QList<int>& rows)
    {
        // The old selection is cleared first, so the given rows become the whole selection.
        w->dbgBra->clearSelection();
        for (int r : rows)
            w->dbgBra->selectionModel()->select(w->dbgBra->model()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QList<int> selected() const
    {
        QList<int> rows;
        for (const QModelIndex& i : w->dbgBra->selectionModel()->selectedRows())
            rows << i.row();
        // Sorting makes comparisons independent of the order in which rows were selected.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Members are destroyed in reverse order, so w goes first, then store, then the BackupHome
    // they both point into.
    BackupHome b;
    TestClock clock;
    RecordingInteraction ui;
    std::unique_ptr<TableStore> store;
    std::unique_ptr<TfBra> w;
};

} // namespace

class TestBra : public QObject {
    Q_OBJECT
private slots:
    void formShow_data();
    void formShow();
    void emptyTableDisablesRun();
    void selectAllFromSettings();
    void selectMenu();
    void incrementalSearch();
    void datesAndNavigator();
    void backupRun();
    void archiveAnsweredNo();
    void nothingSelected_data();
    void nothingSelected();
    void archiveRun();
    void cancelBetweenSubjects();
    void changePath_data();
    void changePath();
};

// Each row gives a mode with its expected caption, the destination subfolder under the home, and
// the Run button tooltip.
void TestBra::formShow_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("runHint");
    QTest::newRow("backup") << "BackUp"
                            << "BackUp"
                            << "Backup"
                            << "Begin backup of selected subject(s).";
    QTest::newRow("archive") << "Archive"
                             << "Archive"
                             << "Archive"
                             << "Begin archive of selected subject(s)";
}

void TestBra::formShow()
{
    QFETCH(QString, mode);
    QFETCH(QString, caption);
    QFETCH(QString, folder);
    QFETCH(QString, runHint);
    Window t(mode);
    QCOMPARE(t.w->windowTitle(), caption);
    QCOMPARE(t.w->bbBRABu->toolTip(), runHint);
    QCOMPARE(t.w->destination(), QDir(t.b.home.home()).filePath(folder));
    QCOMPARE(t.w->ePath->text(), QDir::toNativeSeparators(t.w->destination()));
    // Both the Backup and Archive folders must exist after opening, whichever mode was chosen.
    QVERIFY(QFileInfo(QDir(t.b.home.home()).filePath("Backup")).isDir());
    QVERIFY(QFileInfo(QDir(t.b.home.home()).filePath("Archive")).isDir());
    QVERIFY(t.w->safetyCopy());
    // The safety copy is checked by byte comparison: PevoViol.DB under origDataFolder must equal
    // the live file.
    QCOMPARE(readFile(QDir(origDataFolder(t.b.home.home(), t.b.home.dataFolder())).filePath("PevoViol.DB")),
             readFile(t.b.live("PevoViol.DB")));
    QCOMPARE(t.w->dbgBra->model()->rowCount(), 3);
    QVERIFY(t.w->bbBRABu->isEnabled());
    QVERIFY(t.w->bbChangePath->isEnabled());
    // By default, opening selects no rows. Compare selectAllFromSettings.
    QVERIFY(t.selected().isEmpty());
    QVERIFY(t.ui.messages.isEmpty());
}

// With no subjects, Run and Change Path are disabled and only Close stays usable.
void TestBra::emptyTableDisablesRun()
{
    Window t("BackUp", false);
    QVERIFY(!t.w->bbBRABu->isEnabled());
    QVERIFY(!t.w->bbChangePath->isEnabled());
    QVERIFY(t.w->bbClose->isEnabled());
}

// The window is built by hand instead of through Window because the GRID/SELECTALL setting must be
// written before construction and FormShow. With "yes", both seeded keys come back as selected.
void TestBra::selectAllFromSettings()
{
    BackupHome b;
    b.addSubject("K1");
    b.addSubject("K2");
    writeIniValue(braIniPath(b.home.home()), "GRID", "SELECTALL", "yes");
    TableStore store(b.home.dataFolder());
    RecordingInteraction ui;
    TfBra w(store, ui, b.home.home());
    w.FormShow();
    QCOMPARE(w.selectedKeys(), (QStringList{"K1", "K2"}));
}

void TestBra::selectMenu()
{
    Window t;
    // The window is shown and exposed first so that the Ctrl shortcuts reach the grid.
    t.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.w.get()));
    t.w->dbgBra->setFocus();
    QTest::keyClick(t.w->dbgBra, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(t.selected(), (QList<int>{0, 1, 2}));
    QTest::keyClick(t.w->dbgBra, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(t.selected().isEmpty());
    t.select({1});
    // Inverting the selection of {1} among three rows gives {0, 2}.
    QTest::keyClick(t.w->dbgBra, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(t.selected(), (QList<int>{0, 2}));
    QCOMPARE(t.w->SelectAll1->toolTip(), QStringLiteral("Choose all items"));
    QCOMPARE(t.w->DeselectAll1->toolTip(), QStringLiteral("Clear selection(s)"));
    QCOMPARE(t.w->InvertSelection1->toolTip(), QStringLiteral("Reverse selection(s)"));
}

void TestBra::incrementalSearch()
{
    Window t;
    t.select({0});
    // Typing moves the current row to K3 (row 2) but leaves the selection at row 0. After
    // Backspace and "2", the current row moves to K2 (row 1).
    QTest::keyClicks(t.w->dbgBra, "name k3");
    QCOMPARE(t.w->dbgBra->currentIndex().row(), 2);
    QCOMPARE(t.selected(), QList<int>{0});
    QTest::keyClick(t.w->dbgBra, Qt::Key_Backspace);
    QTest::keyClicks(t.w->dbgBra, "2");
    QCOMPARE(t.w->dbgBra->currentIndex().row(), 1);
}

void TestBra::datesAndNavigator()
{
    Window t;
    // Pevo.DB is edited behind the window's back, so the next FormShow must reread it. The ISO
    // date then shows as 03/15/2024 in column 1.
    execOnFile(t.b.live("Pevo.DB"), QStringLiteral("UPDATE Pevo SET REVDATE = '2024-03-15' WHERE REVKEY = 'K2'"));
    t.w->FormShow(); // reads the subjects afresh
    QCOMPARE(t.w->dbgBra->model()->index(1, 1).data().toString(), QStringLiteral("03/15/2024"));
    t.select({0});
    const auto go = [&t](const char* name) {
        auto* b = t.w->findChild<QToolButton*>(QLatin1String(name));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    };
    // Trace: Last gives row 2, Prior gives 1, Next twice stops at 2, First gives 0. The selection
    // stays at row 0 throughout.
    go("nvLast");
    QCOMPARE(t.w->dbgBra->currentIndex().row(), 2);
    go("nvPrior");
    QCOMPARE(t.w->dbgBra->currentIndex().row(), 1);
    go("nvNext");
    go("nvNext"); // stays on the last row
    QCOMPARE(t.w->dbgBra->currentIndex().row(), 2);
    go("nvFirst");
    QCOMPARE(t.w->dbgBra->currentIndex().row(), 0);
    QCOMPARE(t.selected(), QList<int>{0}); // moving does not choose
}

void TestBra::backupRun()
{
    Window t;
    // Rows 0 and 2 are K1 and K3. The set must gain exactly those two keys, K2 must stay out, and
    // the message must count 2.
    t.select({0, 2});
    QTest::mouseClick(t.w->bbBRABu, Qt::LeftButton);
    QCOMPARE(BackupHome::rows(t.b.inSet("Pevo.DB")), 0); // the default folder, not the test's set
    const QString set = t.w->destination();
    QCOMPARE(BackupHome::rows(QDir(set).filePath("Pevo.DB"), "K1"), 1);
    QCOMPARE(BackupHome::rows(QDir(set).filePath("Pevo.DB"), "K3"), 1);
    QCOMPARE(BackupHome::rows(QDir(set).filePath("Pevo.DB"), "K2"), 0);
    // A BackUp.PEVO file is written into the destination beside the tables.
    QVERIFY(QFile::exists(QDir(set).filePath("BackUp.PEVO")));
    QCOMPARE(t.ui.kindsAndTexts(),
             QStringList{"Q:Backup completed.\n\r2 subject(s) backed up to " + QDir::toNativeSeparators(set) + "."});
    // The progress bar ends full.
    QCOMPARE(t.w->pbBra->value(), t.w->pbBra->maximum());
    t.w->show();
    QVERIFY(saveScreenshot(t.w.get(), QStringLiteral("backup.png")));
    // After the run, the buttons are enabled again and the selection is cleared. Backup removes
    // nothing, so all 3 rows remain.
    QVERIFY(t.w->bbBRABu->isEnabled());
    QVERIFY(t.w->bbChangePath->isEnabled());
    QVERIFY(t.w->bbClose->isEnabled());
    QVERIFY(t.selected().isEmpty());
    QCOMPARE(t.w->dbgBra->model()->rowCount(), 3);
}

void TestBra::archiveAnsweredNo()
{
    Window t("Archive");
    t.select({0});
    // The single scripted "no" answers the ask:C confirmation. Afterwards the live table still has
    // 3 rows and no Pevo.DB was written to the destination.
    t.ui.answers = {false};
    QTest::mouseClick(t.w->bbBRABu, Qt::LeftButton);
    QCOMPARE(t.ui.messages.size(), 1);
    QCOMPARE(t.ui.messages[0].kind, QStringLiteral("ask:C"));
    QCOMPARE(t.ui.messages[0].text,
             QStringLiteral("Subject and any associated violations will be saved to the\n\r"
                            "selected location and then deleted from this application.  "
                            "Continue?"));
    QCOMPARE(BackupHome::rows(t.b.live("Pevo.DB")), 3);
    QVERIFY(!QFile::exists(QDir(t.w->destination()).filePath("Pevo.DB")));
    QVERIFY(t.w->bbBRABu->isEnabled());
    QVERIFY(t.w->bbClose->isEnabled());
}

// The verb is spliced into the information message that appears when Run is clicked with no
// selection.
void TestBra::nothingSelected_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("verb");
    QTest::newRow("backup") << "BackUp"
                            << "back up";
    QTest::newRow("archive") << "Archive"
                             << "archive";
}

void TestBra::nothingSelected()
{
    QFETCH(QString, mode);
    QFETCH(QString, verb);
    Window t(mode);
    QVERIFY(t.selected().isEmpty());
    QTest::mouseClick(t.w->bbBRABu, Qt::LeftButton);
    QCOMPARE(t.ui.kindsAndTexts(),
             QStringList{"I:No subject is selected. Select the subjects to " + verb + " in the list first."});
    // Nothing is removed, and Run stays enabled for another try.
    QCOMPARE(BackupHome::rows(t.b.live("Pevo.DB")), 3);
    QVERIFY(t.w->bbBRABu->isEnabled());
}

void TestBra::archiveRun()
{
    Window t("Archive");
    t.select({1});
    // A double click starts the run just as the Run button does. With no scripted answer, the
    // confirmation lets the archive proceed.
    emit t.w->dbgBra->doubleClicked(t.w->dbgBra->model()->index(1, 0));
    QCOMPARE(t.ui.texts(),
             (QStringList{"Subject and any associated violations will be saved to the\n\r"
                          "selected location and then deleted from this application.  Continue?",
                          "Archive completed.\n\r1 subject(s) archived to "
                              + QDir::toNativeSeparators(t.w->destination()) + "."}));
    // Archiving K2 removes it from both live tables and moves its 3 violation rows to the
    // destination. The grid drops to 2 rows.
    QCOMPARE(BackupHome::rows(t.b.live("Pevo.DB"), "K2"), 0);
    QCOMPARE(BackupHome::rows(t.b.live("PevoViol.DB"), "K2"), 0);
    QCOMPARE(BackupHome::rows(QDir(t.w->destination()).filePath("PevoViol.DB"), "K2"), 3);
    QCOMPARE(t.w->dbgBra->model()->rowCount(), 2);
}

void TestBra::cancelBetweenSubjects()
{
    Window t;
    t.select({0, 1, 2});
    // now is read during the run, so replacing it gives a hook into the middle of the copy loop.
    // The expected result is 1 of 3 subjects done, one row in the set, and Cancel disabled
    // afterwards.
    t.w->now = [&t] {
        QTest::mouseClick(t.w->bbCancel, Qt::LeftButton); // pressed while the first subject is copied
        return t.clock();
    };
    QTest::mouseClick(t.w->bbBRABu, Qt::LeftButton);
    QCOMPARE(t.ui.kindsAndTexts(), QStringList{"Q:Backup stopped after 1 of 3 subject(s)."});
    QCOMPARE(BackupHome::rows(QDir(t.w->destination()).filePath("Pevo.DB")), 1);
    QVERIFY(!t.w->bbCancel->isEnabled());
}

// Runs the folder change once accepted and once rejected.
void TestBra::changePath_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
}

void TestBra::changePath()
{
    QFETCH(bool, ok);
    Window t;
    const QString chosen = t.b.set();
    QString caption;
    // pickerExec stands in for running the dialog modally. The static_cast relies on the dialog
    // being a TfGetPath2.
    t.w->pickerExec = [&](QDialog& d) {
        auto& picker = static_cast<TfGetPath2&>(d);
        caption = picker.windowTitle();
        picker.selectFolder(chosen);
        return ok ? QDialog::Accepted : QDialog::Rejected;
    };
    const QString before = t.w->destination();
    QTest::mouseClick(t.w->bbChangePath, Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("Select Folder for Backup files"));
    // An accepted pick moves the destination to the chosen set. A rejected one keeps the old
    // destination. In both cases the saved backupDir matches what is shown.
    const QString expected = ok ? chosen : before;
    QCOMPARE(t.w->destination(), expected);
    QCOMPARE(t.w->ePath->text(), QDir::toNativeSeparators(expected));
    QCOMPARE(readBraConfig(t.b.home.home()).backupDir, expected);
    QVERIFY(t.w->bbChangePath->isEnabled());
}

// QTEST_MAIN supplies main and runs each private slot in turn. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestBra)
#include "tst_bra.moc"
