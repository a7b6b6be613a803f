/*
 * Answers the calculation's questions from the reference tables through the data module's
 * datasets, opening each one on first use. Flags and amounts come from Pevoviocat and PevoFines.
 * Amounts come one row at a time, or all at once in a hash whose keys match amountKey. Criterion
 * lookups map a schema table name to the module's own dataset over that table through a fixed
 * list. When the list has no such dataset, criterionText builds a temporary one. Gravity and HHG
 * level queries are opened on a dataset the caller supplies.
 */
#include "data/Lookups.h"

#include "data/DataModule.h"
#include "schema/ReferenceFields.h"
#include "schema/SchemaRegistry.h"
#include "tables/Dataset.h"

namespace pevo {

namespace F = fields::PevoFines;
namespace Cat = fields::Pevoviocat;
namespace C = fields::Criterion;
namespace US = fields::PevoViolUS;

namespace {

// Opens a dataset only when it is closed and returns the same dataset, so a lookup can chain on
// it.
Dataset& opened(Dataset& ds)
{
    if (!ds.isOpen())
        ds.open();
    return ds;
}

// The module's dataset over each criterion table, so a lookup sees the rows the pages show.
struct CriterionDataset {
    const char* table;
    // Member pointer, applied to the module passed in, that picks which dataset serves this table.
    Dataset TfdmPevo::*dataset;
};
const CriterionDataset kCriterionDatasets[] = {
    {"HistoryLU", &TfdmPevo::tHistoryLU},
    {"CulpabilityLU", &TfdmPevo::tCulpabilityLU},
    {"OtherMattersLU", &TfdmPevo::tOtherMattersLU},
    {"SINType", &TfdmPevo::tSinType},
    {"GravityLU", &TfdmPevo::tPevoCritG},
    {"CircumstancesLU", &TfdmPevo::tCritCirc},
    {"CircumstancesHHGLU", &TfdmPevo::tCritCircHHG},
    {"HHGCrit", &TfdmPevo::tHHGCrit},
    {"ExtentLU", &TfdmPevo::tExtentLU},
};

} // namespace

bool Lookups::isStatutory(const QString& violType)
{
    Dataset& cat = opened(m_dm.tPevoViolCat);
    // Only the first row of the type is checked; when it is missing or MinFine is off, the answer
    // is false.
    return cat.locate(F::ViolType, violType) && cat.boolean(Cat::MinFine);
}

bool Lookups::isEgregious(const QString& violType)
{
    // Unlike isStatutory, this is a search over both fields, so any row of the type with
    // EgregiousHOS set gives true.
    return opened(m_dm.tPevoViolCat).locate({F::ViolType, Cat::EgregiousHOS}, {violType, true});
}

bool Lookups::isSingleCount(const QString& violType)
{
    return opened(m_dm.tPevoViolCat).locate({F::ViolType, Cat::Single}, {violType, true});
}

bool Lookups::isHMSevere(const QString& violType)
{
    Dataset& cat = opened(m_dm.tPevoViolCat);
    return cat.locate(F::ViolType, violType) && cat.boolean(Cat::HMSevere);
}

std::optional<double> Lookups::amount(const QString& violType, const QString& kind, const QString& limit)
{
    Dataset& fines = opened(m_dm.tPevoFines);
    // The first row matching all three fields gives the amount.
    if (!fines.locate({F::ViolType, F::Kind, F::Limit}, {violType, kind, limit}))
        return std::nullopt;
    return fines.number(F::Money);
}

QString Lookups::amountKey(const QString& violType, const QString& kind, const QString& limit)
{
    // Tab-joined, so ("A", "B", "C") gives "A\tB\tC"; keys stay distinct as long as no part
    // contains a tab.
    return violType + QLatin1Char('\t') + kind + QLatin1Char('\t') + limit;
}

QHash<QString, double> Lookups::amounts()
{
    Dataset& fines = opened(m_dm.tPevoFines);
    const int type = fines.fieldIndex(F::ViolType), kind = fines.fieldIndex(F::Kind);
    const int limit = fines.fieldIndex(F::Limit), money = fines.fieldIndex(F::Money);
    QHash<QString, double> all;
    for (int row = 0; row < fines.recordCount(); ++row) {
        const QString key = amountKey(fines.valueAt(row, type).toString(), fines.valueAt(row, kind).toString(),
                                      fines.valueAt(row, limit).toString());
        // Keeping the first row for each key gives the same amount as amount(), whose search also
        // stops at the first match.
        if (!all.contains(key))
            all.insert(key, fines.valueAt(row, money).toDouble());
    }
    return all;
}

namespace {
Dataset* criterionDataset(TfdmPevo& dm, const TableDef& def)
{
    for (const CriterionDataset& c : kCriterionDatasets)
        if (def.tableName().compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0)
            return &opened(dm.*c.dataset);
    return nullptr;
}
} // namespace

QString Lookups::criterionText(const QString& table, int score)
{
    const TableDef* def = schema::findTable(table);
    // Tables without both a Score and a Text field give empty text.
    if (!def || !def->field(C::Score) || !def->field(C::Text))
        return {};
    if (Dataset* ds = criterionDataset(m_dm, *def))
        return ds->locate(C::Score, score) ? ds->str(C::Text) : QString();
    // A scored table the module keeps no dataset for (PevoCrit, PredatorScore).
    Dataset ds(m_dm.store(), QStringLiteral("criterionLookup"));
    ds.setTableName(def->fileName);
    ds.open();
    return ds.locate(C::Score, score) ? ds.str(C::Text) : QString();
}

QSet<int> Lookups::criterionScores(const QString& table, const QString& criterion)
{
    QSet<int> scores;
    const TableDef* def = schema::findTable(table);
    Dataset* ds = def ? criterionDataset(m_dm, *def) : nullptr;
    // Unlike criterionText, a table the module keeps no dataset for gives an empty set.
    if (!ds)
        return scores;
    const int score = ds->fieldIndex(C::Score);
    const int of = criterion.isEmpty() ? -1 : ds->fieldIndex(fields::HHGCrit::Criterion);
    for (int row = 0; row < ds->recordCount(); ++row) {
        const QVariant value = ds->valueAt(row, score);
        // Rows with a null score are skipped; an empty criterion takes every row.
        if (!value.isNull() && (of < 0 || ds->valueAt(row, of).toString() == criterion))
            scores.insert(value.toInt());
    }
    return scores;
}

int Lookups::extentScore(const QString& lowOrHigh)
{
    Dataset& extent = opened(m_dm.tExtentLU);
    // A text that is not found gives 0.
    return extent.locate(C::Text, lowOrHigh) ? extent.integer(C::Score) : 0;
}

int Lookups::fatalGravityScore()
{
    Dataset& q = m_dm.qfatality;
    q.close(); // read the table as it is now
    q.open();
    // max over no rows gives a null Fatal_score, which is read as 0, as is an empty result.
    const int score =
        (q.first() && !q.isNull(QStringLiteral("Fatal_score"))) ? q.integer(QStringLiteral("Fatal_score")) : 0;
    q.close();
    return score;
}

void Lookups::openGravityLevels(Dataset& query, const QString& critical)
{
    // A marked section sees its own mark and the unmarked levels; an unmarked one sees "N" and the unmarked.
    // Union drops rows that two branches both give.
    query.setSql(QStringLiteral("Select * from GravityLU where critical = ?\n"
                                "Union Select * from GravityLU where critical = 'N' and coalesce(?, '') = ''\n"
                                "Union Select * from GravityLU where critical is null\n"
                                "Order by Score"),
                 {critical, critical});
    query.open();
}

void Lookups::openHHGLevels(Dataset& query, const QString& criterion)
{
    query.setSql(QStringLiteral("Select CASETYPE,CRITERION,SCORE,TEXT FROM HHGCRIT WHERE CRITERION = ? Order by Score"),
                 {criterion});
    query.open();
}

QString Lookups::partNumber(const QString& primarySection)
{
    const qsizetype dot = primarySection.indexOf(QLatin1Char('.'));
    // Examples: ".5" gives "0", "5.1" gives "5", "40.3" gives "40", "395.8" gives "395", and
    // "1234", which has no dot, gives "123".
    if (dot == 0)
        return QStringLiteral("0");
    if (dot == 1 || dot == 2)
        return primarySection.left(dot);
    return primarySection.left(3);
}

bool Lookups::partNumberValid(const QString& primarySection)
{
    const QString part = partNumber(primarySection);
    bool partIsNumber = false;
    const int partValue = part.trimmed().toInt(&partIsNumber);
    Dataset& catalogue = opened(m_dm.qPevoViolUS);
    for (catalogue.first(); !catalogue.eof(); catalogue.next()) {
        const QString key = catalogue.str(US::VKEY);
        // Example: part "392" passes key "390.1", because 390 is below 392, then matches "392.2".
        // A key of "395.1" first would end the walk with false.
        if (key.startsWith(part))
            return true;
        bool keyIsNumber = false;
        const int keyValue = key.left(3).trimmed().toInt(&keyIsNumber);
        // The catalogue is in key order: past the part there is nothing more to find.
        if (!partIsNumber || !keyIsNumber || partValue < keyValue)
            return false;
    }
    // Reached when the catalogue is empty or its last key is still below the part.
    return false;
}

} // namespace pevo
