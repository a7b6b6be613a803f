#pragma once

#include "reports/ReportRun.h"

namespace pevo {

class Dataset;
class ReportLookups;

// The RepViols2 row of the violation that is the current row of `source` (the report query:
// the violation's columns and its assessment's). Adds the violation to the run's reduction
// texts when it is reducible.
ReportRow PrepareReportViolation(const Dataset& source, ReportRun& run, ReportLookups& lookups);

// The violation's group title, from its type code.
QString violationGroup(const QString& violType);

// The extent sentence: "High (3 Discovered out of 12 Checked = 25%)".
QString extentSentence(int discovered, int checked, bool oneOfOneLow);

// Discovered out of checked as a whole percentage, ties to even; 0 when nothing was checked.
long long extentPercent(int discovered, int checked);

} // namespace pevo
