// The Import command and the compliance-review list page in the real main window, over a real
// review database built by isql-fb: the picker, Open, List, and the Use box clicked.

#include "MainProgram.h"
#include "ReviewFixture.h"
#include "WindowParts.h"

#include "data/Configuration.h"
#include "pages/ListTolvo.h"
#include "shell/Import.h"
#include "shell/SelSubject.h"
#include "tables/DatasetModel.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

namespace {

// The real program with a compliance-review folder: Tolvo.exe and a review database.
struct ReviewProgram : Program {
    // Path of the copied review database in the program's tolvo folder; tests run SQL against it
    // and compare its digest before and after.
    QString gdb;
    QStringList offered; // names the picker showed
    // Window title of the last import picker that work() handled.
    QString pickerCaption;
    QStringList pick; // names to choose in the picker; empty: Cancel
    QString open;     // what to type into the Open picker
    // Counts import pickers shown, so a test can tell whether Import opened one at all.
    int pickerShown = 0;

    explicit ReviewProgram(const QString& source)
    {
        // The constructor creates the tolvo folder with an empty Tolvo.exe file, copies the sample
        // review database in as TolvoIbdata.gdb, and records the folder in the configuration.
        const QString folder = home.path(QStringLiteral("tolvo"));
        QDir().mkpath(folder);
        QFile exe(QDir(folder).filePath(QStringLiteral("Tolvo.exe")));
        exe.open(QIODevice::WriteOnly);
        gdb = QDir(folder).filePath(QStringLiteral("TolvoIbdata.gdb"));
        QFile::copy(source, gdb);
        Configuration(dm.tPevoCfg).storeTolvoFolder(state.settings, folder);
        // Dialogs the program runs through commands->exec are handed to work() instead of running
        // modally, and its return value stands for the dialog's result.
        commands->exec = [this](QDialog& d) { return work(d); };
    }

    // For the import picker it records the caption and offered names, clicks each name in pick,
    // then clicks OK or Cancel. For the subject picker it types open and presses Return. Any other
    // dialog counts as rejected; otherwise the dialog's own result after the clicks is returned.
    int work(QDialog& d)
    {
        if (auto* picker = dynamic_cast<TfImport*>(&d)) {
            ++pickerShown;
            pickerCaption = picker->windowTitle();
            QTableView* grid = picker->dbgTolvo;
            offered.clear();
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                const QString name = grid->model()->index(r, TfImport::colName).data().toString();
                offered << name;
                // Rows are visited in grid order, so picked names are clicked in that order rather
                // than in the order given in pick.
                if (pick.contains(name))
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                      grid->visualRect(grid->model()->index(r, TfImport::colName)).center());
            }
            // An empty pick clicks Cancel.
            QTest::mouseClick(pick.isEmpty() ? picker->btSelSubCancel : picker->btSelSubOk, Qt::LeftButton);
            return d.result();
        }
        if (auto* picker = dynamic_cast<TfSelSubject*>(&d)) {
            QTest::keyClicks(picker->grid(), open);
            QTest::keyClick(picker->grid(), Qt::Key_Return);
            return d.result();
        }
        return int(QDialog::Rejected);
    }

    // Null when the main window's current page is not the TOLVO list page.
    TfListTolvo* listPage() const { return qobject_cast<TfListTolvo*>(main->currentPage()); }

    void clickUse(int row)
    {
        QTableView* grid = listPage()->cxListTolvoGrid;
        const QRect cell = grid->visualRect(grid->model()->index(row, TfListTolvo::colUse));
        // visualRect gives viewport coordinates, so the click lands at the centre of the row's Use
        // cell.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The grid's row of "Type|Primary|Secondary", the n-th such from 1.
    int citeRow(const QString& which, int n)
    {
        // "Fed|382.115(a)|" splits into "Fed", "382.115(a)" and an empty part, which matches an
        // empty Secondary; a missing part reads as an empty string through value().
        const QStringList p = which.split(u'|');
        const QAbstractItemModel* m = listPage()->cxListTolvoGrid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, TfListTolvo::colType).data().toString() == p.value(0)
                && m->index(r, TfListTolvo::colPrimary).data().toString() == p.value(1)
                && m->index(r, TfListTolvo::colSecondary).data().toString() == p.value(2) && --n == 0)
                return r;
        return -1;
    }

    // What the grid shows: use, type, sections and counts of each row.
    QStringList gridRows() const
    {
        QStringList rows;
        const QAbstractItemModel* m = listPage()->cxListTolvoGrid->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const auto cell = [&](int c) { return m->index(r, c).data().toString(); };
            // A used row with type Fed, primary 382.115(a), an empty secondary, 2 discovered and
            // 10 checked reads "1 Fed 382.115(a)| 2/10".
            rows << QStringLiteral("%1 %2 %3|%4 %5/%6")
                        .arg(cell(TfListTolvo::colUse), cell(TfListTolvo::colType), cell(TfListTolvo::colPrimary),
                             cell(TfListTolvo::colSecondary), cell(TfListTolvo::colDiscovered),
                             cell(TfListTolvo::colChecked));
        }
        return rows;
    }

    // Returns the first row with this Primary section and discovered count, or -1; the count tells
    // apart rows that share a section.
    int rowOf(const QString& section, int discovered)
    {
        const QAbstractItemModel* m = listPage()->cxListTolvoGrid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, TfListTolvo::colPrimary).data().toString() == section
                && m->index(r, TfListTolvo::colDiscovered).data().toInt() == discovered)
                return r;
        return -1;
    }
};

} // namespace

// SampleReviewTest supplies m_file, the sample review database each ReviewProgram copies.
class TstListTolvo : public pevo::test::SampleReviewTest {
    Q_OBJECT

private slots:
    void importThroughThePicker()
    {
        ReviewProgram p(m_file);
        // The digest taken first lets the end of the test check that importing left the review
        // database untouched.
        const QByteArray before = pevo::test::review::digest(p.gdb);
        QVERIFY(action(*p.main, "Import1")->isEnabled());
        p.pick = QStringList{"JULIET EXPRESS", "ALPHA FREIGHT"};
        action(*p.main, "Import1")->trigger();
        QCOMPARE(p.pickerCaption, QStringLiteral("SELECT SUBJECT FOR ASSESSMENT FROM TOLVO"));
        // Eleven reviews are offered at first; after two are imported the second picker offers 11
        // − 2 = 9.
        QCOMPARE(p.offered.size(), 11);
        QVERIFY(!p.offered.contains(QStringLiteral("GOLF DRIVER")));
        QCOMPARE(p.said(), QStringList{"I:Import Finished"});
        QCOMPARE(p.storedAssessment(QStringLiteral("RV10"), QStringLiteral("SOURCE")).toString(), QStringLiteral("C"));
        QCOMPARE(p.storedAssessment(QStringLiteral("RV01"), QStringLiteral("REVTYPE")).toString(), QStringLiteral("X"));
        QVERIFY(action(*p.main, "Open1")->isEnabled());
        // After the import, Open is enabled and the main window shows its cover.
        QVERIFY(p.main->coverShowing());

        // Imported reviews are not offered again; Cancel imports nothing.
        p.ui.clear();
        // With pick empty, work() clicks Cancel, so this import must raise no message and change
        // nothing.
        p.pick.clear();
        action(*p.main, "Import1")->trigger();
        QCOMPARE(p.offered.size(), 9);
        QVERIFY(!p.offered.contains(QStringLiteral("JULIET EXPRESS")));
        QVERIFY(p.ui.messages.isEmpty());
        QCOMPARE(pevo::test::review::digest(p.gdb), before);
    }

    // Nothing to offer: the user is told why, and no empty picker opens.
    void nothingToPick_data()
    {
        // Each row gives the SQL that reshapes the review database and the single message expected
        // in place of a picker.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("said");
        QTest::newRow("no importable review") << "DELETE FROM REVIEW WHERE REVTYPE <> 'E';"
                                              << "I:No importable reviews types are available in TOLVO";
        QTest::newRow("every review assessed") << "DELETE FROM REVIEW WHERE REVKEY <> 'RV06';"
                                               << "I:Every importable review in TOLVO is already an assessment.";
    }
    void nothingToPick()
    {
        QFETCH(QString, change);
        QFETCH(QString, said);
        ReviewProgram p(m_file);
        QString error;
        QVERIFY2(pevo::test::review::run(p.gdb, change, &error), qPrintable(error));
        // In the second case, the one review left is imported first and its messages are cleared,
        // so the next Import finds every importable review already assessed.
        if (QByteArray(QTest::currentDataTag()) == "every review assessed") {
            p.pick = QStringList{"FOXTROT HAZMAT"};
            action(*p.main, "Import1")->trigger();
            p.ui.clear();
        }
        // Taking the count after any first import means the comparison covers only the Import
        // under test.
        const int shown = p.pickerShown;
        action(*p.main, "Import1")->trigger();
        QCOMPARE(p.said(), QStringList{said});
        QCOMPARE(p.pickerShown, shown);
    }

    void reviewWithoutViolationsPicked()
    {
        ReviewProgram p(m_file);
        p.pick = QStringList{"HOTEL LINES"};
        action(*p.main, "Import1")->trigger();
        // No record, and no end message after it.
        QCOMPARE(p.said(), QStringList{"I:No violations available for HOTEL LINES"});
        // Only the no-violations message is said, and no assessment record for RV08 exists
        // afterwards.
        QVERIFY(!p.storedAssessment(QStringLiteral("RV08"), QStringLiteral("NAME")).isValid());
    }

    void failedImportIsNotReportedFinished_data()
    {
        // Each row names a review whose import is expected to fail, together with the key that
        // must then have no assessment.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("case type") << "KILO CARRIERS"
                                   << "RV11";
        QTest::newRow("record") << "LIMA TRUCKS"
                                << "RV12";
    }
    void failedImportIsNotReportedFinished()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        ReviewProgram p(m_file);
        p.pick = QStringList{name};
        action(*p.main, "Import1")->trigger();
        const QStringList said = p.said();
        QVERIFY2(said.contains(QStringLiteral("Q:Unable to create record for your selection")),
                 qPrintable(said.join(u'|')));
        QVERIFY2(!said.contains(QStringLiteral("I:Import Finished")), qPrintable(said.join(u'|')));
        QVERIFY(!p.storedAssessment(key, QStringLiteral("NAME")).isValid());
        // After the failure, no import picker is left behind as a child of the main window.
        QVERIFY(!p.main->findChild<TfImport*>());
    }

    // The list page driven with clicks on the Use boxes: `before` changes the review before it
    // is imported; a step clicks the Use box of "Type|Primary|Secondary" ("#2" after it for the
    // second such row) or changes the review ("review:" SQL) and opens the list again.
    void clickedCases_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("grid");
        QTest::addColumn<QStringList>("violations");
        QTest::addColumn<QStringList>("said");
        // The five rows the sample review shows for JULIET EXPRESS, all unused, in gridRows'
        // format; each case copies them and edits the rows it expects to change.
        const QStringList sample{"0 Fed 382.115(a)| 2/10", "0 Fed 382.115(a)|(b) 1/5", "0 State 382.205| 1/2",
                                 "0 Fed 382.201| 3/0", "0 Fed 397.5(a)| 1/1"};
        QStringList grid = sample;
        grid[0] = "1 Fed 382.115(a)| 2/10";
        grid << "0 State NY 12| 1/2";
        // The state cite "NY 12" adds a sixth row; ticking it is refused with one E: message and
        // it stays 0, while ticking the first federal row stores it.
        QTest::newRow("a refused tick leaves the row unused")
            << QString::fromLatin1(pevo::test::review::kStateCiteWithoutPartNumber)
            << QStringList{"State|NY 12|", "Fed|382.115(a)|"} << grid << QStringList{"Fed 382.115(a)| 2/10"}
            << QStringList{"E:The cited section \"NY 12\" does not begin with a part number. Correct the section in "
                           "TOLVO."};
        grid = sample;
        grid[0] = "0 Fed 382.115(a)|(c) 2/10";
        grid << "1 Fed 382.115(a)| 2/10";
        // After the tick the review's secondary section is changed and the list reopened: the
        // sample row shows the new cite unused, and the used violation appears as an extra row
        // under its old cite.
        QTest::newRow("a used violation keeps its own cite")
            << ""
            << QStringList{"Fed|382.115(a)|",
                           "review:" + QString::fromLatin1(pevo::test::review::kSecondarySectionChanged)}
            << grid << QStringList{"Fed 382.115(a)| 2/10"} << QStringList{};
        grid = sample;
        grid << "1 Fed 397.5(a)| 1/1";
        // A cite with another type code shows as Fed; after the clicks on the two matching rows,
        // the extra row ends up used and exactly one violation is stored.
        QTest::newRow("a code other than F or S is federal everywhere")
            << QString::fromLatin1(pevo::test::review::kCiteWithOtherTypeCode)
            << QStringList{"Fed|397.5(a)|", "Fed|397.5(a)|#2", "Fed|397.5(a)|"} << grid
            << QStringList{"Fed 397.5(a)| 1/1"} << QStringList{};
        grid = sample;
        grid[1] = "1 Fed 382.115(a)|(b) 1/5";
        // An empty "review:" step only reopens the list, so the (b) row must stay ticked through
        // two reopenings.
        QTest::newRow("a repeated cite is used and stays used")
            << "" << QStringList{"Fed|382.115(a)|(b)", "review:", "review:"} << grid
            << QStringList{"Fed 382.115(a)|(b) 1/5"} << QStringList{};
    }
    void clickedCases()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, grid);
        QFETCH(QStringList, violations);
        QFETCH(QStringList, said);
        ReviewProgram p(m_file);
        QString error;
        if (!before.isEmpty())
            QVERIFY2(pevo::test::review::run(p.gdb, before, &error), qPrintable(error));
        p.pick = QStringList{"JULIET EXPRESS"};
        action(*p.main, "Import1")->trigger();
        // These are the Subject page values the import leaves to the user, set here as in
        // listPageUseBox.
        p.store.exec(QStringLiteral("update Pevo set HISTORYS = 10, GOODFAITH = 0, CULPABILITY = 0, GrUnknown = 1 "
                                    "where REVKEY = 'RV10'"));
        // Typing "JU" into the subject picker selects the imported JULIET EXPRESS review before
        // the list is opened.
        p.open = QStringLiteral("JU");
        action(*p.main, "Open1")->trigger();
        action(*p.main, "ViolationsList1")->trigger();
        QVERIFY(p.listPage());
        // Clearing the ui makes the said comparison cover only the steps.
        p.ui.clear();
        for (const QString& step : std::as_const(steps)) {
            if (step.startsWith(QLatin1String("review:"))) {
                // "review:" is 7 characters long, so SQL runs only when text follows the prefix;
                // either way, the list is reopened afterwards.
                if (step.size() > 7)
                    QVERIFY2(pevo::test::review::run(p.gdb, step.mid(7), &error), qPrintable(error));
                p.main->ViolationsList1Click();
                QVERIFY(p.listPage());
                continue;
            }
            QString which = step;
            int n = 1;
            if (which.endsWith(QLatin1String("#2"))) {
                which.chop(2);
                n = 2;
            }
            const int row = p.citeRow(which, n);
            QVERIFY2(row >= 0, qPrintable(step));
            p.clickUse(row);
        }
        QCOMPARE(p.gridRows(), grid);
        QStringList stored;
        // Stored violations are formatted like gridRows without the Use column, with RESERVED3 in
        // the type position, and ordered by sections.
        QSqlQuery q = p.store.exec(QStringLiteral("select RESERVED3, SECTION1_F, SECTION2_F, VIOLDSCV, VIOLCHKD from "
                                                  "PevoViol where REVKEY = 'RV10' order by SECTION1_F, SECTION2_F"));
        while (q.next())
            stored << QStringLiteral("%1 %2|%3 %4/%5")
                          .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString(), q.value(4).toString());
        QCOMPARE(stored, violations);
        QCOMPARE(p.said(), said);
        // What the grid shows is what the table keeps.
        QStringList shown, kept;
        // The first character of each expected grid row is its Use flag; these flags must match
        // TolvoViols.USE read in INC order.
        for (const QString& row : std::as_const(grid))
            shown << row.left(1);
        QSqlQuery use = p.store.exec(QStringLiteral("select USE from TolvoViols where REVKEY = 'RV10' order by INC"));
        while (use.next())
            kept << use.value(0).toString();
        QCOMPARE(kept, shown);
    }

    void listPageUseBox()
    {
        ReviewProgram p(m_file);
        const QByteArray before = pevo::test::review::digest(p.gdb);
        p.pick = QStringList{"JULIET EXPRESS"};
        action(*p.main, "Import1")->trigger();
        p.ui.clear();
        // The Subject page's choices the import leaves to the user.
        p.store.exec(QStringLiteral("update Pevo set HISTORYS = 10, GOODFAITH = 0, CULPABILITY = 0, GrUnknown = 1 "
                                    "where REVKEY = 'RV10'"));
        p.open = QStringLiteral("JU");
        action(*p.main, "Open1")->trigger();
        // Opening with "JU" makes RV10, the imported review, the current review.
        QCOMPARE(p.state.CurrentRevKey, QStringLiteral("RV10"));
        action(*p.main, "ViolationsList1")->trigger();
        TfListTolvo* page = p.listPage();
        QVERIFY2(page, qPrintable(p.said().join(u'|')));
        QCOMPARE(page->windowTitle(),
                 QStringLiteral("TOLVO Violation List              To select/deselect a cite "
                                "for PEVO processing, click in the 'Use' box"));
        QTableView* grid = page->cxListTolvoGrid;
        // The grid shows the same five cites as the sample rows in clickedCases_data, with Date
        // Range hidden and a read-only TOLVO memo.
        QCOMPARE(grid->model()->rowCount(), 5);
        QVERIFY(grid->isColumnHidden(TfListTolvo::colDateRange));
        QCOMPARE(grid->model()->headerData(TfListTolvo::colType, Qt::Horizontal).toString(), QStringLiteral("Type"));
        QVERIFY(page->dbMemoTOLVO->isReadOnly());
        QCOMPARE(page->dbMemoTOLVO->toPlainText(), QStringLiteral("Testing program missing"));

        // Ticked: the violation is taken in, not yet calculated.
        const int used = p.rowOf(QStringLiteral("382.115(a)"), 2);
        p.clickUse(used);
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.said().join(u'|')));
        QCOMPARE(p.storedSections(QStringLiteral("RV10")), QStringList{"382.115(a)"});
        // A stored FINES of -1 is what the test reads as "not yet calculated".
        QCOMPARE(
            p.storedViolation(QStringLiteral("RV10"), QStringLiteral("382.115(a)"), QStringLiteral("FINES")).toDouble(),
            -1.0);
        QCOMPARE(grid->model()->index(used, TfListTolvo::colUse).data().toString(), QStringLiteral("1"));

        // Nothing checked: the counts error, the box stays clear.
        const int counts = p.rowOf(QStringLiteral("382.201"), 3);
        p.clickUse(counts);
        QCOMPARE(p.said(),
                 QStringList{"E:# Discovered cannot be 0 or greater than # Checked.\n\rTo use this "
                             "violation you must correct this error in TOLVO."});
        QCOMPARE(grid->model()->index(counts, TfListTolvo::colUse).data().toString(), QStringLiteral("0"));
        QCOMPARE(p.storedSections(QStringLiteral("RV10")), QStringList{"382.115(a)"});

        // Unticked: the violation goes again.
        p.ui.clear();
        p.clickUse(used);
        QVERIFY(p.storedSections(QStringLiteral("RV10")).isEmpty());
        QCOMPARE(grid->model()->index(used, TfListTolvo::colUse).data().toString(), QStringLiteral("0"));

        // Ticked again, then the list opened once more: still in use.
        p.clickUse(used);
        // Reopening the list must read the Use flag back as 1 for the ticked row.
        p.main->ViolationsList1Click();
        QVERIFY(p.listPage());
        QCOMPARE(p.listPage()
                     ->cxListTolvoGrid->model()
                     ->index(p.rowOf(QStringLiteral("382.115(a)"), 2), TfListTolvo::colUse)
                     .data()
                     .toString(),
                 QStringLiteral("1"));
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.said().join(u'|')));
        // All the ticking and unticking leaves the review database's digest as it was before the
        // import.
        QCOMPARE(pevo::test::review::digest(p.gdb), before);
    }
};

// Runs the test object through runTests instead of QTEST_MAIN.
int main(int argc, char** argv)
{
    TstListTolvo tests;
    return runTests(tests, argc, argv);
}

#include "tst_listtolvo.moc"
