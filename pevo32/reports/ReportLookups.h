#pragma once

#include "data/Lookups.h"

#include <QString>
#include <optional>

namespace pevo {

class TfdmPevo;

// The reference rows the report texts are made of. A row that is missing gives empty text or
// no value; it never stops a preparation.
class ReportLookups {
public:
    explicit ReportLookups(TfdmPevo& dm) : m_dm(dm), m_lookups(dm) { }

    // Text of a score in a criterion table (HistoryLU, GravityLU, CircumstancesLU, ...).
    QString criterionText(const QString& table, int score) { return m_lookups.criterionText(table, score); }
    // HHGCrit text of a household-goods score: criterion "M" harm, "P" compensation.
    QString householdGoodsText(const QString& criterion, int score);
    // Pevoviocat DESCRIPTION of a violation type; no value when the type has no row.
    std::optional<QString> typeDescription(const QString& violType);
    bool isEgregious(const QString& violType) { return m_lookups.isEgregious(violType); }
    // The type's CAPREG ceiling; no value when it has none.
    std::optional<double> ceiling(const QString& violType);

private:
    TfdmPevo& m_dm;
    Lookups m_lookups;
};

} // namespace pevo
