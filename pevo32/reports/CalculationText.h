#pragma once

#include "reports/ReportRun.h"

#include <QString>
#include <optional>

namespace pevo {

// What one violation's calculation text is made of, as its report row holds it.
struct CalculationFigures {
    bool section222 = false;
    bool egregiousCrash = false;
    bool zero = false;
    bool fatal = false; // the violation's Gravity_Fatal is "Y"
    double minFine = 0; // the violation's MinFine and MaxFine as stored
    double maxFine = 0;
    int points = 0; // criteria points, 0 or more
    int initFine = 0;
    double fines = 0;
    double pevoMin = 0; // the floor the report row shows
    bool statutory = false;
    int documented = 0;
    std::optional<long long> ceiling{}; // the type's CAPREG amount in whole dollars, if any
};

struct CalculationText {
    QString text;
    bool reduced = false; // the text shows a reduction
};

// The violation's calculation text. A reducible violation also starts the run's reduction
// texts, which the preparation finishes after the last violation.
CalculationText violationCalculationText(const CalculationFigures& f, ReportRun& run);

} // namespace pevo
