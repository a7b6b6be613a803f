#include "Commands.h"

#include "CliCommon.h"
#include "reportlayout/ReportOptions.h"
#include "reportlayout/ReportPdf.h"
#include "reportlayout/TdmReport.h"
#include "reports/ReportPreparation.h"
#include "version/ProgramVersion.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace pevo::cli {

int report(const QStringList& args)
{
    // --pdf FILE, then what every assessment command takes.
    QStringList rest = args;
    const int at = int(rest.indexOf(QStringLiteral("--pdf")));
    if (at < 0 || at + 1 >= rest.size() || rest.count(QStringLiteral("--pdf")) != 1)
        return usage();
    const QString pdf = rest.takeAt(at + 1);
    rest.removeAt(at);
    int code = 0;
    const auto a = assessmentArgs(rest, &code);
    if (!a)
        return code;
    // Known before anything is prepared, so a wrong target changes nothing.
    if (const QString problem = report::reportTargetProblem(pdf, a->folder); !problem.isEmpty())
        return fail(problem);
    AssessmentSession s(*a);
    s.state.ProgramVersion = ReadProgramVersion();
    // As the print command: the calculation, then the report tables, then the report.
    PrepareReportData(s.dm);
    report::TdmReport rep(report::readReportRows(s.store, a->key), report::reportOptionsFromSettings());
    rep.layout();
    report::writeReportPdf(rep, pdf, a->folder);
    QTextStream(stdout) << "Wrote the report of " << a->key << " (" << rep.pageCount() << " pages) to "
                        << QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()) << '\n';
    return 0;
}

} // namespace pevo::cli
