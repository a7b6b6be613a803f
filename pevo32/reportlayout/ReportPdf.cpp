#include "reportlayout/ReportPdf.h"

#include "errors/PevoError.h"

#include <QDir>
#include <QPdfWriter>
#include <QSaveFile>

namespace pevo::report {

void writeReportPdf(const TdmReport& report, const QString& file, const TdmReport::Progress& progress)
{
    QSaveFile out(file);
    const auto failed = [&] {
        return PevoError(QStringLiteral("Unable to write the report to %1: %2. Choose a folder you may write to.")
                             .arg(QDir::toNativeSeparators(file), out.errorString()));
    };
    if (!out.open(QIODevice::WriteOnly))
        throw failed();
    {
        QPdfWriter pdf(&out);
        pdf.setTitle(QStringLiteral("Pevo Report"));
        pdf.setCreator(QStringLiteral("Pevo"));
        pdf.setResolution(1200);
        pdf.setPageLayout(TdmReport::pageLayout());
        report.paint(pdf, progress);
    }
    if (!out.commit())
        throw failed();
}

} // namespace pevo::report
