#pragma once

#include "reports/CalculationText.h"

#include <QString>

namespace pevo {

// The formula lines of a violation's calculation text. Every line's result is what its own
// figures give (amounts as the calculation uses them, cents included; a percentage step cut to
// whole dollars); where the range ends, the minimum fine or the statutory maximum then change the
// fine, or the calculation's own rounding does, a line names it and the amount kept.
QString formulaBlock(const CalculationFigures& f, const ReportRun& run);

// A small-business factor as its percentage: 0.8 gives "80%", 0.755 "75.5%".
QString factorPercentText(double factor);

} // namespace pevo
