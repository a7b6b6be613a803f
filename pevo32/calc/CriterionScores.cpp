#include "calc/CriterionScores.h"

#include "data/Lookups.h"
#include "schema/CaseFields.h"
#include "schema/SchemaRegistry.h"

#include <cmath>

namespace pevo {

namespace P = fields::Pevo;
namespace V = fields::PevoViol;

namespace {
// An integer criteria field that holds it has not been chosen yet.
constexpr int kNotChosen = -1;
} // namespace

CriterionScores::CriterionScores(Lookups& lookups)
{
    const auto add = [&](const char* field, Kind kind, const char* table, const char* criterion = "") {
        const QString t = QString::fromLatin1(table), c = QString::fromLatin1(criterion);
        m_sources << Source{QString::fromLatin1(field), kind, t, c, lookups.criterionScores(t, c)};
    };
    add(P::HISTORYS, Kind::Any, "HistoryLU");
    add(P::GOODFAITH, Kind::Any, "OtherMattersLU");
    add(P::CULPABILITY, Kind::Any, "CulpabilityLU");
    add(V::CIRCUMSTANCES, Kind::Other, "CircumstancesLU");
    add(V::CIRCUMSTANCES, Kind::Household, "CircumstancesHHGLU");
    add(V::Gravity, Kind::Other, "GravityLU");
    add(V::HARM, Kind::Household, "HHGCrit", "M");
    add(V::COMPENSATION, Kind::Household, "HHGCrit", "P");
}

QString CriterionScores::problem(const QString& field, bool household, const QVariant& stored) const
{
    if (stored.isNull() || stored.toString().trimmed().isEmpty())
        return {};
    const double d = stored.toDouble();
    if (d == kNotChosen)
        return {};
    for (const Source& s : m_sources) {
        if (s.field != field || (s.kind == Kind::Household && !household) || (s.kind == Kind::Other && household))
            continue;
        if (d == std::trunc(d) && s.scores.contains(int(d)))
            return {};
        const TableDef* def = schema::findTable(s.table);
        const QString where = def ? def->fileName : s.table;
        return s.criterion.isEmpty() ? QStringLiteral("not a score of %1").arg(where)
                                     : QStringLiteral("not a score of %1 for criterion %2").arg(where, s.criterion);
    }
    return {};
}

} // namespace pevo
