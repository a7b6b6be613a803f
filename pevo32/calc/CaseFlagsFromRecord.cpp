#include "calc/CaseFlagsFromRecord.h"

#include "schema/CaseCodes.h"
#include "schema/CaseFields.h"
#include "tables/Dataset.h"

#include <cmath>

namespace pevo {

namespace P = fields::Pevo;
namespace RT = codes::ReviewType;
namespace CT = codes::CaseType;

namespace {
// The review types the Subject page offers, except Individual ("E").
bool isOtherOfferedReviewType(const QString& t)
{
    return t.size() == 1 && t != RT::Individual && QLatin1String(RT::Buttons).contains(t);
}
} // namespace

CaseFlags caseFlagsFromRecord(const Dataset& pevo, const Settings& settings)
{
    const QString review = pevo.str(P::REVTYPE);
    const QString caseType = pevo.str(P::CASETYPE);
    CaseFlags f;
    f.SingleIncident = review == RT::SingleIncident;
    f.IndividualCase = review == RT::Individual || caseType == CT::Individual;
    f.HHGCase = caseType == CT::HHG;
    f.HHGSafetyCase = caseType == CT::HHGBrevan;
    if (review == RT::Individual)
        f.SmallBusiness = false; // applying the Individual review type clears the mark
    else if (pevo.isNull(P::SBREFA) && isOtherOfferedReviewType(review))
        f.SmallBusiness = true; // with no choice made, applying a review type chooses "Yes"
    else
        f.SmallBusiness = pevo.boolean(P::SBREFA);
    f.RevenuePercent = f.SmallBusiness ? settings.SmallBusinessRevenueRate : settings.RevenueRate;
    return f;
}

} // namespace pevo
