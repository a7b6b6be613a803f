/*
 * Drives the viewer's main window, TFBrowse, through its widgets as a user would. It opens a table
 * from the open dialog on show and by button, sorts by clicks on column titles, fetches rows of
 * large tables as they are reached, and warns when a damaged table ends early. Further tests check
 * that rows stay read-only, the open dialog's column widths, the structure window and the
 * command-line usage text. Each test builds a Window: a RecordingInteraction that collects the
 * messages shown, given to a TFBrowse whose chooseTable is replaced by a scripted list of picks,
 * so no real dialog blocks the test.
 */
#include "Vieweru.h"
#include "Viewtab.h"

#include "DamagedTable.h"
#include "RecordingInteraction.h"
#include "Screenshots.h"
#include "TestHome.h"

#include "paths/FileNoCase.h"
#include "schema/TableDef.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace pevo;
using pevo::test::execOnFile;

namespace {
// A table of `rows` rows: Id counts up from 1, Name runs the other way, Cascade is Id mod 3.
QString numbersFile(const QString& folder, int rows)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Numbers.DB"));
    // The column named CASCADE has "ASC" in its name, which the sort test uses to check a
    // descending first click.
    const TableDef def{
        QStringLiteral("Numbers.DB"),
        {int32(QStringLiteral("Id")), text(QStringLiteral("Name"), 20), int32(QStringLiteral("CASCADE"))},
        {},
        {}};
    execOnFile(path, createTableSql(def));
    // The recursive query counts i from 1 to rows, and Name is printf('N%07d', rows - i). With 30
    // rows, Id 1 gets N0000029 and Id 30 gets N0000000; CASCADE is i % 3, so 0, 1 or 2.
    execOnFile(path,
               QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO \"Numbers\" SELECT i, printf('N%07d', %1 - i), i % 3 FROM n")
                   .arg(rows));
    return path;
}

// Clicks the middle of the column's title section on the header's viewport, the widget that takes
// the header's mouse events, so sorting goes the same way as for a user.
void clickTitle(QTableView* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Reads a shown value from the window's query model, wwQuery1, by row and column.
QVariant cell(TFBrowse& w, int row, int column) { return w.wwQuery1->index(row, column).data(); }
} // namespace

class TstViewer : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    struct Window {
        // ui is declared before w, and members are built in declaration order, so ui exists when
        // TFBrowse takes it in its constructor.
        test::RecordingInteraction ui;
        TFBrowse w{ui};
        QStringList offered; // the folders the open dialog started in
        QStringList choices; // what the user picks, in turn; empty text is Cancel
        Window()
        {
            // Each open dialog is answered from choices in turn, after recording the folder it
            // started in; once choices runs out, every answer is Cancel.
            w.chooseTable = [this](QWidget*, const QString& folder) {
                offered << folder;
                return choices.isEmpty() ? QString() : choices.takeFirst();
            };
        }
    };

private slots:
    void cancelAtStartEndsTheProgram()
    {
        test::TestHome home;
        Window v;
        // The show is posted, so it runs only inside the event loop that exec starts below.
        QTimer::singleShot(0, &v.w, [&v] { v.w.show(); });
        // Only a guard against a window that never closes: the program's loop ends when it closes.
        QTimer guard;
        guard.setSingleShot(true);
        // Exit code 99 makes the comparison below fail instead of the test waiting forever.
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        guard.start(60000);
        QCOMPARE(QApplication::exec(), 0);
        // The dialog was offered exactly once, starting in the data folder.
        QCOMPARE(v.offered, QStringList{home.dataFolder()});
        QVERIFY(!v.w.isVisible());
        QVERIFY(v.ui.messages.isEmpty());
    }

    void openOnShowAndAgain()
    {
        test::TestHome home;
        Window v;
        const QString numbers = numbersFile(m_dir.path(), 5);
        // The first pick answers the dialog that opens on show; the empty second one answers the
        // Open button with Cancel.
        v.choices << numbers << QString();
        v.w.show();
        // Delivers events posted during show, so the open that show starts has finished before the
        // checks.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(v.w.windowTitle(), QStringLiteral("Numbers.DB"));
        QCOMPARE(v.w.wwQuery1->rowCount(), 5);
        QCOMPARE(v.w.queryText(), QStringLiteral("Select * from \"Numbers\""));
        QVERIFY(test::saveScreenshot(&v.w, QStringLiteral("viewer.png")));
        // Button "1", cancelled: the window closes also with a table open.
        QTest::mouseClick(v.w.btnOpen, Qt::LeftButton);
        QVERIFY(!v.w.isVisible());
        // Every test writes Numbers.DB at the same path in the shared directory, so each one
        // removes it when done.
        QFile::remove(numbers);
    }

    // First click ascending, then every click the other way; a column named with "ASC" starts descending.
    void sortByTitleClicks()
    {
        test::TestHome home(false);
        Window v;
        const QString numbers = numbersFile(m_dir.path(), 30);
        QVERIFY(v.w.openTable(numbers));
        v.w.show();
        // The first click sorts Name ascending, so N0000000, the row with Id 30, comes first and
        // the current row goes back to the top.
        clickTitle(v.w.DBGrid, 1);
        QCOMPARE(cell(v.w, 0, 1).toString(), QStringLiteral("N0000000"));
        QCOMPARE(v.w.DBGrid->currentIndex().row(), 0);
        clickTitle(v.w.DBGrid, 1);
        QCOMPARE(cell(v.w, 0, 1).toString(), QStringLiteral("N0000029"));
        QCOMPARE(v.w.DBGrid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Clicking another column takes the direction opposite to the last one: after Name DESC,
        // Id sorts ASC and shows Id 1 first.
        clickTitle(v.w.DBGrid, 0);
        QCOMPARE(cell(v.w, 0, 0).toInt(), 1);
        QCOMPARE(v.w.queryText(), QStringLiteral("Select * from \"Numbers\"\nOrder by \"Id\" ASC"));

        // Opening the table again drops the sort, so the click on CASCADE starts fresh. Because of
        // the "ASC" in its name it goes descending, and the highest i % 3, which is 2, comes
        // first.
        QVERIFY(v.w.openTable(numbers));
        clickTitle(v.w.DBGrid, 2);
        QCOMPARE(v.w.queryText(), QStringLiteral("Select * from \"Numbers\"\nOrder by \"CASCADE\" DESC"));
        QCOMPARE(cell(v.w, 0, 2).toInt(), 2);
        QVERIFY(v.ui.messages.isEmpty());
        QFile::remove(numbers);
    }

    // Rows come in as they are shown, also from a large table.
    void largeTableFetchedAsShown()
    {
        test::TestHome home(false);
        Window v;
        const QString numbers = numbersFile(m_dir.path(), 100000);
        QVERIFY(v.w.openTable(numbers));
        v.w.show();
        // Right after show, only a first batch of fewer than 1000 of the 100000 rows is in the
        // model, and it can still fetch more.
        QVERIFY(v.w.wwQuery1->rowCount() < 1000);
        QVERIFY(v.w.wwQuery1->canFetchMore());
        QVERIFY(!v.w.navFirst->isEnabled());
        QVERIFY(v.w.navNext->isEnabled());
        QTest::mouseClick(v.w.navNext, Qt::LeftButton);
        QCOMPARE(v.w.DBGrid->currentIndex().row(), 1);
        // Last must fetch every row to reach the end: 100000 rows, the current row at index 99999,
        // holding Id 100000.
        QTest::mouseClick(v.w.navLast, Qt::LeftButton);
        QCOMPARE(v.w.wwQuery1->rowCount(), 100000);
        QCOMPARE(v.w.DBGrid->currentIndex().row(), 99999);
        QCOMPARE(cell(v.w, 99999, 0).toInt(), 100000);
        QVERIFY(!v.w.navNext->isEnabled());
        QTest::mouseClick(v.w.navPrior, Qt::LeftButton);
        QCOMPARE(v.w.DBGrid->currentIndex().row(), 99998);
        QTest::mouseClick(v.w.navFirst, Qt::LeftButton);
        QCOMPARE(v.w.DBGrid->currentIndex().row(), 0);
        // Two clicks on Id give ascending, then descending; the new order is read from its start
        // again, so Id 100000 is first and under 1000 rows are loaded.
        clickTitle(v.w.DBGrid, 0);
        clickTitle(v.w.DBGrid, 0);
        QCOMPARE(cell(v.w, 0, 0).toInt(), 100000);
        QVERIFY(v.w.wwQuery1->rowCount() < 1000);
        QVERIFY2(v.ui.messages.isEmpty(), qPrintable(v.ui.kindsAndTexts().join('|')));
        QFile::remove(numbers);
    }

    // A damaged page ends the rows early: the window says so instead of ending there in silence.
    void damagedTableSaysRowsAreMissing()
    {
        test::TestHome home(false);
        Window v;
        const QString numbers = numbersFile(m_dir.path(), 20000);
        // Damages a page in the middle of the Numbers table, so reading its rows stops part way.
        test::spoilMiddlePage(numbers, QStringLiteral("Numbers"));
        QVERIFY(v.w.openTable(numbers));
        v.w.show();
        // Moving to the last row reads until the damage; exactly one warning of kind "W" must
        // follow, naming the row count reached as the row after which rows are missing.
        QTest::mouseClick(v.w.navLast, Qt::LeftButton);
        QVERIFY(v.w.wwQuery1->rowCount() < 20000);
        QCOMPARE(v.ui.messages.size(), 1);
        QCOMPARE(v.ui.messages[0].kind, QStringLiteral("W"));
        QVERIFY2(v.ui.messages[0].text.startsWith(QStringLiteral("Not every row of ")),
                 qPrintable(v.ui.messages[0].text));
        QVERIFY(v.ui.messages[0].text.contains(QStringLiteral("after row %1.").arg(v.w.wwQuery1->rowCount())));
        QFile::remove(numbers);
    }

    // Insert, delete, post and cancel are there and never enabled; the file is not written.
    void rowsAreReadOnly()
    {
        test::TestHome home;
        const QString pevo = findFileNoCase(home.dataFolder(), QStringLiteral("Pevoviocat.DB"));
        QFile before(pevo);
        QVERIFY(before.open(QIODevice::ReadOnly));
        // The file's bytes before viewing are kept, to compare after the window closes.
        const QByteArray bytes = before.readAll();
        before.close();
        Window v;
        QVERIFY(v.w.openTable(pevo));
        v.w.show();
        // The editing buttons must be present on screen but never enabled.
        for (QToolButton* b : {v.w.navInsert, v.w.navDelete, v.w.navPost, v.w.navCancel}) {
            QVERIFY(b->isVisible());
            QVERIFY(!b->isEnabled());
        }
        QVERIFY(!(v.w.wwQuery1->flags(v.w.wwQuery1->index(0, 0)) & Qt::ItemIsEditable));
        // Sorting and moving to the last row exercise reading; the file must still be byte for
        // byte as before.
        clickTitle(v.w.DBGrid, 0);
        QTest::mouseClick(v.w.navLast, Qt::LeftButton);
        v.w.close();
        QFile after(pevo);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
    }

    // The open dialog lists the data folder's tables with every column title whole.
    void openDialogTitlesWhole()
    {
        test::TestHome home;
        const std::unique_ptr<QFileDialog> dialog = openTableDialog(nullptr, home.dataFolder());
        dialog->show();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Table"));
        QCOMPARE(dialog->viewMode(), QFileDialog::Detail);
        // The dialog can hold several tree views; hidden views and hidden columns are skipped.
        const QList<QTreeView*> views = dialog->findChildren<QTreeView*>();
        QVERIFY(!views.isEmpty());
        int checked = 0;
        for (QTreeView* files : views) {
            if (!files->isVisible())
                continue;
            QHeaderView* header = files->header();
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                const QString title = files->model()->headerData(c, Qt::Horizontal).toString();
                // Each visible column must be at least as wide as its title's text plus 16 pixels,
                // and at least two columns must be checked in all.
                QVERIFY2(header->sectionSize(c) >= header->fontMetrics().horizontalAdvance(title) + 16,
                         qPrintable(title));
                ++checked;
            }
        }
        QVERIFY(checked >= 2);
        QVERIFY(test::saveScreenshot(dialog.get(), QStringLiteral("viewer-open.png")));
    }

    // The structure window lists every field; shown twice in a row it is made anew each time.
    void structureTwice()
    {
        test::TestHome home;
        Window v;
        QList<QStringList> shown;
        // Replaces the modal run of the structure dialog. It reads the dialog's rows as
        // "name|kind|size" lines, saves a screenshot the first time, and closes it with its Close
        // button, returning the dialog's result.
        v.w.exec = [&shown](QDialog& d) {
            auto* s = qobject_cast<TFViewStruc*>(&d);
            QStringList lines;
            QAbstractItemModel* m = s->DBGVWStruc->model();
            for (int r = 0; r < m->rowCount(); ++r)
                lines << QStringLiteral("%1|%2|%3")
                             .arg(m->index(r, 0).data().toString(), m->index(r, 1).data().toString(),
                                  m->index(r, 2).data().toString());
            shown << lines;
            if (shown.size() == 1)
                test::saveScreenshot(&d, QStringLiteral("viewer-structure.png"));
            QTest::mouseClick(s->btnClose, Qt::LeftButton);
            return d.result();
        };
        // Before a table is open, the structure button is disabled.
        QVERIFY(!v.w.btnViewStructure->isEnabled());
        QVERIFY(v.w.openTable(QDir(home.dataFolder()).filePath(QStringLiteral("Pevo.DB"))));
        v.w.show();
        QTest::mouseClick(v.w.btnViewStructure, Qt::LeftButton);
        QTest::mouseClick(v.w.btnViewStructure, Qt::LeftButton);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], shown[1]);
        // REVKEY shows as Character of size 13 and REVDATE as Date of size 0, the kinds and sizes
        // produced by kindText and structure().
        QVERIFY(shown[0].contains(QStringLiteral("REVKEY|Character|13")));
        QVERIFY(shown[0].contains(QStringLiteral("REVDATE|Date|0")));
        QVERIFY(v.ui.messages.isEmpty());
    }

    // A file that is no table file is reported, and the window stays with the table it showed.
    void notATableKeepsWindow()
    {
        test::TestHome home;
        Window v;
        const QString viol = findFileNoCase(home.dataFolder(), QStringLiteral("Pevoviocat.DB"));
        QVERIFY(v.w.openTable(viol));
        v.w.show();
        const int rows = v.w.wwQuery1->rowCount();
        const QString spoiled = m_dir.filePath(QStringLiteral("Spoiled.DB"));
        // Makes a file that cannot be opened as a table, which the Open button then picks.
        test::spoilFile(spoiled);
        v.choices << spoiled;
        QTest::mouseClick(v.w.btnOpen, Qt::LeftButton);
        // The failed open must leave the window as it was: still shown, with one error of kind "E"
        // naming the file, and the same title, row count and enabled structure button.
        QVERIFY(v.w.isVisible());
        QCOMPARE(v.ui.messages.size(), 1);
        QCOMPARE(v.ui.messages[0].kind, QStringLiteral("E"));
        QVERIFY2(v.ui.messages[0].text.contains(spoiled), qPrintable(v.ui.messages[0].text));
        QCOMPARE(v.w.windowTitle(), QStringLiteral("Pevoviocat.DB"));
        QCOMPARE(v.w.wwQuery1->rowCount(), rows);
        QVERIFY(v.w.btnViewStructure->isEnabled());
    }

    void usage()
    {
        QProcess p;
        // An unknown option must end the viewer with exit code 2 and its usage line on standard
        // error.
        p.start(QStringLiteral(VIEWER_EXE), {QStringLiteral("--nonsense")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("usage: viewer [FILE]"));
    }
};

// QTEST_MAIN rather than the GUI-less form, since these tests need widgets.
QTEST_MAIN(TstViewer)
#include "tst_viewer.moc"
