#include "calc/FineCalculation.h"

#include "data/DataModule.h"
#include "data/NoteMarkers.h"
#include "data/ProgramState.h"
#include "data/StoredLimits.h"
#include "errors/PevoError.h"
#include "money/Money.h"
#include "schema/CaseFields.h"
#include "schema/SchemaRegistry.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QLocale>

#include <algorithm>

namespace pevo {

namespace P = fields::Pevo;
namespace V = fields::PevoViol;

using calc::Extended;
using calc::RoundHalfEven;
using calc::Trunc;

namespace {

// Field names, as the tables spell them.

const QString kHazmatDoublingSection = QStringLiteral("177.804");

// Whole numbers go to the tables as doubles: exact far beyond any penalty.
QVariant whole(Extended x) { return QVariant(double(x)); }

// Trim as the notes editor does: spaces and control characters at both ends.
QString trimmedNotes(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// The answer for `key`, looked up on its first use in the run.
template <class T, class Lookup>
T cached(QHash<QString, T>& answers, const QString& key, Lookup lookup)
{
    auto it = answers.constFind(key);
    if (it == answers.cend())
        it = answers.insert(key, lookup(key));
    return *it;
}

} // namespace

FineCalculation::FineCalculation(TfdmPevo& dm) : m_dm(dm), m_state(dm.state()), m_lookups(dm) { }

QStringList FineCalculation::tablesOfRun()
{
    // PevoViolUSLU: posting a violation without a type resolves it through the catalogue.
    return {QStringLiteral("Pevo"),       QStringLiteral("PevoViol"), QStringLiteral("PevoFines"),
            QStringLiteral("Pevoviocat"), QStringLiteral("ExtentLU"), QStringLiteral("PevoViolUSLU")};
}

std::optional<double> FineCalculation::amount(const QString& violType, const QString& kind, const QString& limit) const
{
    const auto it = m_amounts.constFind(Lookups::amountKey(violType, kind, limit));
    if (it == m_amounts.cend())
        return std::nullopt;
    return *it;
}

bool FineCalculation::isStatutory(const QString& violType)
{
    return cached(m_statutory, violType, [this](const QString& t) { return m_lookups.isStatutory(t); });
}

bool FineCalculation::isEgregious(const QString& violType)
{
    return cached(m_egregious, violType, [this](const QString& t) { return m_lookups.isEgregious(t); });
}

int FineCalculation::extentScore(const QString& word)
{
    return cached(m_extentScores, word, [this](const QString& w) { return m_lookups.extentScore(w); });
}

int FineCalculation::programMinimumFine() const { return m_state.settings.ProgramMinimumFine; }

bool FineCalculation::Violation::reducible() const
{
    // A violation set to zero penalty by the user is not the reduction's to change: it would
    // otherwise count a negative room and be handed a share of the floor.
    return !s222 && !fatal && !zero && RoundHalfEven(minFine) != RoundHalfEven(maxFine);
}

void CalculateAssessmentFines(TfdmPevo& dm) { FineCalculation(dm).CalculateAssessmentFines(); }

void FineCalculation::CalculateAssessmentFines()
{
    Dataset& pevo = m_dm.tPevo;
    Dataset& viol = m_dm.tPevoViol;
    m_state.results = RunResults{};

    // Pending edits are the user's, not the run's: they are saved whatever the run does.
    const bool wasEditing = pevo.state() == Dataset::State::Edit || pevo.state() == Dataset::State::Insert;
    if (wasEditing)
        pevo.post();
    if (viol.isOpen() && (viol.state() == Dataset::State::Edit || viol.state() == Dataset::State::Insert))
        viol.post();

    // The reference tables are read before the change, which holds only the run's tables.
    m_amounts = m_lookups.amounts();
    m_scores.emplace(m_lookups);
    try {
        // On the server a run that collided with another user's change runs again from the start.
        m_dm.store().runChange(tablesOfRun(), [this] {
            m_viols.clear();
            m_cur = nullptr;
            m_case = Assessment{};
            m_statutory.clear();
            m_egregious.clear();
            m_extentScores.clear();
            // Two runs of one assessment at once would each write back penalties from what
            // the other overwrites; the second waits until the first has committed.
            m_dm.store().lockKeyForChange(m_dm.tPevo.str(P::REVKEY));
            // What the run reads and writes back is checked against the stored rows inside its
            // transaction: a change another program committed before is the one the run works
            // from, and none can come in before its writes.
            readStoredValues();
            runSteps();
        });
        traceRun();
    } catch (...) {
        // The rollback has run; the datasets may show the run's values, so read the stored ones.
        m_state.results = RunResults{};
        try {
            pevo.cancel();
            viol.cancel();
            const qint64 at = pevo.bookmark();
            pevo.refresh();
            pevo.gotoBookmark(at);
            viol.refresh();
        } catch (...) {
            // the first error is the one to report
        }
        throw;
    }
    if (wasEditing)
        pevo.edit();
}

namespace {

// The fields a run depends on: those it reads (checked for values their kind cannot take) and
// those it writes back; the autoinc field tells the rows apart, and every row read is of the
// run's key.
struct RunFields {
    QString table;
    QStringList read, written;
    QString id;
};

const RunFields kAssessmentFields{
    QStringLiteral("Pevo"),
    {P::HISTORYS, P::GOODFAITH, P::CULPABILITY, P::REVENUE, P::GrUnknown, P::SBREFA, P::REVTYPE, P::CASETYPE},
    {P::SCAS_S, P::ADJGROSS_S, P::CALC_FINE, P::ASSESSED, P::Unreduced, P::ReduceMax},
    P::RESERVED5};
const RunFields kViolationFields{QStringLiteral("PevoViol"),
                                 {V::VIOLTYPE, V::SECTION1_F, V::SECTION2_F, V::CIRCUMSTANCES, V::EXTENT, V::Gravity,
                                  V::HARM, V::COMPENSATION, V::VIOLDSCV, V::VIOLCHKD, V::DOCUMENTED, V::Section222,
                                  V::Gravity_Fatal, V::Zero, V::Statutory, V::ViolNotes},
                                 {V::FINES, V::InitFine, V::MinFine, V::MaxFine, V::PevoMin},
                                 V::Record};

// Whether a value a dataset holds is what the file holds (as SQLite returns it).
bool sameAsStored(const FieldDef& f, const QVariant& held, const QVariant& stored)
{
    const bool storedNull = stored.isNull() || (stored.typeId() == QMetaType::QString && stored.toString().isEmpty());
    if (held.isNull() != storedNull)
        return false;
    if (storedNull)
        return true;
    switch (f.type) {
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Money: {
        bool ok = false;
        const double d = stored.toDouble(&ok);
        return ok && held.toDouble() == d;
    }
    case FieldType::Logical:
        return stored.typeId() != QMetaType::QString && held.toBool() == (stored.toLongLong() != 0);
    default:
        return held.toString() == stored.toString();
    }
}

// A stored value as the file holds it: a large number in full, not as "-2e+09".
QString asStored(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::Double)
        return QString::number(stored.toDouble(), 'f', QLocale::FloatingPointShortest);
    return stored.toString();
}

// Why a stored value the run reads cannot be calculated with; empty when it can. Whole numbers
// must fit their field, counts and the revenue must be what the pages take.
QString storedValueProblem(const FieldDef& f, const QVariant& stored)
{
    if (!readableAs(f, stored))
        return QStringLiteral("not a number or yes/no");
    if (stored.isNull() || f.type == FieldType::Logical || f.type == FieldType::Text || f.type == FieldType::Memo
        || (stored.typeId() == QMetaType::QString && stored.toString().trimmed().isEmpty()))
        return {};
    const double d = stored.toDouble();
    const auto outside = [&](double least, double most) {
        return d < least || d > most ? QStringLiteral("outside %L1 to %L2").arg(least, 0, 'f', 0).arg(most, 0, 'f', 0)
                                     : QString();
    };
    static const QStringList counts{V::VIOLDSCV, V::VIOLCHKD, V::DOCUMENTED};
    if (counts.contains(f.name))
        return outside(0, kCountLimit);
    if (f.name == P::REVENUE)
        return outside(0, kRevenueLimit);
    const auto [least, most] = wholeNumberRange(f.type);
    return outside(least, most);
}

} // namespace

// Reading every field of every row again costs more than the rest of the run, so the files are
// read for the fields the run depends on, and a dataset is read again only where they differ.
void FineCalculation::readStoredValues()
{
    const QString key = m_dm.tPevo.str(P::REVKEY);
    QStringList unreadable;
    const auto holdsStored = [&](const Dataset& ds, const RunFields& run) {
        const TableDef* def = schema::findTable(run.table);
        const QStringList fields = QStringList{run.id} + run.read + run.written;
        const TableStore& store = m_dm.store();
        QStringList columns, order;
        for (const QString& f : fields)
            columns << store.quotedName(f);
        for (const QString& f : ds.indexFields())
            order << store.quotedName(f);
        order << store.rowIdName();
        QSqlQuery& q =
            m_dm.store().execCached(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                                        .arg(columns.join(QLatin1String(", ")), store.qualifiedTable(def->tableName()),
                                             store.quotedName(P::REVKEY), order.join(QLatin1String(", "))),
                                    {key}, {run.table});
        QList<int> held;
        QList<const FieldDef*> kinds;
        for (const QString& f : fields) {
            held << ds.fieldIndex(f);
            kinds << def->field(f);
        }
        bool same = true;
        const int type = fields.indexOf(V::VIOLTYPE);
        int row = 0;
        for (; q.next(); ++row) {
            const bool household = type >= 0 && q.value(type).toString().startsWith(QLatin1Char('G'));
            for (int i = 0; i < fields.size(); ++i) {
                const FieldDef& f = *kinds[i];
                const QVariant stored = q.value(i);
                if (i > 0 && i <= run.read.size()) {
                    QString why = storedValueProblem(f, stored);
                    if (why.isEmpty())
                        why = m_scores->problem(f.name, household, stored);
                    if (!why.isEmpty())
                        unreadable << QStringLiteral("%1, field %2 of assessment %3%4: \"%5\" (%6)")
                                          .arg(def->fileName, f.name, key,
                                               run.table == kViolationFields.table
                                                   ? QStringLiteral(", record %1").arg(q.value(0).toString())
                                                   : QString(),
                                               asStored(stored).left(40), why);
                }
                same = same && row < ds.recordCount() && sameAsStored(f, ds.valueAt(row, held[i]), stored);
            }
        }
        q.finish();
        return same && row == ds.recordCount();
    };
    Dataset& pevo = m_dm.tPevo;
    Dataset& viol = m_dm.tPevoViol;
    const bool pevoCurrent = holdsStored(pevo, kAssessmentFields);
    const bool violCurrent = holdsStored(viol, kViolationFields);
    if (!unreadable.isEmpty())
        throw PevoError(QStringLiteral("The fines were not calculated, and nothing was changed: these stored values "
                                       "are not what their fields can hold:\n%1\n"
                                       "Enter the values again on the assessment's pages, then calculate again.")
                            .arg(unreadable.join(QLatin1Char('\n'))));
    if (!pevoCurrent)
        pevo.refresh();
    if (!violCurrent)
        viol.refresh();
}

void FineCalculation::runSteps()
{
    const Dataset& pevo = m_dm.tPevo;
    const Settings& s = m_state.settings;
    const CaseFlags& flags = m_state.flags;
    RunResults& rs = m_state.results;

    // Each score is within its 16-bit field (readStoredValues), so the sum cannot overflow.
    m_case.subjectFactor = pevo.integer(P::HISTORYS) + pevo.integer(P::GOODFAITH) + pevo.integer(P::CULPABILITY);
    const Extended revenue = RoundHalfEven(pevo.number(P::REVENUE));
    m_case.adjustedRevenue = RoundHalfEven(revenue * Extended(flags.RevenuePercent));
    const Extended least = flags.IndividualCase ? s.MinimumCalcFineIndividual : s.MinimumCalcFine;
    m_case.cap = std::max(m_case.adjustedRevenue, least);

    readViolations();
    if (afterRead)
        afterRead();
    Extended caseTotal = 0;
    for (Violation& v : m_viols) {
        m_cur = &v;
        DeriveExtent();
        CalculateViolationFine();
        const Extended w = Extended(v.documented) * v.initFine;
        caseTotal += w;
        if (v.reducible())
            rs.ReducibleTotal += w;
    }
    m_cur = nullptr;
    rs.ProposedTotal = caseTotal;

    m_case.cap = std::min(m_case.cap, caseTotal);
    m_case.assessed = caseTotal;

    ApplyRevenueCapReduction();

    m_case.assessed = Trunc(m_case.assessed / 10) * 10;

    writeViolations();
    writeAssessment();
}

namespace {

// Column of each field the run reads or writes, found once rather than by name per row.
struct ViolationColumns {
    explicit ViolationColumns(const Dataset& d)
        : revkey(d.fieldIndex(V::REVKEY)), type(d.fieldIndex(V::VIOLTYPE)), section1(d.fieldIndex(V::SECTION1_F)),
          section2(d.fieldIndex(V::SECTION2_F)), circumstances(d.fieldIndex(V::CIRCUMSTANCES)),
          extent(d.fieldIndex(V::EXTENT)), gravity(d.fieldIndex(V::Gravity)), harm(d.fieldIndex(V::HARM)),
          compensation(d.fieldIndex(V::COMPENSATION)), discovered(d.fieldIndex(V::VIOLDSCV)),
          checked(d.fieldIndex(V::VIOLCHKD)), documented(d.fieldIndex(V::DOCUMENTED)),
          s222(d.fieldIndex(V::Section222)), fatal(d.fieldIndex(V::Gravity_Fatal)), zero(d.fieldIndex(V::Zero)),
          statutory(d.fieldIndex(V::Statutory)), notes(d.fieldIndex(V::ViolNotes)), fines(d.fieldIndex(V::FINES)),
          initFine(d.fieldIndex(V::InitFine)), minFine(d.fieldIndex(V::MinFine)), maxFine(d.fieldIndex(V::MaxFine)),
          pevoMin(d.fieldIndex(V::PevoMin))
    { }
    int revkey, type, section1, section2, circumstances, extent, gravity, harm, compensation, discovered, checked,
        documented, s222, fatal, zero, statutory, notes, fines, initFine, minFine, maxFine, pevoMin;
};

} // namespace

void FineCalculation::readViolations()
{
    Dataset& viol = m_dm.tPevoViol;
    const ViolationColumns c(viol);
    m_viols.reserve(viol.recordCount());
    for (viol.first(); !viol.eof(); viol.next()) {
        // The save rules fill what a record lacks (its type, counts of at least one); the run
        // works on what they store, so that a second run has nothing left to change.
        viol.edit();
        viol.post();
        Violation v;
        v.bookmark = viol.bookmark();
        v.ofOpenAssessment = viol.str(c.revkey) == m_state.CurrentRevKey;
        v.type = viol.str(c.type);
        v.section1 = viol.str(c.section1);
        v.section2 = viol.str(c.section2);
        v.circumstances = viol.integer(c.circumstances);
        v.extent = viol.integer(c.extent);
        v.gravity = viol.integer(c.gravity);
        v.harm = viol.integer(c.harm);
        v.compensation = viol.integer(c.compensation);
        v.discovered = viol.integer(c.discovered);
        v.checked = viol.integer(c.checked);
        v.documented = viol.integer(c.documented);
        v.s222 = viol.boolean(c.s222);
        v.fatal = viol.str(c.fatal) == QLatin1String("Y");
        v.zero = viol.boolean(c.zero);
        v.statutoryBefore = viol.boolean(c.statutory);
        v.notes = viol.str(c.notes);
        m_viols << v;
    }
}

void FineCalculation::writeViolations()
{
    Dataset& viol = m_dm.tPevoViol;
    const ViolationColumns c(viol);
    for (const Violation& v : m_viols) {
        if (!viol.gotoBookmark(v.bookmark))
            throw PevoError(QStringLiteral("A violation of the assessment is no longer in its table."));
        viol.edit();
        if (v.ofOpenAssessment)
            viol.setValue(c.extent, v.extent);
        viol.setValue(c.fines, whole(v.fines));
        viol.setValue(c.documented, v.documented);
        viol.setValue(c.initFine, whole(v.initFine));
        viol.setValue(c.minFine, v.minFine);
        viol.setValue(c.maxFine, v.maxFine);
        viol.setValue(c.pevoMin, v.pevoMin);
        viol.setValue(c.notes, v.notes);
        viol.setValue(c.statutory, v.statutory);
        viol.post();
    }
    viol.first();
}

void FineCalculation::writeAssessment()
{
    Dataset& pevo = m_dm.tPevo;
    pevo.edit();
    pevo.setValue(P::SCAS_S, m_case.subjectFactor);
    pevo.setValue(P::ADJGROSS_S, whole(m_case.adjustedRevenue));
    pevo.setValue(P::CALC_FINE, whole(m_case.cap));
    pevo.setValue(P::ASSESSED, whole(m_case.assessed));
    pevo.setValue(P::Unreduced, whole(m_state.results.UnreducedTotal));
    if (m_case.reduceMaxSet)
        pevo.setValue(P::ReduceMax, whole(m_case.reduceMax));
    pevo.post();
}

void FineCalculation::DeriveExtent()
{
    Violation& v = *m_cur;
    const CaseFlags& flags = m_state.flags;
    QString word;
    if (v.checked == 1 && (flags.IndividualCase || flags.SingleIncident)) {
        word = QStringLiteral("Low");
    } else {
        const Extended percent = v.checked == 0 ? Extended(0) : RoundHalfEven(Extended(100) * v.discovered / v.checked);
        word = percent >= 10 ? QStringLiteral("High") : QStringLiteral("Low");
    }
    // Only the open assessment's violations take the score; the penalty is worked out from it.
    if (v.ofOpenAssessment)
        v.extent = extentScore(word);
}

double FineCalculation::LookupFineLimit(const QString& violType, const QString& limit)
{
    const QString kind = m_cur->fatal ? QStringLiteral("PERGRV") : QStringLiteral("PERREG");
    if (const auto money = amount(violType, kind, limit))
        return *money;
    if (const auto money = amount(violType, QStringLiteral("PERREG"), limit))
        return *money;
    return programMinimumFine();
}

long long FineCalculation::ComputeCountFine(int points, int subjectFactor, double low, double high)
{
    const Violation& v = *m_cur;
    const Extended lc = calc::ToUnits(low);
    const Extended hc = calc::ToUnits(high);
    // The order matters to the dollar: P / 100 first, then the product, then back to dollars.
    const Extended share = Extended(points) / 100;
    const Extended above = Trunc(((hc - lc) * share) / calc::kUnitsPerDollar);
    const Extended base = lc + above * calc::kUnitsPerDollar;

    const bool ownFloor = !v.statutoryBefore && !v.s222 && !v.fatal;
    const Extended least = ownFloor ? Extended(programMinimumFine()) * calc::kUnitsPerDollar : lc;

    const double factor = double(1 + Extended(subjectFactor) / 100);
    Extended value = RoundHalfEven(base * Extended(factor));
    if (m_state.flags.SmallBusiness)
        value = RoundHalfEven(value * Extended(m_state.settings.SmallBusinessFactor));
    if (value > hc)
        value = hc;
    else if (value < least)
        value = least;
    return static_cast<long long>(Trunc(value / calc::kUnitsPerDollar));
}

void FineCalculation::CalculateViolationFine()
{
    Violation& v = *m_cur;
    const bool household = v.type.startsWith(QLatin1Char('G'));
    const int points =
        std::max(0, household ? v.circumstances + v.harm + v.compensation : v.circumstances + v.extent + v.gravity);

    double high = LookupFineLimit(v.type, QStringLiteral("H"));
    const double floorU = LookupFineLimit(v.type, QStringLiteral("U"));
    double low;
    if (v.s222)
        low = high;
    else if (v.fatal)
        low = isEgregious(v.type) ? high : LookupFineLimit(v.type, QStringLiteral("L"));
    else
        low = LookupFineLimit(v.type, QStringLiteral("L"));
    if (!m_state.flags.IndividualCase
        && (v.section1 == kHazmatDoublingSection || v.section2 == kHazmatDoublingSection)) {
        low = 2 * low;
        high = 2 * high;
    }

    Extended fine;
    if (v.zero) {
        fine = 0;
        v.documented = 1;
    } else {
        fine = Extended(ComputeCountFine(points, m_case.subjectFactor, low, high));
    }

    if (!v.s222) {
        if (const auto cap = amount(v.type, QStringLiteral("CAPREG"), QStringLiteral("H"))) {
            const Extended c = RoundHalfEven(*cap);
            if (v.documented != 0 && Extended(v.documented) * fine > c)
                fine = Trunc(c / v.documented);
        }
    }

    m_state.results.UnreducedTotal += Extended(v.documented) * fine;
    v.fines = fine;
    v.initFine = fine;
    v.minFine = low;
    v.maxFine = high;
    v.pevoMin = floorU;

    if (v.zero && (v.notes == kReductionMarker || trimmedNotes(v.notes).isEmpty()))
        v.notes = kUserMarker;
    if (const qsizetype at = v.notes.indexOf(kReductionMarker); at >= 0)
        v.notes.remove(at, kReductionMarker.size());

    v.statutory = isStatutory(v.type);
}

void FineCalculation::ApplyRevenueCapReduction()
{
    RunResults& rs = m_state.results;

    if (!(rs.ReducibleTotal > m_case.cap) || m_dm.tPevo.boolean(P::GrUnknown))
        return;
    const double excess = double(rs.ReducibleTotal - m_case.cap);
    Extended sum = 0;
    for (const Violation& v : m_viols)
        if (v.reducible())
            sum += (v.initFine - RoundHalfEven(v.pevoMin)) * v.documented;
    const double capacity = double(sum);
    const double r = std::min(excess, capacity);

    m_case.reduceMax = Trunc(capacity);
    m_case.reduceMaxSet = true;

    Extended total = 0;
    for (Violation& v : m_viols) {
        m_cur = &v;
        // Only the violations counted in the reducible total give up room; the others keep
        // their penalty (a range whose ends are equal has nothing to give).
        if (v.reducible() && capacity != 0) {
            Extended least;
            if (v.fatal || v.s222)
                least = v.fines;
            else if (v.statutory)
                least = LookupFineLimit(v.type, QStringLiteral("U"));
            else
                least = programMinimumFine();
            const double room = double(v.initFine - least);
            const Extended n = Trunc(v.initFine - Extended(room) * r / capacity);
            v.fines = n;
            if (n <= 0)
                v.documented = 1;
            if (n == 0 && !v.notes.contains(kReductionMarker) && !v.zero)
                v.notes += kReductionMarker;
        }
        total += Extended(v.documented) * v.fines;
    }
    m_cur = nullptr;
    rs.ProposedTotal = total;
    const Extended total10 = Trunc(total / 10) * 10;
    if (m_case.assessed != total10) {
        rs.FinesReduced = true;
        m_case.assessed = total10;
    } else {
        rs.NotReducible = true;
    }
}

namespace {
const QString kTraceTitle = QStringLiteral("Fine calculation of assessment ");
QString dollars(Extended amount) { return currencyText(double(amount)); }
} // namespace

void FineCalculation::traceRun()
{
    QStringList& log = m_state.calculationLog;
    qsizetype earlier = 0;
    while (earlier < log.size() && !log.at(earlier).startsWith(kTraceTitle))
        ++earlier;
    log.erase(log.begin() + earlier, log.end());
    const Dataset& pevo = m_dm.tPevo;
    const RunResults& rs = m_state.results;
    log << kTraceTitle + pevo.str(P::REVKEY) + QStringLiteral(" (") + pevo.str(P::NAME) + QLatin1Char(')');
    log << QStringLiteral("Subject factor (History + Good Faith + Culpability) = %1").arg(m_case.subjectFactor);
    log << QStringLiteral("Adjusted Gross Revenue = %1; Gross Revenue Cap = %2")
               .arg(dollars(m_case.adjustedRevenue), dollars(m_case.cap));
    for (const Violation& v : m_viols) {
        QString scores = QStringLiteral("circumstances %1").arg(v.circumstances);
        if (v.type.startsWith(QLatin1Char('G')))
            scores += QStringLiteral(", harm %1, compensation %2").arg(v.harm).arg(v.compensation);
        else
            scores += QStringLiteral(", extent %1, gravity %2").arg(v.extent).arg(v.gravity);
        log << QStringLiteral("%1 (%2): %3 discovered of %4 checked; %5%6%7")
                   .arg(v.section1, v.type)
                   .arg(v.discovered)
                   .arg(v.checked)
                   .arg(scores, v.s222 ? QStringLiteral("; Section 222") : QString(),
                        v.zero ? QStringLiteral("; zero penalty") : QString());
        log << QStringLiteral("    %1 charged x %2 a count (%3 before the cap) = %4")
                   .arg(v.documented)
                   .arg(dollars(v.fines), dollars(v.initFine), dollars(Extended(v.documented) * v.fines));
    }
    log << QStringLiteral("Total before the cap = %1; reducible = %2")
               .arg(dollars(rs.UnreducedTotal), dollars(rs.ReducibleTotal));
    log << QStringLiteral("Total Penalty Proposed = %1%2")
               .arg(dollars(m_case.assessed),
                    rs.FinesReduced ? QStringLiteral(" (reduced to conform to the Gross Revenue Cap)") : QString());
    log << QString();
}

} // namespace pevo
