#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace pevo {

// Line break inside every report text: line feed, then carriage return.
inline const QString kReportLineBreak = QStringLiteral("\n\r");

// Values of one preparation, set or cleared at its start.
struct ReportRun {
    long long ReductionAmount = 0; // the smaller of ReduceMax and the reducible excess over the cap
    QString ReducibleText;
    QString ReductionText;
    QString ReportCaseType; // CASETYPE
    // What the violations' rows read of the assessment, the settings and the calculation.
    QString revKey;
    bool individualOrSingleIncident = false;
    int subjectFactor = 0;     // SCAS_S
    long long reduceMax = 0;   // ReduceMax
    bool finesReduced = false; // FinesReduced
    int programMinimumFine = 0;
    std::optional<double> smallBusinessFactor; // set for a small business only
};

// One row of a report table: field names with the values to store.
using ReportRow = QList<std::pair<const char*, QVariant>>;

} // namespace pevo
