/*
 * Answers the report's reference lookups, opening each table on first use. When no row matches, it
 * gives empty text or no value.
 */
#include "reports/ReportLookups.h"

#include "data/DataModule.h"
#include "tables/Dataset.h"

namespace pevo {

namespace {
Dataset& opened(Dataset& ds)
{
    if (!ds.isOpen())
        ds.open();
    return ds;
}
} // namespace

QString ReportLookups::householdGoodsText(const QString& criterion, int score)
{
    Dataset& crit = opened(m_dm.tHHGCrit);
    // Household-goods texts are always looked up under case type "G", whatever the report's own
    // case type is.
    return crit.locate({QStringLiteral("CaseType"), QStringLiteral("Criterion"), QStringLiteral("Score")},
                       {QStringLiteral("G"), criterion, score})
        ? crit.str(QStringLiteral("Text"))
        : QString();
}

std::optional<QString> ReportLookups::typeDescription(const QString& violType)
{
    Dataset& cat = opened(m_dm.trPevoVioCat);
    // A failed locate gives no value, so callers can tell a missing row from an empty description.
    if (!cat.locate(QStringLiteral("VIOLTYPE"), violType))
        return std::nullopt;
    return cat.str(QStringLiteral("DESCRIPTION"));
}

std::optional<double> ReportLookups::ceiling(const QString& violType)
{
    return m_lookups.amount(violType, QStringLiteral("CAPREG"), QStringLiteral("H"));
}

} // namespace pevo
