// The Print Pevo Report command on the real main window: the memo rule, the criteria check, the
// report rows and the preview with its PDF.
#include "MainProgram.h"
#include "ReportFixture.h"
#include "WindowParts.h"

#include "errors/PevoError.h"
#include "shell/PrintCommand.h"
#include "shell/ReportPreview.h"
#include "tables/Dataset.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

namespace {

// Calls edit only when the table is in Browse, so a record already in another state keeps that
// state and is posted with the new value.
void setAssessment(Program& p, const QString& field, const QVariant& value)
{
    Dataset& t = p.dm.tPevo;
    if (t.state() == Dataset::State::Browse)
        t.edit();
    t.setValue(field, value);
    t.post();
}

// A Brevan case with three graded violations, left on its Criteria page.
void openGradedAssessment(Program& p)
{
    // The key presses below go to the active window, so the window has to be active first.
    QVERIFY(QTest::qWaitForWindowActive(p.main.get()));
    enterSubject(p);
    // A QVERIFY inside a helper returns only from that helper, so each caller checks
    // currentTestFailed and stops early.
    if (QTest::currentTestFailed())
        return;
    press(Qt::Key_L, Qt::ControlModifier);
    enterViolations(p, kEntries);
    if (QTest::currentTestFailed())
        return;
    press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    // Every entry in kEntries is graded in turn, and the loop stops at the first failure.
    for (int row = 0; row < kEntries.size(); ++row) {
        gradeRow(p, row, kEntries);
        if (QTest::currentTestFailed())
            return;
    }
    // The Fine page enables Print.
    press(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(p.main->findChild<QAction*>(QStringLiteral("PrintPevoReport1"))->isEnabled());
    // Explained, so the memo rule lets the print go on.
    setAssessment(p, QStringLiteral("NOTE"), QStringLiteral("Explained at the review."));
    // Clears the messages recorded while the case was set up, so the checks see only what printing
    // says.
    p.ui.clear();
}

// Unlike setAssessment, always moves to the first violation and calls edit without checking the
// state.
void setFirstViolation(Program& p, const QString& field, const QVariant& value)
{
    Dataset& v = p.dm.tPevoViol;
    v.first();
    v.edit();
    v.setValue(field, value);
    v.post();
}

// Finds the first PrintCommand child of the main window, or null if there is none;
// printIsAvailable checks for that.
PrintCommand* printCommand(Program& p) { return p.main->findChild<PrintCommand*>(); }

// Triggers the menu action as a user would. The tests check the results right after this call, so
// the whole command is expected to finish inside it.
void print(Program& p) { p.main->findChild<QAction*>(QStringLiteral("PrintPevoReport1"))->trigger(); }

} // namespace

class TestPrintCommand : public QObject {
    Q_OBJECT
private slots:
    void printIsAvailable()
    {
        Program p;
        QAction* item = p.main->findChild<QAction*>(QStringLiteral("PrintPevoReport1"));
        QVERIFY(item);
        // The status tip must no longer carry the placeholder text.
        QVERIFY(!item->statusTip().contains(QLatin1String("not available yet")));
        QVERIFY(printCommand(p));
    }

    void memoRule_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("refusal"); // empty: the print goes on
        // Each refusal row leaves the memo empty while one graded value (Culpability 10, Other
        // Matters 10 or 5 charged) calls for an explanation; the last row supplies a note, so the
        // print goes on.
        QTest::newRow("culpability") << "CULPABILITY" << QVariant(10) << QString()
                                     << "You must explain the Culpability in the Memo section.";
        QTest::newRow("other matters") << "GOODFAITH" << QVariant(10) << QString()
                                       << "You must explain the Other Matters in the Memo section.";
        QTest::newRow("number charged") << "DOCUMENTED" << QVariant(5) << QString()
                                        << "You must explain the number charged in the Memo section.";
        QTest::newRow("memo explains") << "CULPABILITY" << QVariant(10) << "Explained." << QString();
    }
    void memoRule()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, note);
        QFETCH(QString, refusal);
        Program p;
        openGradedAssessment(p);
        if (QTest::currentTestFailed())
            return;
        // DOCUMENTED is a field of the violation table, while the other fields belong to the
        // assessment.
        if (field == QLatin1String("DOCUMENTED"))
            setFirstViolation(p, field, value);
        else
            setAssessment(p, field, value);
        // Overwrites the explanation written by openGradedAssessment; an empty QString clears it
        // for the refusal rows.
        setAssessment(p, QStringLiteral("NOTE"), note);
        int prepared = 0;
        // Replaces report preparation with a counter, so no report rows are built and `prepared`
        // shows whether printing got that far.
        printCommand(p)->prepareReportTables = [&](TfdmPevo&, const QString&) { ++prepared; };
        print(p);
        if (refusal.isEmpty()) {
            QCOMPARE(prepared, 1);
            QVERIFY(!p.modalWindows.contains(QStringLiteral("Pevo Memo Editor")));
        } else {
            // Each said() entry is the message kind letter and the text, so "W:" marks a warning;
            // after a refusal the memo editor is opened as the only modal window.
            QCOMPARE(p.said(), QStringList{QStringLiteral("W:") + refusal});
            QCOMPARE(p.modalWindows, QStringList{QStringLiteral("Pevo Memo Editor")});
            QCOMPARE(prepared, 0);
        }
        // The printing flag is expected to be cleared both when the print is refused and when it
        // goes on.
        QVERIFY(!p.state.reportPrinting);
    }

    void incompleteCriteriaRefused()
    {
        Program p;
        openGradedAssessment(p);
        if (QTest::currentTestFailed())
            return;
        const QString key = p.state.CurrentRevKey;
        // Adds one report row first, so the count below can show that a refusal leaves the report
        // rows alone.
        addReportSubject(p.store, key);
        // COMPLETE "N" makes the criteria incomplete, and FINES 1.0 is a marker that shows whether
        // the fines were recalculated.
        setFirstViolation(p, QStringLiteral("COMPLETE"), QStringLiteral("N"));
        setFirstViolation(p, QStringLiteral("FINES"), 1.0);
        int prepared = 0;
        printCommand(p)->prepareReportTables = [&](TfdmPevo&, const QString&) { ++prepared; };
        print(p);
        QCOMPARE(p.said(),
                 QStringList{QStringLiteral("W:Criteria page has not been completed.  Unable to print report.")});
        QCOMPARE(prepared, 0);
        QVERIFY(p.modalWindows.isEmpty());
        // The fines were recalculated, the report rows left alone.
        QCOMPARE(scalarOnFile(p.file(QStringLiteral("RepMain2.DB")), QStringLiteral("select count(*) from RepMain2"))
                     .toInt(),
                 1);
        p.dm.tPevoViol.first();
        // A value other than the 1.0 marker shows that the fines were recalculated before the
        // refusal.
        QVERIFY(p.dm.tPevoViol.number(QStringLiteral("FINES")) != 1.0);
    }

    void printsThroughThePreview()
    {
        Program p;
        openGradedAssessment(p);
        if (QTest::currentTestFailed())
            return;
        const QString key = p.state.CurrentRevKey;
        // Adds a row named OLD ROW that must not reach the PDF.
        addReportSubject(p.store, key, {{QStringLiteral("Name"), QStringLiteral("OLD ROW")}});
        PrintCommand* command = printCommand(p);
        bool printingWhilePrepared = false;
        // Records the printing flag during preparation, then replaces the key's rows with one
        // subject and three violations.
        command->prepareReportTables = [&](TfdmPevo&, const QString& k) {
            printingWhilePrepared = p.state.reportPrinting;
            // The preparation replaces the old rows.
            p.store.execNamed(QStringLiteral("delete from RepMain2 where Revkey = :k"), {{QStringLiteral(":k"), k}});
            addReportSubject(p.store, k);
            for (int i = 0; i < 3; ++i)
                addReportViolation(p.store, k, QStringLiteral("V%1").arg(i));
        };
        int pages = 0;
        QString suggested;
        // Given the preview, counts its pages, makes chooseFile record the suggested name and
        // accept it unchanged, then saves a PDF.
        command->previewReady = [&](TfReportPreview& preview) {
            pages = preview.pageCount();
            preview.chooseFile = [&](const QString& s) {
                suggested = s;
                return s;
            };
            preview.saveAsPdf();
        };
        print(p);
        // On failure, the message prints every recorded message.
        QVERIFY2(!p.errorSaid(), qPrintable(p.said().join(u'\n')));
        QVERIFY(printingWhilePrepared);
        QVERIFY(!p.state.reportPrinting);
        QCOMPARE(p.modalWindows, QStringList{QStringLiteral("Pevo Report Viewer")});
        // Three violations are expected to fill at least three pages.
        QVERIFY(pages >= 3);
        // The suggested name lies in the Reports folder of the test home.
        QCOMPARE(suggested, QDir(p.home.home()).filePath(QStringLiteral("Reports/PevoReport1234567.PDF")));
        QVERIFY(QFile::exists(suggested));
        const QStringList text = pdfPages(suggested);
        // pdfPages gives one text per page, so its size must match the preview's page count.
        QCOMPARE(text.size(), pages);
        QVERIFY(text[0].contains(QLatin1String("HARBOR LINE TRUCKING")));
        // Joining the pages with form feeds lets a single search cover every page.
        QVERIFY(!text.join(u'\f').contains(QLatin1String("OLD ROW")));
    }

    // Save as PDF never writes over a table file or into the data folder.
    void saveAsPdfKeepsOffTheTables_data()
    {
        QTest::addColumn<QString>("file");
        // One row names an existing table file and the other a new file in the data folder.
        QTest::newRow("Pevo.DB") << "Pevo.DB";
        QTest::newRow("new file in the data folder") << "report.pdf";
    }
    void saveAsPdfKeepsOffTheTables()
    {
        QFETCH(QString, file);
        Program p;
        openGradedAssessment(p);
        if (QTest::currentTestFailed())
            return;
        const QString target = p.file(file);
        printCommand(p)->prepareReportTables = [&](TfdmPevo&, const QString& k) { addReportSubject(p.store, k); };
        printCommand(p)->previewReady = [&](TfReportPreview& preview) {
            preview.chooseFile = [&](const QString&) { return target; };
            preview.saveAsPdf();
        };
        print(p);
        // Both targets are expected to be refused with an error that names the file.
        QVERIFY(p.errorSaid());
        QVERIFY2(p.said().join(u'\n').contains(file), qPrintable(p.said().join(u'\n')));
        // The Pevo table still holds its single row, so it was not written over.
        QCOMPARE(scalarOnFile(p.file(QStringLiteral("Pevo.DB")), QStringLiteral("select count(*) from Pevo")).toInt(),
                 1);
        // Afterwards the target exists only where it existed before (Pevo.DB); the new PDF is not
        // created.
        QCOMPARE(QFile::exists(target), file == QLatin1String("Pevo.DB"));
    }

    void failedPreparationKeepsTheOldRows()
    {
        Program p;
        openGradedAssessment(p);
        if (QTest::currentTestFailed())
            return;
        addReportSubject(p.store, p.state.CurrentRevKey, {{QStringLiteral("Name"), QStringLiteral("OLD ROW")}});
        // Preparation throws before it touches any rows.
        printCommand(p)->prepareReportTables = [](TfdmPevo&, const QString&) {
            throw PevoError(QStringLiteral("Report preparation failed."));
        };
        print(p);
        QVERIFY(p.errorSaid());
        // The old row is expected to survive a failed preparation.
        QCOMPARE(scalarOnFile(p.file(QStringLiteral("RepMain2.DB")), QStringLiteral("select Name from RepMain2")),
                 QVariant(QStringLiteral("OLD ROW")));
    }

    void failuresAreReported_data()
    {
        // When true, preparation succeeds but adds no rows; when false, it throws.
        QTest::addColumn<bool>("connected");
        QTest::newRow("no rows to print") << true;
        QTest::newRow("preparation fails") << false;
    }
    void failuresAreReported()
    {
        QFETCH(bool, connected);
        Program p;
        openGradedAssessment(p);
        if (QTest::currentTestFailed())
            return;
        if (connected)
            printCommand(p)->prepareReportTables = [](TfdmPevo&, const QString&) {};
        else
            printCommand(p)->prepareReportTables = [](TfdmPevo&, const QString&) {
                throw PevoError(QStringLiteral("Report preparation failed."));
            };
        print(p);
        QVERIFY(!p.state.reportPrinting);
        QVERIFY(p.modalWindows.isEmpty());
        if (connected) {
            // With nothing to print, one quick message of kind Q is expected, showing "Unable to
            // create report" for 1.5 seconds.
            QCOMPARE(p.ui.messages.size(), 1);
            QCOMPARE(p.ui.messages[0].kind, QStringLiteral("Q"));
            QCOMPARE(p.ui.messages[0].text, QStringLiteral("Unable to create report"));
            QCOMPARE(p.ui.messages[0].seconds, 1.5);
        } else {
            QVERIFY(p.errorSaid());
            QVERIFY(p.said().join(u'\n').contains(QLatin1String("Report preparation failed.")));
        }
        // The program goes on: the command can run again.
        p.ui.clear();
        // A second run with an empty preparation gives the same quick message, which shows that
        // the failed run left the command usable.
        printCommand(p)->prepareReportTables = [](TfdmPevo&, const QString&) {};
        print(p);
        QCOMPARE(p.said(), QStringList{QStringLiteral("Q:Unable to create report")});
    }
};

// Uses the runTests helper in place of QTEST_MAIN.
int main(int argc, char** argv)
{
    TestPrintCommand tests;
    return runTests(tests, argc, argv);
}

#include "tst_printcommand.moc"
