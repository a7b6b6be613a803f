/*
 * Imports one load of a review from the inspection store into the assessment data: its violations
 * go into TolvoViols, then a new Pevo assessment record, then an OverFlows record, all under one
 * transaction. importableLoads lists candidate loads from the inspection store's review table and
 * drops keys already in Pevo; newestLoad picks from that list. Every query against the inspection
 * store is keyed by review key, load date and load time through loadValues, so a review loaded
 * several times is read only from the chosen load. The case type comes from the categories of the
 * violations just copied, so the copy must run before the assessment is created.
 */
#include "imports/DravikImport.h"

#include "data/DataModule.h"
#include "errors/PevoError.h"
#include "imports/ReviewImport.h"
#include "rules/CiteKey.h"
#include "schema/CaseCodes.h"
#include "schema/CaseFields.h"
#include "schema/DravikFields.h"
#include "tables/TableStore.h"

#include <QSet>
#include <QSqlQuery>

namespace pevo {

namespace P = fields::Pevo;
namespace R = fields::DravikReview;
namespace CT = codes::CaseType;

namespace {

// The tables one load's import writes or reads, attached before its transaction begins.
const QStringList kImportTables{QStringLiteral("Pevo"), QStringLiteral("OverFlows"), QStringLiteral("TolvoViols"),
                                QStringLiteral("PevoViolUSLU")};

// A row's vehicles; a count the file left out adds nothing.
const QString kVehicles = QStringLiteral("coalesce(owned, 0) + coalesce(term_leased, 0) + coalesce(trip_leased, 0)");

// Appended right after a "revkey = ?", so its two placeholders take the second and third of
// loadValues, in that order.
const QString kLoadCondition = QStringLiteral(" and loaddate = ? and loadtime = ?");

// The three bind values of every load-scoped query: the key, the load date as ISO text
// (yyyy-MM-dd) and the load time as stored.
QVariantList loadValues(const DravikLoad& load)
{
    return {load.revkey, load.loadDate.toString(Qt::ISODate), load.loadTime};
}

// A category's class: "G" household goods, "H" hazardous materials, "F" safety, empty for none.
QString categoryClass(const QString& category)
{
    // Checked in this order: any "G..." is household goods before the hazardous test runs, so a
    // "GH" category is "G". "CR" and "CRF" fall through to empty, and any other non-empty
    // category, such as "X1", is "F".
    if (category.startsWith(QLatin1Char('G')))
        return QStringLiteral("G");
    if (category.startsWith(QLatin1Char('H')) || category == QLatin1String("OUHM"))
        return QStringLiteral("H");
    if (!category.isEmpty() && category != QLatin1String("CR") && category != QLatin1String("CRF"))
        return QStringLiteral("F");
    return {};
}

} // namespace

// The first class found becomes the result. After that, the result changes only when it and the
// current class form one of the two pairs, in either order, which turns it into the combined code.
// A category with no class leaves cls at the previous category's class, so that class is tested
// again. An empty list gives an empty result.
QString InspectionCaseType(const QStringList& categories)
{
    QString result, cls;
    for (const QString& category : categories) {
        if (const QString c = categoryClass(category); !c.isEmpty())
            cls = c;
        const auto pair = [&](const char* a, const char* b) {
            return (result == QLatin1String(a) && cls == QLatin1String(b))
                || (result == QLatin1String(b) && cls == QLatin1String(a));
        };
        if (result.isEmpty())
            result = cls;
        else if (pair(CT::Brevan, CT::HHG))
            result = QString::fromLatin1(CT::HHGBrevan);
        else if (pair(CT::Brevan, CT::HM))
            result = QString::fromLatin1(CT::HMBrevan);
    }
    return result;
}

// The review types are bound as values, with one "?" per type rather than written into the SQL;
// for three types the list reads "(?,?,?)".
QList<DravikLoad> DravikImport::importableLoads()
{
    QStringList marks;
    for (qsizetype i = 0; i < kImportableReviewTypes.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q = m_dravik.exec(QStringLiteral("select REVKEY, REVTYPE, INCLUDE_SCR, MILETOT, NAME_, LoadDate, "
                                               "LoadTime, FED_NUM, REVDATE, PROSCNUMB FROM review where REVTYPE in "
                                               "(%1) Order by LoadDate desc, LoadTime desc, NAME_")
                                    .arg(marks.join(u',')),
                                QVariantList(kImportableReviewTypes.begin(), kImportableReviewTypes.end()));
    QList<DravikLoad> loads;
    // Columns map by position: 0 REVKEY, 5 load date, 6 load time, 4 NAME_, 7 FED_NUM, 9
    // PROSCNUMB, 8 review date. A date that is not ISO text becomes an invalid QDate.
    while (q.next())
        loads << DravikLoad{q.value(0).toString(),
                            QDate::fromString(q.value(5).toString(), Qt::ISODate),
                            q.value(6).toString(),
                            q.value(4).toString(),
                            q.value(7).toString(),
                            q.value(9).toString(),
                            QDate::fromString(q.value(8).toString(), Qt::ISODate)};
    // Releases the inspection store's result set before the data store is queried.
    q.finish();
    // Every load of a review that is already an assessment is left out.
    QSet<QString> assessed;
    QSqlQuery keys = m_dm.store().exec(QStringLiteral("select REVKEY from Pevo"));
    while (keys.next())
        assessed.insert(keys.value(0).toString());
    // Filtering keeps the newest-first order of the load list.
    QList<DravikLoad> kept;
    for (const DravikLoad& load : std::as_const(loads))
        if (!assessed.contains(load.revkey))
            kept << load;
    return kept;
}

std::optional<DravikLoad> DravikImport::newestLoad(const QString& revkey)
{
    // The list is newest first, so the first match is the newest load. A key that is already
    // assessed or of a non-importable type yields nullopt. Each call runs both queries again.
    for (const DravikLoad& load : importableLoads())
        if (load.revkey == revkey)
            return load;
    return std::nullopt;
}

void DravikImport::ImportInspectionReview(const DravikLoad& load)
{
    // Built before any write, so all three steps fall in one transaction; if any step throws,
    // commit is never reached.
    TableStore::Transaction tx(m_dm.store(), kImportTables);
    // Violations go first because CreateInspectionAssessment derives the case type from this key's
    // TolvoViols rows.
    CopyInspectionViolations(load);
    CreateInspectionAssessment(load);
    CreateInspectionOverflow(load);
    tx.commit();
}

void DravikImport::CopyInspectionViolations(const DravikLoad& load)
{
    TableStore& data = m_dm.store();
    // Staged in a temporary table of this connection: one left by a failed run cannot block this one.
    data.exec(QStringLiteral("DROP TABLE IF EXISTS temp.TolvoViols1"));
    data.exec(QStringLiteral("CREATE TEMP TABLE TolvoViols1 (revkey varchar(13), fedstate varchar(5), vkey "
                             "varchar(26), source varchar(2), use varchar(1), section1_f varchar(20), section2_f "
                             "varchar(20), violdscv smallint, violchkd smallint, ndscv smallint, drvhinviol smallint, "
                             "drvhchkd smallint, descriptn text, example text, reserved4 varchar(36), s222 boolean)"));
    QSqlQuery v = m_dravik.exec(
        QStringLiteral("select REVKEY, Source, FEDSTATE, Section1_F, Section2_F, Section1_S, Section2_S, VKey, VKey2, "
                       "Example, ViolDscv, ViolChkd, DrvhInViol, DrvhChkd, Descriptn, s222 from violdata "
                       "where revkey = ?")
            + kLoadCondition + QStringLiteral(" order by rowid"),
        loadValues(load));
    // All source rows are read into memory and the query is finished before the first insert, so
    // the inspection store's cursor is closed while the data store is written.
    QList<QVariantList> staged;
    while (v.next()) {
        const QString type = fedStateText(v.value(2).toString());
        // When the FEDSTATE text is "State", the row takes its state sections (Section1_S,
        // Section2_S), and also VKey2 when that is non-empty. Every other row takes the federal
        // sections and VKey.
        const bool state = type == QLatin1String("State");
        // Catalogue keys lose trailing blanks, as on the review database's side.
        const QString vkey = trimmedCatalogueKey(v.value(7).toString());
        const QString vkey2 = trimmedCatalogueKey(v.value(8).toString());
        // The order must match the temp table's columns: NDSCV is filled with ViolDscv a second
        // time, and USE is always "0".
        staged << QVariantList{v.value(0),
                               type,
                               state && !vkey2.isEmpty() ? vkey2 : vkey,
                               v.value(1),
                               QStringLiteral("0"),
                               state ? v.value(5) : v.value(3),
                               state ? v.value(6) : v.value(4),
                               v.value(10),
                               v.value(11),
                               v.value(10),
                               v.value(12),
                               v.value(13),
                               v.value(14),
                               v.value(9),
                               QStringLiteral("After 9/27/2007"),
                               v.value(15)};
    }
    v.finish();
    // One insert per row. A load with no violations inserts nothing, so the copy below adds no
    // rows.
    for (const QVariantList& row : std::as_const(staged))
        data.exec(QStringLiteral("INSERT INTO temp.TolvoViols1 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"), row);
    // INC is numbered by the table; repeated catalogue keys are kept as they are.
    const QString columns =
        QStringLiteral("REVKEY, FEDSTATE, VKEY, SOURCE, USE, SECTION1_F, SECTION2_F, VIOLDSCV, "
                       "VIOLCHKD, NDSCV, DRVHINVIOL, DRVHCHKD, DESCRIPTN, EXAMPLE, RESERVED4, \"222\"");
    // SELECT * copies by position, so the temp table's column order and `columns` must stay in
    // step; "222" is quoted because a bare number would not name a column.
    data.exec(QStringLiteral("INSERT INTO TolvoViols (%1) SELECT * FROM temp.TolvoViols1 ORDER BY rowid").arg(columns),
              {}, {QStringLiteral("TolvoViols")});
    data.exec(QStringLiteral("DROP TABLE temp.TolvoViols1"));
    data.tableChanged(QStringLiteral("TolvoViols"), this);
}

int DravikImport::sumForLoad(const QString& sql, const DravikLoad& load)
{
    // The SQL must leave its three placeholders in loadValues order. The first column of the first
    // row is the sum, which is handed with the review key to storedVehicleCount to get the int
    // that is stored.
    QSqlQuery q = m_dravik.exec(sql, loadValues(load));
    // Summed in 64 bits; a sum over no rows is null: 0.
    return storedVehicleCount(q.next() ? q.value(0).toLongLong() : 0, load.revkey);
}

QStringList DravikImport::violationCategories(const QString& revkey)
{
    // Sorted by category: of the household-goods ("G...") and hazardous-materials ("H...", "OUHM")
    // classes, household goods comes first and so decides when both occur.
    QSqlQuery q = m_dm.store().exec(
        QStringLiteral("select u.HHGCAT as vcat from TolvoViols c, PevoViolUSLU u where c.REVKEY = ? and c.VKEY = "
                       "u.VKEY and coalesce(u.HHGCAT, '') <> '' union select u.VCAT from TolvoViols c, PevoViolUSLU u "
                       "where c.REVKEY = ? and c.VKEY = u.VKEY and coalesce(u.HHGCAT, '') = '' order by 1"),
        {revkey, revkey});
    QStringList categories;
    while (q.next())
        categories << q.value(0).toString();
    return categories;
}

void DravikImport::CreateInspectionAssessment(const DravikLoad& load)
{
    QSqlQuery r = m_dravik.exec(QStringLiteral("select REVKEY, NAME_, FED_NUM, PROSCNUMB, REVTYPE, INCLUDE_SCR, "
                                               "REVDATE, MILETOT, REVENUE, DR_TOTAL, FACTOR6 from review where "
                                               "REVKEY = ? and LoadDate = ? and LoadTime = ?"),
                                loadValues(load));
    // Thrown when no review row matches this key, load date and load time together.
    if (!r.next())
        throw PevoError(QStringLiteral("The review %1 loaded %2 %3 is no longer in the inspection store %4.")
                            .arg(load.revkey, load.loadDate.toString(Qt::ISODate), load.loadTime, m_dravik.folder()));
    QVariantList review;
    // Columns 0 to 10 follow the select's order. review[4] is REVTYPE, review[7] MILETOT and
    // review[9] DR_TOTAL, which are also used below beyond plain copying.
    for (int i = 0; i < 11; ++i)
        review << r.value(i);
    r.finish();
    QSqlQuery c =
        m_dravik.exec(QStringLiteral("select CT_NUM from CTFR where revkey = ?") + kLoadCondition + " order by rowid",
                      loadValues(load));
    // The load's first CTFR row by rowid gives CT_NUM; when there is none, the field gets a null
    // value.
    const QVariant ctNum = c.next() ? c.value(0) : QVariant();
    c.finish();
    // Only rows of Key_Vehicle_type 3 count as trailers; each row adds its owned, term-leased and
    // trip-leased counts.
    const int trailers =
        sumForLoad(QStringLiteral("select sum(%1) as trailers from vehicle_data where Revkey = ?").arg(kVehicles)
                       + kLoadCondition + QStringLiteral(" and Key_Vehicle_type = 3"),
                   load);

    Dataset& t = m_dm.tPevo;
    t.close();
    // Reopened with a filter on this key. A non-empty result means an assessment exists, which
    // stops a second import even of a load that was listed before that assessment was made.
    t.setFilter({{P::REVKEY, load.revkey}});
    t.open();
    if (!t.isEmpty())
        throw PevoError(
            QStringLiteral("The review %1 is already an assessment; it is not imported again.").arg(load.revkey));
    const QString revType = review[4].toString();
    t.append();
    t.setValue(P::REVKEY, review[0]);
    t.setValue(P::NAME, review[1]);
    t.setValue(P::FED_NUM, importedNorvik(review[2].toString()));
    t.setValue(P::PROSCNUMB, review[3]);
    t.setValue(P::REVTYPE, importedReviewType(revType, review[5].toString()));
    t.setValue(P::REVDATE, review[6]);
    t.setValue(P::MILETOT, review[7]);
    t.setValue(P::REVENUE, review[8]);
    t.setValue(P::DR_TOTAL, review[9]);
    t.setValue(P::CT_NUM, ctNum);
    // A FACTOR6 of "U" stores 6; any other value, null included, stores 1.
    t.setValue(P::FACTOR6, review[10].toString() == QLatin1String("U") ? 6 : 1);
    t.setValue(P::SOURCE, QStringLiteral("S"));
    t.setValue(P::ASSESSED, 0.0);
    // Calculated fields start at 0, and the prior-case and history fields below start at -1.
    for (const char* f :
         {P::SCAS_H, P::SCAS_S, P::MAXFINE_S, P::MAXFINE_H, P::ADJGROSS_S, P::RESERVED1, P::CALC_FINE, P::PREDATORY})
        t.setValue(QString::fromLatin1(f), 0);
    t.setValue(P::RESERVED2, 0.0);
    t.setValue(P::RESERVED4, QStringLiteral("0"));
    for (const char* f : {P::PRIORCASE, P::HISTORYS, P::HISTORYHM, P::HistoryG, P::PriorCase_G})
        t.setValue(QString::fromLatin1(f), -1);
    // Derived from the review's MILETOT and DR_TOTAL.
    t.setValue(P::SIZE, ReviewSizeFactor(review[7].toDouble(), review[9].toInt()));
    t.setValue(P::TRAILERS, trailers);
    // An Individual review type always gets the Individual case type. Every other type takes it
    // from the copied violations' categories, which gives an empty type when there are none.
    const QString caseType = revType == QLatin1String(codes::ReviewType::Individual)
        ? QString::fromLatin1(CT::Individual)
        : InspectionCaseType(violationCategories(load.revkey));
    t.setValue(P::CASETYPE, caseType);
    // The original case type starts equal to the case type.
    t.setValue(P::C_ORGCASETYPE, caseType);
    t.post();
}

void DravikImport::CreateInspectionOverflow(const DravikLoad& load)
{
    // Power units are vehicles whose type row in vehicle_types has Power_unit 'T'. The load
    // placeholders are written out with the d. prefix, still in loadValues order.
    const int powerUnits =
        sumForLoad(QStringLiteral("select sum(%1) as power_units from vehicle_data d, vehicle_types t where d.Revkey "
                                  "= ? and d.loaddate = ? and d.loadtime = ? and t.Key_Vehicle_type = "
                                  "d.Key_Vehicle_type and t.Power_unit = 'T'")
                       .arg(kVehicles),
                   load);
    // R7A records the program version that made the overflow record.
    m_dm.store().exec(QStringLiteral("insert into OverFlows (Revkey, PUnits, R7A) values (?, ?, ?)"),
                      {load.revkey, powerUnits, m_dm.state().ProgramVersion}, {QStringLiteral("OverFlows")});
    m_dm.store().tableChanged(QStringLiteral("OverFlows"), this);
}

} // namespace pevo
