/*
 * Backs the criteria editor with one dataset per grid, opened at construction and closed at
 * destruction. It keeps three min and max score totals that are summed in SQL across each scheme's
 * criterion tables. After an edit is posted, the totals that grid feeds are recomputed and the
 * table store is told of the change. editProblem and editQuestion are meant to be called before a
 * value is saved.
 */
#include "rules/CriteriaEditing.h"

#include "errors/PevoError.h"
#include "schema/ReferenceFields.h"
#include "tables/TableStore.h"

#include <limits>

namespace pevo {

namespace {

namespace C = fields::Criterion;

// Each query adds the highest and lowest score of every table of one scheme. HHGCrit is joined
// twice, once for each criterion letter.
const QString kViolatorTotals = QStringLiteral("select max(h.score) + max(o.score) + max(c.score) as max_total,\n"
                                               "min(h.score) + min(o.score) + min(c.score) as min_total\n"
                                               "from HistoryLU h, OtherMattersLU o, CulpabilityLU c");
const QString kHHGTotals = QStringLiteral("select max(c.score) + max(m.score) + max(p.score) as max_total,\n"
                                          "min(c.score) + min(m.score) + min(p.score) as min_total\n"
                                          "from CircumstancesLU c, HHGCrit m, HHGCrit p\n"
                                          "where m.criterion = 'M'\n"
                                          "and p.criterion = 'P'");
const QString kOtherTotals = QStringLiteral("select max(e.score) + max(c.score) + max(g.score) as max_total,\n"
                                            "min(e.score) + min(c.score) + min(g.score) as min_total\n"
                                            "from ExtentLU e, CircumstancesLU c, GravityLU g");

const QString& totalsQuery(TotalKind kind)
{
    switch (kind) {
    case TotalKind::Violator:
        return kViolatorTotals;
    case TotalKind::HHGViolation:
        return kHHGTotals;
    case TotalKind::OtherViolation:
        break;
    }
    // OtherViolation breaks out of the switch to this return, which also serves any value outside
    // the enum.
    return kOtherTotals;
}

// Smallest and largest value a whole-number field holds.
std::pair<qint64, qint64> wholeRange(FieldType type)
{
    // Int16 fields allow -32768 to 32767. Every other non-text type is held to the 32-bit range.
    if (type == FieldType::Int16)
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
}

} // namespace

const QList<CriterionGrid>& CriteriaEditing::grids()
{
    using T = TotalKind;
    // The order fixes the index used by grid(), afterPost and editProblem. Circumstances feeds two
    // totals because both violation queries read CircumstancesLU. The two HHG grids share one
    // table, split by the criterion filter.
    static const QList<CriterionGrid> all{
        {QStringLiteral("History Text (Violator)"), QStringLiteral("HistoryLU"), {}, {T::Violator}},
        {QStringLiteral("Other Matters Text (Violator)"), QStringLiteral("OtherMattersLU"), {}, {T::Violator}},
        {QStringLiteral("Culpability Text (Violator)"), QStringLiteral("CulpabilityLU"), {}, {T::Violator}},
        {QStringLiteral("HHG Compensation Text (Violation)"),
         QStringLiteral("HHGCrit"),
         QStringLiteral("P"),
         {T::HHGViolation}},
        {QStringLiteral("HHG Harm to Shipper Text (Violation)"),
         QStringLiteral("HHGCrit"),
         QStringLiteral("M"),
         {T::HHGViolation}},
        {QStringLiteral("Gravity Text (Violation)"), QStringLiteral("GravityLU"), {}, {T::OtherViolation}},
        {QStringLiteral("Extent Text (Violation)"), QStringLiteral("ExtentLU"), {}, {T::OtherViolation}},
        {QStringLiteral("Circumstances Text (Violation)"),
         QStringLiteral("CircumstancesLU"),
         {},
         {T::HHGViolation, T::OtherViolation}},
    };
    return all;
}

CriteriaEditing::CriteriaEditing(TableStore& store) : m_store(store)
{
    const QList<CriterionGrid>& all = grids();
    for (int i = 0; i < all.size(); ++i) {
        auto ds = std::make_unique<Dataset>(store, QStringLiteral("critEd%1").arg(i));
        ds->setTableName(all[i].table);
        if (!all[i].criterion.isEmpty())
            ds->setFilter({{QString::fromLatin1(fields::HHGCrit::Criterion), all[i].criterion}});
        // The captured index tells afterPost which grid was saved. The datasets live in m_grids
        // and are closed in the destructor.
        ds->afterPost = [this, i](Dataset&) { afterPost(i); };
        ds->open();
        m_grids.push_back(std::move(ds));
    }
    // All three totals are filled here so totals() has values before any edit.
    for (TotalKind kind : {TotalKind::Violator, TotalKind::HHGViolation, TotalKind::OtherViolation})
        recompute(kind);
}

CriteriaEditing::~CriteriaEditing()
{
    for (const auto& ds : m_grids)
        ds->close();
}

void CriteriaEditing::recompute(TotalKind kind)
{
    QSqlQuery q = m_store.exec(totalsQuery(kind));
    ScoreTotals t;
    // When the query gives no row, the totals stay empty strings. The query is finished before
    // listeners are told.
    if (q.next()) {
        t.max = q.value(0).toString();
        t.min = q.value(1).toString();
    }
    q.finish();
    m_totals.at(int(kind)) = t;
    if (totalsChanged)
        totalsChanged();
}

void CriteriaEditing::afterPost(int index)
{
    const CriterionGrid& g = grids().at(index);
    // Totals are recomputed first, then the store is told of the table change along with the
    // dataset that made it.
    for (TotalKind kind : g.affects)
        recompute(kind);
    m_store.tableChanged(g.table, m_grids.at(index).get());
}

QString CriteriaEditing::editProblem(int index, const QString& field, const QVariant& value) const
{
    const FieldDef def = m_grids.at(index)->fieldDef(field);
    const QString text = value.toString().trimmed();
    // A text field only has to be non-blank once trimmed. A number must parse whole and lie in
    // range, so "40000" is refused for an Int16 field.
    if (def.type == FieldType::Text) {
        if (text.isEmpty())
            return QStringLiteral("The %1 may not be empty.").arg(field);
        return {};
    }
    const auto [low, high] = wholeRange(def.type);
    bool ok = false;
    const qint64 n = text.toLongLong(&ok); // "12.5", "1e3" and words fail
    if (!ok || n < low || n > high)
        return QStringLiteral("'%1' is not a valid %2: enter a whole number from %3 to %4.")
            .arg(value.toString(), field)
            .arg(low)
            .arg(high);
    return {};
}

QString CriteriaEditing::editQuestion(int index, const QString& field, const QVariant& before,
                                      const QVariant& value) const
{
    const QString old = before.toString();
    // The question is asked only for ExtentLU's Text column, matched case-insensitively, when the
    // old value is exactly "Low" or "High" and actually changes. "Low" to "Lower" asks; "Medium"
    // to "Mid" does not.
    if (grids().at(index).table != QLatin1String("ExtentLU")
        || field.compare(QLatin1String(C::Text), Qt::CaseInsensitive) != 0
        || (old != QLatin1String("Low") && old != QLatin1String("High")) || value.toString() == old)
        return {};
    return QStringLiteral(
               "The fine calculation finds this Extent level by its text \"%1\". Renamed, it is no "
               "longer found, and every violation with a %1 extent gets an extent score of 0.\n\rRename it anyway?")
        .arg(old);
}

} // namespace pevo
