/*
 * Runs the Print command for the open assessment. install sets the main window's Print hook to
 * PrintPevoRepNew1Click. That method requires a memo where one is needed, raises the
 * reportPrinting flag, calculates the fines and calls PrintAssessmentReport. PrintAssessmentReport
 * requires every violation to be complete, runs prepareReportTables and then RunReport, which lays
 * out, previews and prints. restrictViolations keeps tPevoViol filtered to the current assessment
 * key; prepareReportTables and previewReady are replaceable hooks, and one printer is reused
 * across prints.
 */
#include "shell/PrintCommand.h"

#include "calc/FineCalculation.h"
#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "errors/PevoError.h"
#include "paths/ProgramHome.h"
#include "reportlayout/ReportOptions.h"
#include "reportlayout/TdmReport.h"
#include "rules/ChargeCount.h"
#include "shell/AssessmentCommands.h"
#include "shell/PevoMain.h"
#include "shell/ReportPreview.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"
#include "ui/WaitCursor.h"
#include "util/Finally.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QProgressDialog>

namespace pevo {

namespace {
// The violation column that links a row to its assessment.
const QString kKey = QStringLiteral("REVKEY");
} // namespace

PrintCommand::PrintCommand(TfPevo& main, AssessmentCommands& commands)
    : QObject(&main), m_main(main), m_commands(commands)
{
    setObjectName(QStringLiteral("PrintCommand"));
    // Until a preparation is supplied, every print attempt stops here; the error passes up to the
    // caller, since it is thrown outside RunReport's catch.
    prepareReportTables = [](TfdmPevo&, const QString&) {
        throw PevoError(QStringLiteral("Report preparation is not available."));
    };
}

PrintCommand::~PrintCommand() = default;

void PrintCommand::install()
{
    m_main.commands.Print = [this] { PrintPevoRepNew1Click(); };
}

TfdmPevo& PrintCommand::dm() const
{
    TfdmPevo* d = m_main.dataModule();
    // A missing data folder becomes an error instead of a null dereference.
    if (!d)
        throw PevoError(QStringLiteral("No data folder is open."));
    return *d;
}

QString PrintCommand::suggestedReportFile(const QString& nrvNum)
{
    // A number of " 123 " gives Reports/PevoReport123.PDF under the program home.
    return QDir(programHome())
        .filePath(QStringLiteral("Reports/PevoReport") + nrvNum.trimmed() + QStringLiteral(".PDF"));
}

void PrintCommand::restrictViolations()
{
    Dataset& v = dm().tPevoViol;
    const QString key = m_main.state().CurrentRevKey;
    // Reopening is skipped when the table is already open with this filter and its current row is
    // empty or belongs to the key.
    if (v.isOpen() && (v.isEmpty() || v.str(kKey) == key) && v.filter() == Dataset::Filter{{kKey, key}})
        return;
    v.close();
    v.setFilter({{kKey, key}});
    v.open();
}

void PrintCommand::PrintPevoRepNew1Click()
{
    TfdmPevo& d = dm();
    ProgramState& s = m_main.state();
    Dataset& t = d.tPevo;
    if (s.CurrentRevKey.isEmpty() || !t.isOpen() || t.isEmpty())
        throw PevoError(QStringLiteral("No assessment is open to print."));

    // Reasons are checked in order (culpability, then other matters, then charge count), and only
    // the first is shown. The charge count needs the violations restricted first.
    if (t.str(QStringLiteral("NOTE")).isEmpty()) {
        QString reason;
        if (t.integer(QStringLiteral("CULPABILITY")) != 0)
            reason = QStringLiteral("You must explain the Culpability in the Memo section.");
        else if (t.integer(QStringLiteral("GOODFAITH")) != 0)
            reason = QStringLiteral("You must explain the Other Matters in the Memo section.");
        else {
            restrictViolations();
            if (ChargeCountDiffers(d))
                reason = QStringLiteral("You must explain the number charged in the Memo section.");
        }
        if (!reason.isEmpty()) {
            m_main.ui().ShowMessageKind(reason, MessageKind::Warning);
            // Printing stops after the warning, whether or not the memo opens; the user has to
            // print again.
            if (m_main.commands.Memo)
                m_main.commands.Memo();
            return;
        }
    }

    s.reportPrinting = true;
    // The flag drops on every exit, including a thrown error.
    Finally done{[&s] { s.reportPrinting = false; }};
    WaitCursor wait;
    restrictViolations();
    CalculateAssessmentFines(d);
    PrintAssessmentReport();
}

void PrintCommand::PrintAssessmentReport()
{
    TfdmPevo& d = dm();
    const QString key = m_main.state().CurrentRevKey;
    restrictViolations();
    Dataset& v = d.tPevoViol;
    bool complete = true;
    // Any value other than "Y", including empty, makes a row incomplete, and the loop stops at the
    // first such row; the table is then rewound.
    for (v.first(); !v.eof() && complete; v.next())
        complete = v.str(QStringLiteral("COMPLETE")) == QLatin1String("Y");
    v.first();
    if (!complete) {
        m_main.ui().ShowMessageKind(QStringLiteral("Criteria page has not been completed.  Unable to print report."),
                                    MessageKind::Warning);
        return;
    }

    WaitCursor wait;
    // The preparation replaces the assessment's report rows in one change, so a failed one
    // leaves the previous rows.
    prepareReportTables(d, key);
    // Reached only when the preparation returned without throwing.
    RunReport(key);
}

void PrintCommand::RunReport(const QString& key)
{
    try {
        // Failures in reading the rows, laying out, previewing or printing all end in the short
        // message below.
        report::TdmReport rep(report::readReportRows(dm().store(), key), report::reportOptionsFromSettings());
        {
            // Long reports show how far the lay-out has come; the window keeps drawing meanwhile.
            QProgressDialog progress(QStringLiteral("Preparing the report..."), QString(), 0, 1, &m_main);
            progress.setWindowTitle(QStringLiteral("Pevo Report"));
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(500);
            rep.layout([&progress](int done, int total) {
                progress.setMaximum(total);
                progress.setValue(done);
            });
        }
        // The printer is built once, with the report's page layout, so choices made in one preview
        // carry into later prints.
        if (!m_printer) {
            m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            m_printer->setPageLayout(report::TdmReport::pageLayout());
        }
        m_printer->setDocName(QStringLiteral("Pevo Report"));
        TfReportPreview preview(rep, *m_printer, suggestedReportFile(rep.data().subject.nrvNum), dm().store().folder(),
                                m_main.ui(), &m_main);
        // The preview opens its dialogs through the same exec hook the commands use.
        preview.exec = m_commands.exec;
        // Lets an outside caller reach the preview before it is run.
        if (previewReady)
            previewReady(preview);
        m_commands.exec(preview);
    } catch (const std::exception&) {
        m_main.ui().QuikMsg(QStringLiteral("Unable to create report"), 1.5);
    }
}

} // namespace pevo
