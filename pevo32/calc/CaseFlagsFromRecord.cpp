#include "calc/CaseFlagsFromRecord.h"

#include "tables/Dataset.h"

#include <cmath>

namespace pevo {

namespace {
// The review types the Subject page offers, except Individual ("E").
bool isOtherOfferedReviewType(const QString& t)
{
    static const QStringList offered{QStringLiteral("C"), QStringLiteral("G"), QStringLiteral("J"), QStringLiteral("F"),
                                     QStringLiteral("N"), QStringLiteral("R"), QStringLiteral("H")};
    return offered.contains(t);
}
} // namespace

CaseFlags caseFlagsFromRecord(const Dataset& pevo, const Settings& settings)
{
    const QString review = pevo.str(QStringLiteral("REVTYPE"));
    const QString caseType = pevo.str(QStringLiteral("CASETYPE"));
    CaseFlags f;
    f.SingleIncident = review == QLatin1String("R");
    f.IndividualCase = review == QLatin1String("E") || caseType == QLatin1String("E");
    f.HHGCase = caseType == QLatin1String("G");
    f.HHGSafetyCase = caseType == QLatin1String("X");
    const QString sb = QStringLiteral("SBREFA");
    if (review == QLatin1String("E"))
        f.SmallBusiness = false; // applying the Individual review type clears the mark
    else if (pevo.isNull(sb) && isOtherOfferedReviewType(review))
        f.SmallBusiness = true;  // with no choice made, applying a review type chooses "Yes"
    else
        f.SmallBusiness = pevo.boolean(sb);
    f.RevenuePercent = f.SmallBusiness ? settings.SmallBusinessRevenueRate : settings.RevenueRate;
    return f;
}

} // namespace pevo
