#include "calc/CaseFlagsFromRecord.h"

#include "data/DataModule.h"

#include "data/Configuration.h"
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

void loadCalculationSettings(Dataset& cfg, Settings& s)
{
    Configuration(cfg).loadCreationSettings(s);
    const auto value = [&cfg](const char* key) {
        return cfg.locate(QStringLiteral("CFGKEY"), QString::fromLatin1(key))
            ? int(std::nearbyint(cfg.number(QStringLiteral("VALUE"))))
            : 0;
    };
    s.AssessedCap = value("ADCAP");
    s.MinimumCalcFine = value("ADMIN");
    s.MinimumCalcFineIndividual = value("ADIND");
}

void openForCalculation(TfdmPevo& dm, const QString& key)
{
    ProgramState& state = dm.state();
    loadCalculationSettings(dm.tPevoCfg, state.settings);
    dm.tPevo.setFilter({{QStringLiteral("REVKEY"), key}});
    dm.tPevo.open();
    dm.tPevoViol.open();
    state.CurrentRevKey = key;
    state.flags = caseFlagsFromRecord(dm.tPevo, state.settings);
}

} // namespace pevo
