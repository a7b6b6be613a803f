/*
 * Turns one review of the compliance-review database into an assessment. importableReviews offers
 * the importable reviews not yet in Pevo. importReview then writes the Pevo record, its overflow
 * record and its case type for a picked key, all in one transaction over kImportTables. Every step
 * reads the review key from the program state's CurrentRevKey, which importReview sets first and
 * clears on a failure. Values cut to fit a field gather in cutValues, and a failure trims that
 * list back to its size before the import.
 */
#include "imports/ReviewImport.h"

#include "data/DataModule.h"
#include "rules/CiteKey.h"
#include "schema/CaseCodes.h"
#include "schema/CaseFields.h"
#include "schema/ImportFields.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QSet>
#include <QSqlQuery>
#include <limits>

namespace pevo {

namespace P = fields::Pevo;
namespace O = fields::OverFlows;
namespace T = fields::TolvoViols;
namespace CT = codes::CaseType;
namespace RT = codes::ReviewType;

// The codes go into the review query as bound values, one placeholder each, so adding a code here
// widens the import with no change to the SQL text.
const QStringList kImportableReviewTypes{QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("N"),
                                         QStringLiteral("J"), QStringLiteral("K"), QStringLiteral("G"),
                                         QStringLiteral("H")};

namespace {

// %1 takes a join condition that chooses which vehicle types are counted, and the one bound value
// is the review key. Each result row carries the three counts that countVehicles sums.
const QString kVehicleQuery = QStringLiteral("select d.revkey,d.key_vehicle_type,d.owned,d.term_leased,\n"
                                             "d.trip_leased, t.key_vehicle_type,t.Power_unit\n"
                                             "from \n"
                                             "vehicle_data d,\n"
                                             "vehicle_types t\n"
                                             "where (d.Revkey=?) and %1");

// The tables one review's import writes or reads, attached before its transaction begins.
const QStringList kImportTables{QStringLiteral("Pevo"), QStringLiteral("OverFlows"), QStringLiteral("TolvoViols"),
                                QStringLiteral("PevoViolUSLU")};

const QString kUnavailable = QStringLiteral("TOLVO data is not available.");

// Gives one "?" per importable type, joined by commas, so seven types give "?,?,?,?,?,?,?" and the
// text always matches the values importableReviews binds.
QString typesList()
{
    QStringList marks;
    for (qsizetype i = 0; i < kImportableReviewTypes.size(); ++i)
        marks << QStringLiteral("?");
    return marks.join(u',');
}

} // namespace

QString BuildReviewQuery(ReviewDatabase& db, const QString& key)
{
    // The facility check runs its own query first. Only when it finds a CTFR row does the text
    // join CTFR and select CT_Num, so ImportReviewRecord must test for that column before reading
    // it.
    const bool facilities = !db.query(QStringLiteral("Select Revkey FROM Ctfr WHERE RevKey = ?"), {key}).isEmpty();
    QString text = QStringLiteral("SELECT DISTINCT REVIEW.REVKEY,REVIEW.NAME_,REVIEW.Fed_NUM, REVIEW.PROSCNUMB, "
                                  "REVIEW.REVDATE,REVIEW.MILETOT,REVIEW.REVTYPE,Review.FACTOR6,REVIEW.INCLUDE_SCR,"
                                  "Review.Revenue,Review.Dr_Total ");
    if (facilities)
        text += QStringLiteral(",C.CT_Num  FROM Review left outer join CTFR C on REVIEW.REVKEY = C.REVKEY");
    else
        text += QStringLiteral("From Review ");
    // Either branch ends in one placeholder, which the caller binds to the review key.
    return text + QStringLiteral(" where REVIEW.REVKEY = ?");
}

// Miles of 50000 or fewer give 1 whatever the drivers, and the negated test sends a NaN mileage
// there too. Above that, the driver count picks 2 to 8 by bracket: 60000 miles and 25 drivers give
// 4, and 100 or more drivers give 8.
int ReviewSizeFactor(double miles, int drivers)
{
    if (!(miles > 50000))
        return 1;
    if (drivers >= 0 && drivers <= 5)
        return 2;
    if (drivers >= 6 && drivers <= 19)
        return 3;
    if (drivers >= 20 && drivers <= 39)
        return 4;
    if (drivers >= 40 && drivers <= 59)
        return 5;
    if (drivers >= 60 && drivers <= 79)
        return 6;
    if (drivers >= 80 && drivers <= 99)
        return 7;
    return 8;
}

// Only an 8-character value is shortened, so "12345678" becomes "2345678". Any other length passes
// unchanged.
QString importedNorvik(const QString& fedNum) { return fedNum.size() == 8 ? fedNum.mid(1) : fedNum; }

// Only the text "1" counts as an SCR mark. The first two rules add or drop the SCR variant of an
// investigation to agree with the mark. An SCR review without the mark becomes Imported, "K"
// becomes ShipperOnly whatever the mark, and any other type passes unchanged.
QString importedReviewType(const QString& revType, const QString& includeScr)
{
    const bool scr = includeScr == QLatin1String("1");
    if (revType == QLatin1String(RT::InvestigationSCR) && !scr)
        return RT::Investigation;
    if (revType == QLatin1String(RT::Investigation) && scr)
        return RT::InvestigationSCR;
    if (revType == QLatin1String(RT::SCR) && !scr)
        return RT::Imported;
    if (revType == QLatin1String("K"))
        return RT::ShipperOnly;
    return revType;
}

int storedVehicleCount(qint64 sum, const QString& revkey)
{
    // The sum is kept in 64 bits while counting, so an oversized total is caught here rather than
    // wrapping when narrowed to int.
    if (sum > std::numeric_limits<qint32>::max())
        throw PevoError(QStringLiteral("The review %1 counts %2 vehicles, more than an assessment can hold. Correct "
                                       "the vehicle counts of the review.")
                            .arg(revkey)
                            .arg(sum));
    return int(sum);
}

void requirePartNumber(const QString& section)
{
    bool ok = false;
    // toInt must succeed on the trimmed first three characters, and the third character must not
    // be a space. So "395.8" passes, while "39 x" and an empty section throw.
    section.left(3).trimmed().toInt(&ok);
    if (!ok || section.left(3).endsWith(QLatin1Char(' ')))
        throw PevoError(QStringLiteral("The cited section \"%1\" does not begin with a part number. Correct the "
                                       "section in TOLVO.")
                            .arg(section));
}

ReviewRows ReviewImport::importableReviews(bool* any)
{
    // Reads reviews of every importable type, sorted by name, with the type codes bound through
    // typesList's placeholders.
    ReviewRows rows = m_db.query(QStringLiteral("select REVKEY,NAME_,Fed_NUM,PROSCNUMB,REVDATE,MILETOT,REVTYPE, "
                                                "INCLUDE_SCR FROM REVIEW where REVTYPE in (%1) Order by Name_")
                                     .arg(typesList()),
                                 QVariantList(kImportableReviewTypes.begin(), kImportableReviewTypes.end()));
    // *any is set before filtering, so it can be true while the returned list is empty because
    // every review is already assessed.
    if (any)
        *any = !rows.isEmpty();
    // A review whose key is already an assessment is not offered again.
    QSet<QString> assessed;
    QSqlQuery q = m_dm.store().exec(QStringLiteral("select REVKEY from Pevo"));
    while (q.next())
        assessed.insert(q.value(0).toString());
    // column() gives the index of REVKEY in each row, used to look each key up in the assessed
    // set.
    const int key = rows.column(QStringLiteral("REVKEY"));
    QList<QVariantList> kept;
    for (const QVariantList& row : std::as_const(rows.rows))
        if (!assessed.contains(row.value(key).toString()))
            kept << row;
    rows.rows = kept;
    return rows;
}

ReviewImport::Outcome ReviewImport::importReview(const QString& key, const QString& name)
{
    ProgramState& state = m_dm.state();
    // The key is set before anything else because every later step, including the error texts,
    // reads it from the program state.
    state.CurrentRevKey = key;
    // A review with no ViolData rows at all is turned away before any table is touched.
    if (m_db.query(QStringLiteral("Select RevKey from ViolData where RevKey = ?"), {key}).isEmpty()) {
        m_dm.ui().ShowMessageKind(QStringLiteral("No violations available for ") + name, MessageKind::Information);
        state.CurrentRevKey.clear();
        return Outcome::NoViolations;
    }
    // Records the size of the cut list before this review, so a failure drops only this review's
    // lines.
    const qsizetype cutBefore = cutValues.size();
    try {
        bool created = false;
        {
            // Both steps run inside this block, and commit() is reached only when neither throws.
            TableStore::Transaction tx(m_dm.store(), kImportTables);
            const ReviewRows review = m_db.query(BuildReviewQuery(m_db, key), {key});
            created = ImportReviewRecord(review);
            if (created)
                DeriveImportedCaseType();
            tx.commit();
        }
        // An existing assessment for the key leaves created false, so no case type is derived and
        // no record is written.
        if (!created)
            return Outcome::AlreadyAssessed;
        // Reached only for a new assessment: an empty case type with no usable violation tells the
        // user why the list will be empty.
        if (m_dm.tPevo.str(P::CASETYPE).isEmpty() && OpenReviewViolations().isEmpty())
            m_dm.ui().ShowMessageKind(
                QStringLiteral("None of the violations of the review of %1 can be used (each needs a discovered "
                               "count, a section and a catalogue key), so its list is empty and its case type is "
                               "not set. Correct the violations in TOLVO, or choose the case type on the Subject "
                               "page.")
                    .arg(name),
                MessageKind::Information);
        return Outcome::Imported;
    } catch (const PevoError&) {
        cutValues.resize(cutBefore);
        state.CurrentRevKey.clear();
        m_dm.ui().QuikMsg(QStringLiteral("Unable to create record for your selection"), 2.5);
        throw;
    }
}

bool ReviewImport::ImportReviewRecord(const ReviewRows& review)
{
    if (review.isEmpty())
        throw PevoError(QStringLiteral("The review %1 is no longer in the compliance-review database %2.")
                            .arg(m_dm.state().CurrentRevKey, QDir::toNativeSeparators(m_db.databaseName())));
    // col reads the first row only. has tells whether BuildReviewQuery included an optional column
    // such as CT_NUM.
    const auto col = [&](const char* name) { return review.value(0, QString::fromLatin1(name)); };
    const auto has = [&](const char* name) { return review.column(QString::fromLatin1(name)) >= 0; };
    if (col("NAME_").toString().trimmed().isEmpty())
        throw PevoError(QStringLiteral("The review %1 in the compliance-review database %2 has no name (NAME_). Give "
                                       "it a name in TOLVO, then import it.")
                            .arg(m_dm.state().CurrentRevKey, QDir::toNativeSeparators(m_db.databaseName())));
    Dataset& t = m_dm.tPevo;
    t.close();
    t.setFilter({{P::REVKEY, m_dm.state().CurrentRevKey}});
    t.open();
    // An assessment already keyed by this review stops the import without writing, and
    // importReview reports AlreadyAssessed.
    if (!t.isEmpty())
        return false;
    t.append();
    t.setValue(P::REVKEY, col("REVKEY"));
    // A value longer than the assessment keeps is cut, and the end message says so.
    const auto fitted = [&](const char* field, const char* shown, const QString& value, bool keepEnd) {
        const int size = t.fieldDef(QString::fromLatin1(field)).size;
        // A field size of zero or less sets no limit. With a size of 7, "ABCDEFGHI" is kept as
        // "ABCDEFG", or as "CDEFGHI" when keepEnd is set. A line naming the field, the review and
        // both values is then added to cutValues.
        if (size <= 0 || value.size() <= size)
            return value;
        const QString kept = keepEnd ? value.right(size) : value.left(size);
        cutValues << QStringLiteral("%1 of the review %2: \"%3\" was kept as \"%4\" (%5 characters at most).")
                         .arg(QLatin1String(shown), m_dm.state().CurrentRevKey, value, kept)
                         .arg(size);
        return kept;
    };
    t.setValue(P::NAME, fitted(P::NAME, "Name", col("NAME_").toString(), false));
    // The Norvik# keeps its last characters, as one of 8 loses its first.
    t.setValue(P::FED_NUM, fitted(P::FED_NUM, "Norvik#", importedNorvik(col("FED_NUM").toString()), true));
    t.setValue(P::PROSCNUMB, fitted(P::PROSCNUMB, "Case #", col("PROSCNUMB").toString(), false));
    t.setValue(P::REVTYPE, importedReviewType(col("REVTYPE").toString(), col("INCLUDE_SCR").toString()));
    t.setValue(P::REVDATE, col("REVDATE").toDate());
    t.setValue(P::MILETOT, col("MILETOT"));
    if (has("REVENUE"))
        t.setValue(P::REVENUE, col("REVENUE").isNull() ? QVariant(0) : col("REVENUE"));
    if (has("DR_TOTAL"))
        t.setValue(P::DR_TOTAL, col("DR_TOTAL"));
    if (has("CT_NUM"))
        t.setValue(P::CT_NUM, fitted(P::CT_NUM, "CTF #", col("CT_NUM").toString(), false));
    if (has("FACTOR6"))
        t.setValue(P::FACTOR6, col("FACTOR6").toString() == QLatin1String("U") ? 6 : 1);
    t.setValue(P::SOURCE, QStringLiteral("C"));
    // The assessment's amounts start at zero and its history fields at -1.
    for (const char* f : {P::ASSESSED, P::SCAS_H, P::SCAS_S, P::MAXFINE_S, P::MAXFINE_H, P::ADJGROSS_S, P::RESERVED1,
                          P::CALC_FINE, P::PREDATORY})
        t.setValue(QString::fromLatin1(f), 0);
    t.setValue(P::RESERVED2, 0.0);
    t.setValue(P::RESERVED4, QStringLiteral("0"));
    t.setValue(P::PRIORCASE, -1);
    // Computed from values already set on the record, so it must follow MILETOT and DR_TOTAL.
    t.setValue(P::SIZE, ReviewSizeFactor(t.number(P::MILETOT), t.integer(P::DR_TOTAL)));
    for (const char* f : {P::HISTORYS, P::HISTORYHM, P::HistoryG, P::PriorCase_G})
        t.setValue(QString::fromLatin1(f), -1);
    t.setValue(P::TRAILERS, CountTrailers());
    // SBREFA is true for every review type except Individual.
    t.setValue(P::SBREFA, t.str(P::REVTYPE) != QLatin1String(RT::Individual));
    // The record is posted before the overflow record is written.
    t.post();
    // showCaption is optional, and an unset callback is skipped.
    if (showCaption)
        showCaption(QStringLiteral("Imported - ") + t.str(P::NAME));
    ImportOverflowRecord();
    return true;
}

qint64 ReviewImport::countVehicles(const QString& condition)
{
    // condition is pasted into the SQL text; CountTrailers and CountPowerUnits pass only fixed
    // literals.
    const ReviewRows rows = m_db.query(kVehicleQuery.arg(condition), {m_dm.state().CurrentRevKey});
    // A missing count adds nothing.
    qint64 sum = 0;
    for (int r = 0; r < rows.size(); ++r)
        for (const char* f : {"OWNED", "TERM_LEASED", "TRIP_LEASED"})
            sum += rows.value(r, QString::fromLatin1(f)).toLongLong();
    return sum;
}

int ReviewImport::CountTrailers()
{
    // Sums the three counts over the review's rows of vehicle type key 3.
    return storedVehicleCount(
        countVehicles(QStringLiteral("((t.Key_Vehicle_type=d.Key_Vehicle_type) and (t.Key_Vehicle_type= 3))")),
        m_dm.state().CurrentRevKey);
}

int ReviewImport::CountPowerUnits()
{
    // Sums the three counts over rows whose vehicle type has Power_unit 'T'.
    return storedVehicleCount(
        countVehicles(QStringLiteral("((t.Key_Vehicle_type=d.Key_Vehicle_type) and (t.Power_unit='T'))")),
        m_dm.state().CurrentRevKey);
}

void ReviewImport::ImportOverflowRecord()
{
    Dataset& o = m_dm.tOverFlow;
    if (!o.isOpen())
        o.open();
    // The overflow table's current record is edited when the table has any rows; otherwise a new
    // one is appended. The review key is written either way.
    if (o.isEmpty())
        o.append();
    else
        o.edit();
    o.setValue(O::Revkey, m_dm.state().CurrentRevKey);
    o.setValue(O::PUnits, CountPowerUnits());
    // R7A keeps its first program version because it is written only when empty.
    if (o.str(O::R7A).isEmpty())
        o.setValue(O::R7A, m_dm.state().ProgramVersion);
    o.post();
}

ReviewRows ReviewImport::OpenReviewViolations()
{
    try {
        // A usable row needs a discovered count above zero, a federal or state first section and a
        // catalogue key. A failed query shows a warning and gives no rows, so an empty result
        // means either no usable violation or an unreadable table.
        return m_db.query(QStringLiteral("Select RevKey, Section1_F, Section2_F, Section1_S,\n"
                                         "Section2_S,Fedstate,ViolDscv, ViolChkd,\n"
                                         "Descriptn,Example,Vkey,Vkey2,DrvhinViol,DrvhChkd,Source\n"
                                         "From ViolData\n"
                                         " where RevKey = ?\n"
                                         " and (ViolDscv > 0 and (Section1_F<>'' or Section1_S<>'') and VKey<>'')"),
                          {m_dm.state().CurrentRevKey});
    } catch (const PevoError& e) {
        m_dm.ui().ShowMessageKind(kUnavailable + QStringLiteral("\n\r") + e.message(), MessageKind::Warning);
        return {};
    }
}

void ReviewImport::DeriveImportedCaseType()
{
    const ReviewRows rows = OpenReviewViolations();
    // With no usable violation, the list is reopened on an empty review key, leaving it without
    // rows, and the case type is left as it is.
    if (rows.isEmpty()) {
        Dataset& tv = m_dm.tTolvoViol;
        tv.close();
        tv.setFilter({{T::REVKEY, QString()}});
        tv.open();
        return;
    }
    bool hm = false, safety = false, hhg = false;
    for (int r = 0; r < rows.size(); ++r) {
        const QString section = rows.text(r, QStringLiteral("SECTION1_F"));
        // Rows with only a state section do not count toward the case type.
        if (section.isEmpty())
            continue;
        const QString type = m_dm.ViolationTypeForKey(trimmedCatalogueKey(rows.text(r, QStringLiteral("VKEY"))));
        // A malformed section throws, which aborts importReview's transaction and the whole
        // import.
        requirePartNumber(section);
        // Each row marks one kind. A type beginning with H, or OUHM, marks HM; a G type marks
        // household goods; any other nonempty type except CR and CRF marks safety. Empty, CR and
        // CRF types mark nothing.
        if (type.startsWith(QLatin1Char('H')) || type == QLatin1String("OUHM"))
            hm = true;
        else if (!type.startsWith(QLatin1Char('G')) && !type.isEmpty() && type != QLatin1String("CR")
                 && type != QLatin1String("CRF"))
            safety = true;
        else if (type.startsWith(QLatin1Char('G')))
            hhg = true;
    }
    Dataset& t = m_dm.tPevo;
    t.edit();
    // HM outranks household goods: HM with safety gives HMBrevan, and HM alone gives HM, whatever
    // hhg is. For example, rows typed "OUHM" and "A1" give HMBrevan. When only CR, CRF or empty
    // types were seen, CASETYPE keeps its value.
    if (hhg && safety && !hm)
        t.setValue(P::CASETYPE, QString::fromLatin1(CT::HHGBrevan));
    else if (hhg && !safety && !hm)
        t.setValue(P::CASETYPE, QString::fromLatin1(CT::HHG));
    else if (hm && safety)
        t.setValue(P::CASETYPE, QString::fromLatin1(CT::HMBrevan));
    else if (hm)
        t.setValue(P::CASETYPE, QString::fromLatin1(CT::HM));
    else if (safety)
        t.setValue(P::CASETYPE, QString::fromLatin1(CT::Brevan));
    t.post();
    t.edit();
    // The derived case type is also kept as the original case type, in a separate post after
    // CASETYPE is saved.
    t.setValue(P::C_ORGCASETYPE, t.value(P::CASETYPE));
    t.post();
    t.edit();
}

} // namespace pevo
