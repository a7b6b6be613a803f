/*
 * Assembles the assessment-level report texts: the single-incident caption, the review type's
 * name, the gross revenue cap line and the subject calculation text. The last two are joined with
 * kReportLineBreak. The subject text is built from the cap line and from the run's reduction
 * texts, which the caller passes in.
 */
#include "reports/SubjectTexts.h"

#include "money/Money.h"
#include "reports/ReportLookups.h"
#include "reports/ReportRun.h"

#include <algorithm>

namespace pevo {

QString SingleIncidentText(ReportLookups& lookups, int sinType)
{
    return QStringLiteral("Single Incident: ") + lookups.criterionText(QStringLiteral("SINType"), sinType);
}

QString reviewTypeText(const QString& revType, const QString& singleIncident)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"E", "Individual"},
        {"C", "Investigation"},
        {"H", "Shipper Only/Shipper Only Security Contact Review"},
        {"G", "Investigation/Cargo Tank Facility Review"},
        {"F", "Cargo Tank Facility Review"},
        {"J", "Investigation/Security Contact Review"},
        {"N", "Security Contact Review"},
    };
    // "R" is checked before the table because its name is the caller's single-incident text. Any
    // code in neither gives an empty name.
    if (revType == QLatin1String("R"))
        return singleIncident;
    for (const auto& [code, name] : kNames)
        if (revType == QLatin1String(code))
            return QString::fromLatin1(name);
    return {};
}

QString grossRevenueCapLine(bool revenueUnknown, double adjustedRevenue, double leastCap)
{
    // The larger value is shown, so a revenue share of 8000 against a least cap of 5000 prints
    // 8000.
    const QString cap =
        revenueUnknown ? QStringLiteral("Not Applicable") : moneyText(std::max(adjustedRevenue, leastCap), 10);
    return kReportLineBreak + QStringLiteral("Gross Revenue Cap =  ") + cap + kReportLineBreak;
}

QString subjectText(const QString& capLine, const QString& reducibleText, const QString& reductionText,
                    double proposedTotal)
{
    const QString& br = kReportLineBreak;
    // Two breaks before the total leave a blank line between the reduction text and it.
    return capLine + br + reducibleText + br + reductionText + br + br + QStringLiteral("Total Penalty Proposed = ")
        + moneyText(proposedTotal, 7) + br;
}

} // namespace pevo
