/*
 * Qt Test cases for TfRestore, the window that lists subject copies in a backup or archive folder
 * and restores chosen ones into the live tables. open() builds a RestoreFixture, either with two
 * default backups or arranged by the test, then builds the window over the fixture's store and
 * interaction and stubs pickFolder. It then shows the window and activates it. cleanup resets the
 * window and the fixture after every test. Tests check the grid contents and order, the panel
 * shown when nothing is listed, restore progress and messages, selection keys, search, folder
 * switching, zip unpacking and its cancel, refusal of the live folder, and navigator delete.
 */
#include "RestoreFixture.h"
#include "Screenshots.h"
#include "TestHome.h"
#include "WindowParts.h"
#include "ZipFiles.h"
#include "backup/SafetyCopy.h"
#include "backupwindows/Restore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace pevo;
using namespace pevo::test;

namespace {

// Collects column 0 of each row in model order, so the listed order itself is part of what is
// compared.
QStringList names(QTableView* grid)
{
    QStringList n;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        n << grid->model()->index(row, 0).data().toString();
    return n;
}

int selectedCount(QTableView* grid) { return int(grid->selectionModel()->selectedRows().size()); }

// The set in `setFolder` packed into `zip`, with `extra` entries after its tables.
void zipTheSet(const QString& setFolder, const QString& zip, const QList<ZipEntry>& extra = {})
{
    QList<ZipEntry> entries;
    for (const QString& t : setTables()) {
        QFile in(QDir(setFolder).filePath(t));
        // A failed QVERIFY here returns only from this helper, before writeZip, so no zip is
        // written.
        QVERIFY(in.open(QIODevice::ReadOnly));
        entries.append({t, in.readAll()});
    }
    writeZip(zip, entries + extra);
}

} // namespace

class TstRestoreWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function. The window is reset before the fixture whose store and ui it
    // was built over.
    void cleanup();
    void listsTheBackupFolderOnOpening();
    void archiveOnlySetIsListedAtOnce();
    void nothingToListShowsThePanel();
    void emptyIndexListListsUnorderedWithDelete();
    void restoresTheSelectionWithProgress();
    void selectMenuKeys();
    void incrementalSearchOnName();
    void choiceSwitchesFolder();
    void folderHoldingOnlyTheZipIsUnpackedAndListed();
    void cancelledUnpackingLeavesTheFolderAsItWas();
    void liveDataFolderIsRefused();
    void navigatorDeleteRemovesTheRow();

private:
    TfRestore& open(bool indexList = true, const std::function<void(RestoreFixture&)>& arrange = {});
    std::unique_ptr<RestoreFixture> f;
    std::unique_ptr<TfRestore> w;
    QStringList m_pickedCaptions;
    QString m_pick;
};

void TstRestoreWindow::cleanup()
{
    w.reset();
    f.reset();
    m_pickedCaptions.clear();
    m_pick.clear();
}

TfRestore& TstRestoreWindow::open(bool indexList, const std::function<void(RestoreFixture&)>& arrange)
{
    // indexList goes to the fixture. When it is false, the window lists in unordered mode (see
    // emptyIndexListListsUnorderedWithDelete).
    f = std::make_unique<RestoreFixture>(indexList);
    if (arrange)
        arrange(*f);
    else {
        // K2 is backed up before K1. The name-ordered list shows ALPHA CARRIER first, while the
        // unordered list keeps this order: BETA SHIPPER, then ALPHA CARRIER.
        f->backUp(f->backupDir(), "K2", "BETA SHIPPER", 2, "10:31");
        f->backUp(f->backupDir(), "K1", "ALPHA CARRIER", 3, "10:30", "2026-11-30");
    }
    w = std::make_unique<TfRestore>(*f->store, f->ui, f->home.home());
    w->setMode(QStringLiteral("Restore"));
    // The stub records "caption|filter" and returns m_pick, which is empty unless a test sets it.
    w->pickFolder = [this](const QString& caption, const QString& filter) {
        m_pickedCaptions << caption + QLatin1Char('|') + filter;
        return m_pick;
    };
    w->show();
    QApplication::setActiveWindow(w.get()); // shortcuts reach the active window only
    return *w;
}

void TstRestoreWindow::listsTheBackupFolderOnOpening()
{
    TfRestore& r = open();
    auto* grid = part<QTableView>(r, "dbgRestore");
    QCOMPARE(names(grid), (QStringList{"ALPHA CARRIER", "BETA SHIPPER"}));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Date"));
    // K1's 2026-11-30 date shows as 11/30/2026, beside its 10:30 time.
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("11/30/2026"));
    QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("10:30"));
    QVERIFY(!r.panelShown());
    QCOMPARE(QDir::cleanPath(part<QLabel>(r, "ePath")->text()), f->backupDir());
    QVERIFY(part<QRadioButton>(r, "rgRestore_0")->isChecked());
    QVERIFY(part<QGroupBox>(r, "rgDisplay")->isVisible());
    QVERIFY(part<QRadioButton>(r, "rgDisplay_0")->isChecked());
    QVERIFY(!part<QToolButton>(r, "nvDelete")->isEnabled());
    QVERIFY(part<QPushButton>(r, "bbBRARs")->isEnabled());
    QCOMPARE(part<QPushButton>(r, "bbChangePath")->toolTip(),
             QStringLiteral("Select folder containing Backed up or Archived tables."));
    // The safety copy was taken.
    QVERIFY(QFileInfo::exists(QDir(origDataFolder(f->home.home(), f->live())).filePath(QStringLiteral("Pevo.DB"))));
    QVERIFY(f->ui.messages.isEmpty());
}

void TstRestoreWindow::archiveOnlySetIsListedAtOnce()
{
    // Only the archive folder holds a set, so the window picks the Archive choice and lists it at
    // once.
    TfRestore& r = open(true, [](RestoreFixture& fx) { fx.backUp(fx.archiveDir(), "K9", "ARCHIVED ONE", 1); });
    QVERIFY(part<QRadioButton>(r, "rgRestore_1")->isChecked());
    QCOMPARE(names(part<QTableView>(r, "dbgRestore")), QStringList{"ARCHIVED ONE"});
    QCOMPARE(QDir::cleanPath(r.listedFolder()), f->archiveDir());
    QVERIFY(!r.panelShown());
}

void TstRestoreWindow::nothingToListShowsThePanel()
{
    // An empty arrange lists nothing. The panel takes the grid's place, and only Change Path stays
    // enabled to choose another folder.
    TfRestore& r = open(true, [](RestoreFixture&) {});
    QVERIFY(r.panelShown());
    auto* panel = part<QLabel>(r, "BraPanel");
    QCOMPARE(panel->text(), QStringLiteral("No Files Available for Restore in Selected Path"));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->minimumHeight(), 378);
    QVERIFY(!part<QPushButton>(r, "bbBRARs")->isEnabled());
    QVERIFY(!part<QMenu>(r, "Select1")->isEnabled());
    QVERIFY(!action(r, "SelectAll1")->isEnabled());
    QVERIFY(!part<QGroupBox>(r, "rgDisplay")->isVisible());
    QVERIFY(!part<QToolButton>(r, "nvDelete")->isEnabled());
    QVERIFY(part<QPushButton>(r, "bbChangePath")->isEnabled());
}

void TstRestoreWindow::emptyIndexListListsUnorderedWithDelete()
{
    TfRestore& r = open(false);
    // Without the index list, rows come in backup order. The display choice is forced to unordered
    // and hidden, and Delete becomes available.
    QCOMPARE(names(part<QTableView>(r, "dbgRestore")), (QStringList{"BETA SHIPPER", "ALPHA CARRIER"}));
    QVERIFY(part<QRadioButton>(r, "rgDisplay_1")->isChecked());
    QVERIFY(!part<QGroupBox>(r, "rgDisplay")->isVisible());
    QVERIFY(part<QToolButton>(r, "nvDelete")->isEnabled());
}

void TstRestoreWindow::restoresTheSelectionWithProgress()
{
    TfRestore& r = open();
    auto* grid = part<QTableView>(r, "dbgRestore");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(selectedCount(grid), 2);
    QTest::mouseClick(part<QPushButton>(r, "bbBRARs"), Qt::LeftButton);
    QCOMPARE(f->ui.kindsAndTexts(), QStringList{"Q:Restore Finished"});
    auto* progress = part<QProgressBar>(r, "pbRestore");
    QCOMPARE(progress->maximum(), 2);
    QCOMPARE(progress->value(), 2);
    QVERIFY(saveScreenshot(&r, QStringLiteral("restore.png")));
    // The store is detached before the live files are read directly.
    f->store->detachAll();
    QCOMPARE(tableRows(QDir(f->live()).filePath("Pevo.DB")).size(), 2);
    // 5 is the 2 and 3 passed to backUp for K2 and K1.
    QCOMPARE(tableRows(QDir(f->live()).filePath("PevoViol.DB")).size(), 5);
    // The copies stay listed; restoring them again reports them.
    QCOMPARE(names(grid).size(), 2);
    f->ui.clear();
    // Restoring the same copies again gives one "already exists" message per subject, in listed
    // order, before the finish message.
    QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
    QTest::mouseClick(part<QPushButton>(r, "bbBRARs"), Qt::LeftButton);
    QCOMPARE(f->ui.texts(),
             (QStringList{"ALPHA CARRIER already exists.", "BETA SHIPPER already exists.", "Restore Finished"}));
}

void TstRestoreWindow::selectMenuKeys()
{
    TfRestore& r = open();
    auto* grid = part<QTableView>(r, "dbgRestore");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(selectedCount(grid), 2);
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(selectedCount(grid), 0);
    grid->selectRow(1);
    // Inverting the selection of row 1 out of two rows leaves only row 0.
    QTest::keyClick(grid, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid->selectionModel()->selectedRows().first().row(), 0);
    // Nothing selected: Restore does nothing.
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
    QTest::mouseClick(part<QPushButton>(r, "bbBRARs"), Qt::LeftButton);
    // Restore with nothing selected records no message at all.
    QVERIFY(f->ui.messages.isEmpty());
}

void TstRestoreWindow::incrementalSearchOnName()
{
    TfRestore& r = open();
    auto* grid = part<QTableView>(r, "dbgRestore");
    grid->setFocus();
    const QModelIndexList chosen = grid->selectionModel()->selectedRows();
    // "be" finds BETA SHIPPER on row 1. Two Backspaces clear the search text before "alz" is
    // typed.
    QTest::keyClicks(grid, QStringLiteral("be"));
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->selectionModel()->selectedRows(), chosen); // finding a row does not choose it
    QTest::keyClick(grid, Qt::Key_Backspace);
    QTest::keyClick(grid, Qt::Key_Backspace);
    QTest::keyClicks(grid, QStringLiteral("alz"));
    QCOMPARE(grid->currentIndex().row(), 0); // "alz" matches nothing: stays on "AL"
}

void TstRestoreWindow::choiceSwitchesFolder()
{
    TfRestore& r = open();
    // The Archive choice lists the empty archive folder, which shows the panel. Change Path's
    // caption then names Archived files.
    QTest::mouseClick(part<QRadioButton>(r, "rgRestore_1"), Qt::LeftButton);
    QCOMPARE(QDir::cleanPath(r.listedFolder()), f->archiveDir());
    QVERIFY(r.panelShown());
    QTest::mouseClick(part<QPushButton>(r, "bbChangePath"), Qt::LeftButton);
    QCOMPARE(m_pickedCaptions, QStringList{"Select Folder containing Archived files|*.db;*.pevo"});
}

void TstRestoreWindow::folderHoldingOnlyTheZipIsUnpackedAndListed()
{
    TfRestore& r = open();
    m_pick = f->home.path(QStringLiteral("stick"));
    QDir().mkpath(m_pick);
    // The chosen folder holds only the zip. Picking it unpacks the set's tables there and lists
    // them, with no message.
    zipTheSet(f->backupDir(), QDir(m_pick).filePath(QStringLiteral("backup.pevo")));
    QTest::mouseClick(part<QPushButton>(r, "bbChangePath"), Qt::LeftButton);
    QCOMPARE(m_pickedCaptions, QStringList{"Select Folder containing Backup files|*.db;*.pevo"});
    QCOMPARE(QDir::cleanPath(r.listedFolder()), m_pick);
    QCOMPARE(names(part<QTableView>(r, "dbgRestore")), (QStringList{"ALPHA CARRIER", "BETA SHIPPER"}));
    QVERIFY(QFileInfo::exists(QDir(m_pick).filePath(QStringLiteral("Pevo.DB"))));
    QVERIFY(f->ui.messages.isEmpty());
}

void TstRestoreWindow::cancelledUnpackingLeavesTheFolderAsItWas()
{
    TfRestore& r = open();
    m_pick = f->home.path(QStringLiteral("stick"));
    QDir().mkpath(m_pick);
    zipTheSet(f->backupDir(), QDir(m_pick).filePath(QStringLiteral("backup.pevo")),
              {{QStringLiteral("Notes.bin"), QByteArray(1 << 20, 'n')}});
    // Cancel is pressed as soon as the unpacking shows its progress.
    QTimer press;
    // With a zero interval, the timer polls on each event loop pass until the pdUnpack dialog
    // appears. It then cancels the dialog and stops itself.
    press.setInterval(0);
    connect(&press, &QTimer::timeout, &r, [&r, &press] {
        if (auto* progress = r.findChild<QProgressDialog*>(QStringLiteral("pdUnpack"))) {
            progress->cancel();
            press.stop();
        }
    });
    press.start();
    QTest::mouseClick(part<QPushButton>(r, "bbChangePath"), Qt::LeftButton);
    QVERIFY(!press.isActive());
    // After the cancel, only the zip is left in the folder, and the listing stays on the backup
    // folder.
    QCOMPARE(QDir(m_pick).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"backup.pevo"});
    QVERIFY(r.panelShown());
    QCOMPARE(QDir::cleanPath(r.listedFolder()), f->backupDir());
    QVERIFY(f->ui.messages.isEmpty());
}

void TstRestoreWindow::liveDataFolderIsRefused()
{
    TfRestore& r = open();
    m_pick = f->live();
    QTest::mouseClick(part<QPushButton>(r, "bbChangePath"), Qt::LeftButton);
    // Choosing the live data folder brings one error message that names it, and the listing does
    // not move.
    QCOMPARE(f->ui.kindsAndTexts().size(), 1);
    QVERIFY(f->ui.kindsAndTexts()[0].startsWith(QLatin1String("E:Invalid directory selection\n\r")
                                                + QDir::toNativeSeparators(f->live())));
    QCOMPARE(QDir::cleanPath(r.listedFolder()), f->backupDir());
    QVERIFY(r.panelShown());
    QVERIFY(!part<QPushButton>(r, "bbBRARs")->isEnabled());
}

// Delete asks first; No keeps the copy, Yes removes it with its child rows.
void TstRestoreWindow::navigatorDeleteRemovesTheRow()
{
    TfRestore& r = open();
    // The unordered display shows the Key column, so row 0 is K2.
    QTest::mouseClick(part<QRadioButton>(r, "rgDisplay_1"), Qt::LeftButton);
    auto* grid = part<QTableView>(r, "dbgRestore");
    QCOMPARE(names(grid), (QStringList{"BETA SHIPPER", "ALPHA CARRIER"})); // unordered now
    QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Key"));
    QCOMPARE(grid->model()->index(0, 3).data().toString(), QStringLiteral("K2"));
    auto* remove = part<QToolButton>(r, "nvDelete");
    QVERIFY(remove->isEnabled());
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // A "no" keeps the row after a question that names the subject and its key. A "yes" removes K2
    // and its violation rows from the backup, while K1's 3 rows remain.
    f->ui.answers = {false};
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(f->ui.messages.size(), 1);
    QVERIFY(f->ui.messages[0].kind.startsWith(QStringLiteral("ask:")));
    QVERIFY2(f->ui.messages[0].text.contains("BETA SHIPPER") && f->ui.messages[0].text.contains("K2"),
             qPrintable(f->ui.messages[0].text));
    QCOMPARE(names(grid), (QStringList{"BETA SHIPPER", "ALPHA CARRIER"}));
    f->ui.answers = {true};
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(names(grid), QStringList{"ALPHA CARRIER"});
    QCOMPARE(f->ui.messages.size(), 2);
    QCOMPARE(tableRows(QDir(f->backupDir()).filePath("PevoViol.DB"), {}, "K2").size(), 0);
    QCOMPARE(tableRows(QDir(f->backupDir()).filePath("PevoViol.DB"), {}, "K1").size(), 3);
}

QTEST_MAIN(TstRestoreWindow)
#include "tst_restorewindow.moc"
