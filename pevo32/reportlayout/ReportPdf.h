#pragma once

#include "reportlayout/TdmReport.h"

#include <QString>

namespace pevo::report {

// Why the report may not be written to `file`, empty when it may: its folder is missing or
// read-only, or the file is a table file (it begins as an SQLite database, or lies in the open
// data folder `dataFolder`).
QString reportTargetProblem(const QString& file, const QString& dataFolder);

// Writes the laid-out report to a PDF file, the fonts embedded, after the checks above. The PDF
// is written beside `file` and renamed over it once whole, so a link named `file` is replaced,
// never followed. Throws PevoError naming the file when it may not or cannot be written.
void writeReportPdf(const TdmReport& report, const QString& file, const QString& dataFolder,
                    const TdmReport::Progress& progress = {});

} // namespace pevo::report
