/*
 * Checks whether the open assessment's charge counts match the recommendation. ChargeCountDiffers
 * gathers each violation of tPevoViol into ChargeFacts, using the case flags, the single-count
 * marking and the CAPREG and PERREG amounts. RecommendedCharges then derives the count from those
 * facts alone. The scan stops at the first mismatch.
 */
#include "rules/ChargeCount.h"

#include "data/DataModule.h"
#include "data/Lookups.h"
#include "data/ProgramState.h"
#include "money/Money.h"
#include "tables/Dataset.h"
#include "util/Finally.h"

#include <cmath>

namespace pevo {

int RecommendedCharges(const ChargeFacts& f)
{
    int c = 1;
    // Only a multi-count, non-individual, fined, non-pattern violation goes past 1. Fifty
    // discovered of 200 checked is 25%, giving a tenth of checked, 20. Nothing checked counts as
    // 0%, giving 3.
    if (!f.singleCountType && !f.individualOrSingleIncident && f.fines != 0
        && f.type222 != QLatin1String("Pattern of Violations")) {
        const double ratio = f.checked == 0 ? 0 : roundHalfEven(100.0 * f.discovered / f.checked);
        c = ratio < 10 ? 3 : int(std::trunc(f.checked * 0.1));
    }
    // The floor of 1 comes before the cap at discovered, so a violation with 0 discovered is
    // recommended 0.
    if (c < 1)
        c = 1;
    if (c > f.discovered)
        c = f.discovered;
    if (!f.s222 && f.capRegH && f.perRegU) {
        const double perCount = roundHalfEven(*f.perRegU);
        // A per-count amount of 0 sets no bound.
        if (perCount != 0) {
            // A 10000 ceiling with a 3000 per-count amount allows 3.33, so a count of 5 drops to
            // 3.
            const double q = roundHalfEven(*f.capRegH) / perCount;
            if (c > q)
                c = int(std::trunc(q));
        }
    }
    return c;
}

bool ChargeCountDiffers(TfdmPevo& dm)
{
    Dataset& v = dm.tPevoViol;
    if (!v.isOpen() || v.isEmpty())
        return false;
    const CaseFlags& flags = dm.state().flags;
    Lookups lookups(dm);
    const qint64 at = v.bookmark();
    // The saved row is restored on every return, including the early true.
    Finally back{[&] { v.gotoBookmark(at); }};
    for (v.first(); !v.eof(); v.next()) {
        const QString type = v.str(QStringLiteral("VIOLTYPE"));
        ChargeFacts f;
        f.singleCountType = lookups.isSingleCount(type);
        f.individualOrSingleIncident = flags.IndividualCase || flags.SingleIncident;
        f.fines = v.number(QStringLiteral("FINES"));
        f.type222 = v.str(QStringLiteral("222Type"));
        f.s222 = v.boolean(QStringLiteral("222"));
        f.discovered = v.integer(QStringLiteral("VIOLDSCV"));
        f.checked = v.integer(QStringLiteral("VIOLCHKD"));
        f.capRegH = lookups.amount(type, QStringLiteral("CAPREG"), QStringLiteral("H"));
        f.perRegU = lookups.amount(type, QStringLiteral("PERREG"), QStringLiteral("U"));
        if (RecommendedCharges(f) != v.integer(QStringLiteral("DOCUMENTED")))
            return true;
    }
    return false;
}

} // namespace pevo
