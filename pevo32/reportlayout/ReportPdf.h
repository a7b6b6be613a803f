#pragma once

#include "reportlayout/TdmReport.h"

#include <QString>

namespace pevo::report {

// Writes the laid-out report to a PDF file, the fonts embedded. The file is replaced only once
// the whole report is written. Throws PevoError naming the file when it cannot be written.
void writeReportPdf(const TdmReport& report, const QString& file, const TdmReport::Progress& progress = {});

} // namespace pevo::report
