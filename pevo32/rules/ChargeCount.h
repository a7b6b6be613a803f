#pragma once

// The number-charged test of the print command's memo rule.

#include <QString>
#include <optional>

namespace pevo {

class TfdmPevo;

// What the recommended number of charges of one violation depends on.
struct ChargeFacts {
    bool singleCountType = false;            // Pevoviocat marks the type "Single"
    bool individualOrSingleIncident = false; // IndividualCase or SingleIncident
    double fines = 0;                        // FINES
    QString type222;                         // 222Type
    bool s222 = false;                       // 222
    int discovered = 0;                      // VIOLDSCV
    int checked = 0;                         // VIOLCHKD
    std::optional<double> capRegH, perRegU;  // PevoFines CAPREG "H" and PERREG "U" amounts
};

// Recommended number of charges: 3 below a 10% ratio, else a tenth of those checked; 1 for a
// single count; never more than discovered nor, under a ceiling, than ceiling / per-count amount.
int RecommendedCharges(const ChargeFacts& facts);

// True when some violation of the open assessment (tPevoViol) is charged a number of times other
// than recommended. Keeps the dataset's current row.
bool ChargeCountDiffers(TfdmPevo& dm);

} // namespace pevo
