#include "calc/FineCalculation.h"

#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <algorithm>

namespace pevo {

using calc::Extended;
using calc::RoundHalfEven;
using calc::Trunc;

const QString FineCalculation::kReductionMarker = QStringLiteral("(Reduced to zero by Pevo)");
const QString FineCalculation::kUserMarker = QStringLiteral("(Reduced to zero by user)");

namespace {

// Field names, as the tables spell them.
const QString fREVKEY = QStringLiteral("REVKEY");
const QString fHISTORYS = QStringLiteral("HISTORYS");
const QString fGOODFAITH = QStringLiteral("GOODFAITH");
const QString fCULPABILITY = QStringLiteral("CULPABILITY");
const QString fREVENUE = QStringLiteral("REVENUE");
const QString fGrUnknown = QStringLiteral("GrUnknown");
const QString fSCAS_S = QStringLiteral("SCAS_S");
const QString fADJGROSS_S = QStringLiteral("ADJGROSS_S");
const QString fCALC_FINE = QStringLiteral("CALC_FINE");
const QString fASSESSED = QStringLiteral("ASSESSED");
const QString fUnreduced = QStringLiteral("Unreduced");
const QString fReduceMax = QStringLiteral("ReduceMax");

const QString fVIOLTYPE = QStringLiteral("VIOLTYPE");
const QString fCIRCUMSTANCES = QStringLiteral("CIRCUMSTANCES");
const QString fEXTENT = QStringLiteral("EXTENT");
const QString fGravity = QStringLiteral("Gravity");
const QString fHARM = QStringLiteral("HARM");
const QString fCOMPENSATION = QStringLiteral("COMPENSATION");
const QString fVIOLDSCV = QStringLiteral("VIOLDSCV");
const QString fVIOLCHKD = QStringLiteral("VIOLCHKD");
const QString fDOCUMENTED = QStringLiteral("DOCUMENTED");
const QString fSECTION1_F = QStringLiteral("SECTION1_F");
const QString fSECTION2_F = QStringLiteral("SECTION2_F");
const QString f222 = QStringLiteral("222");
const QString fGravity_Fatal = QStringLiteral("Gravity_Fatal");
const QString fZero = QStringLiteral("Zero");
const QString fStatutory = QStringLiteral("Statutory");
const QString fViolNotes = QStringLiteral("ViolNotes");
const QString fFINES = QStringLiteral("FINES");
const QString fInitFine = QStringLiteral("InitFine");
const QString fMinFine = QStringLiteral("MinFine");
const QString fMaxFine = QStringLiteral("MaxFine");
const QString fPevoMin = QStringLiteral("PevoMin");

const QString kHazmatDoublingSection = QStringLiteral("177.804");

bool isFatal(const Dataset& v) { return v.str(fGravity_Fatal) == QLatin1String("Y"); }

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

} // namespace

FineCalculation::FineCalculation(TfdmPevo& dm) : m_dm(dm), m_state(dm.state()), m_lookups(dm) {}

QStringList FineCalculation::tablesOfRun()
{
    // PevoViolUSLU: posting a violation without a type resolves it through the catalogue.
    return {QStringLiteral("Pevo"), QStringLiteral("PevoViol"), QStringLiteral("PevoFines"),
            QStringLiteral("Pevoviocat"), QStringLiteral("ExtentLU"), QStringLiteral("PevoViolUSLU")};
}

std::optional<double> FineCalculation::amount(const QString& violType, const QString& kind, const QString& limit)
{
    if (!m_inRun)
        return m_lookups.amount(violType, kind, limit);
    const QString key = violType + QLatin1Char('\t') + kind + QLatin1Char('\t') + limit;
    auto it = m_amounts.constFind(key);
    if (it == m_amounts.cend())
        it = m_amounts.insert(key, m_lookups.amount(violType, kind, limit));
    return *it;
}

bool FineCalculation::isStatutory(const QString& violType)
{
    if (!m_inRun)
        return m_lookups.isStatutory(violType);
    auto it = m_statutory.constFind(violType);
    if (it == m_statutory.cend())
        it = m_statutory.insert(violType, m_lookups.isStatutory(violType));
    return *it;
}

bool FineCalculation::isEgregious(const QString& violType)
{
    if (!m_inRun)
        return m_lookups.isEgregious(violType);
    auto it = m_egregious.constFind(violType);
    if (it == m_egregious.cend())
        it = m_egregious.insert(violType, m_lookups.isEgregious(violType));
    return *it;
}

int FineCalculation::extentScore(const QString& word)
{
    if (!m_inRun)
        return m_lookups.extentScore(word);
    auto it = m_extentScores.constFind(word);
    if (it == m_extentScores.cend())
        it = m_extentScores.insert(word, m_lookups.extentScore(word));
    return *it;
}

int FineCalculation::subjectFactor() const
{
    const Dataset& p = m_dm.tPevo;
    return p.integer(fHISTORYS) + p.integer(fCULPABILITY) + p.integer(fGOODFAITH);
}

int FineCalculation::programMinimumFine() const { return m_state.settings.ProgramMinimumFine; }

bool FineCalculation::isReducible(const Dataset& v)
{
    // A violation set to zero penalty by the user is not the reduction's to change: it would
    // otherwise count a negative room and be handed a share of the floor.
    return !v.boolean(f222) && !isFatal(v) && !v.boolean(fZero)
        && RoundHalfEven(v.number(fMinFine)) != RoundHalfEven(v.number(fMaxFine));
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

    m_amounts.clear();
    m_statutory.clear();
    m_egregious.clear();
    m_extentScores.clear();
    m_inRun = true;
    try {
        TableStore::Transaction tx(m_dm.store(), tablesOfRun());
        runSteps();
        tx.commit();
        m_inRun = false;
    } catch (...) {
        m_inRun = false;
        // The rollback has run; the datasets still show the run's values, so read the stored ones.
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

void FineCalculation::runSteps()
{
    Dataset& pevo = m_dm.tPevo;
    Dataset& viol = m_dm.tPevoViol;
    const Settings& s = m_state.settings;
    const CaseFlags& flags = m_state.flags;
    RunResults& rs = m_state.results;

    pevo.edit();
    pevo.setValue(fSCAS_S, pevo.integer(fHISTORYS) + pevo.integer(fGOODFAITH) + pevo.integer(fCULPABILITY));
    const Extended revenue = RoundHalfEven(pevo.number(fREVENUE));
    const Extended adjusted = RoundHalfEven(revenue * Extended(flags.RevenuePercent));
    pevo.setValue(fADJGROSS_S, whole(adjusted));
    const Extended least = flags.IndividualCase ? s.MinimumCalcFineIndividual : s.MinimumCalcFine;
    pevo.setValue(fCALC_FINE, whole(std::max(adjusted, least)));
    pevo.post();

    Extended caseTotal = 0;
    for (viol.first(); !viol.eof(); viol.next()) {
        DeriveExtent();
        CalculateViolationFine();
        const Extended w = Extended(viol.integer(fDOCUMENTED)) * viol.integer(fInitFine);
        caseTotal += w;
        if (isReducible(viol))
            rs.ReducibleTotal += w;
    }
    viol.first();
    rs.ProposedTotal = caseTotal;

    pevo.edit();
    pevo.setValue(fCALC_FINE, whole(std::min(Extended(pevo.number(fCALC_FINE)), caseTotal)));
    pevo.setValue(fASSESSED, double(caseTotal));
    pevo.setValue(fUnreduced, whole(rs.UnreducedTotal));
    pevo.post();

    ApplyRevenueCapReduction();

    pevo.edit();
    pevo.setValue(fASSESSED, whole(Trunc(Extended(pevo.number(fASSESSED)) / 10) * 10));
    pevo.post();
}

void FineCalculation::DeriveExtent()
{
    Dataset& viol = m_dm.tPevoViol;
    const CaseFlags& flags = m_state.flags;
    const int checked = viol.integer(fVIOLCHKD);
    QString word;
    if (checked == 1 && (flags.IndividualCase || flags.SingleIncident)) {
        word = QStringLiteral("Low");
    } else {
        const Extended percent =
            checked == 0 ? Extended(0) : RoundHalfEven(Extended(100) * viol.integer(fVIOLDSCV) / checked);
        word = percent >= 10 ? QStringLiteral("High") : QStringLiteral("Low");
    }
    const int score = extentScore(word);
    // Saved together with the penalty, which the next step works out from it.
    if (viol.str(fREVKEY) == m_state.CurrentRevKey) {
        viol.edit();
        viol.setValue(fEXTENT, score);
    }
}

double FineCalculation::LookupFineLimit(const QString& violType, const QString& limit)
{
    const QString kind = isFatal(m_dm.tPevoViol) ? QStringLiteral("PERGRV") : QStringLiteral("PERREG");
    if (const auto money = amount(violType, kind, limit))
        return *money;
    if (const auto money = amount(violType, QStringLiteral("PERREG"), limit))
        return *money;
    return programMinimumFine();
}

long long FineCalculation::ComputeCountFine(int points, int subjectFactor, double low, double high)
{
    const Dataset& viol = m_dm.tPevoViol;
    const Extended lc = calc::ToUnits(low);
    const Extended hc = calc::ToUnits(high);
    // The order matters to the dollar: P / 100 first, then the product, then back to dollars.
    const Extended share = Extended(points) / 100;
    const Extended above = Trunc(((hc - lc) * share) / calc::kUnitsPerDollar);
    const Extended base = lc + above * calc::kUnitsPerDollar;

    const bool ownFloor = !viol.boolean(fStatutory) && !viol.boolean(f222) && !isFatal(viol);
    const Extended least = ownFloor ? Extended(programMinimumFine()) * calc::kUnitsPerDollar : lc;

    const double factor = double(1 + Extended(subjectFactor) / 100);
    Extended v = RoundHalfEven(base * Extended(factor));
    if (m_state.flags.SmallBusiness)
        v = RoundHalfEven(v * Extended(m_state.settings.SmallBusinessFactor));
    if (v > hc)
        v = hc;
    else if (v < least)
        v = least;
    return static_cast<long long>(Trunc(v / calc::kUnitsPerDollar));
}

void FineCalculation::CalculateViolationFine()
{
    Dataset& viol = m_dm.tPevoViol;
    const int s = subjectFactor();
    const QString type = viol.str(fVIOLTYPE);
    int points = type.startsWith(QLatin1Char('G'))
        ? viol.integer(fCIRCUMSTANCES) + viol.integer(fHARM) + viol.integer(fCOMPENSATION)
        : viol.integer(fCIRCUMSTANCES) + viol.integer(fEXTENT) + viol.integer(fGravity);
    points = std::max(points, 0);

    viol.edit();
    double high = LookupFineLimit(type, QStringLiteral("H"));
    const double floorU = LookupFineLimit(type, QStringLiteral("U"));
    const bool s222 = viol.boolean(f222);
    double low;
    if (s222)
        low = high;
    else if (isFatal(viol))
        low = isEgregious(type) ? high : LookupFineLimit(type, QStringLiteral("L"));
    else
        low = LookupFineLimit(type, QStringLiteral("L"));
    if (!m_state.flags.IndividualCase
        && (viol.str(fSECTION1_F) == kHazmatDoublingSection || viol.str(fSECTION2_F) == kHazmatDoublingSection)) {
        low = 2 * low;
        high = 2 * high;
    }

    const bool zero = viol.boolean(fZero);
    Extended fine;
    if (zero) {
        fine = 0;
        viol.setValue(fDOCUMENTED, 1);
    } else {
        fine = Extended(ComputeCountFine(points, s, low, high));
    }
    viol.setValue(fFINES, whole(fine));

    if (!s222) {
        if (const auto cap = amount(type, QStringLiteral("CAPREG"), QStringLiteral("H"))) {
            const Extended c = RoundHalfEven(*cap);
            const int counts = viol.integer(fDOCUMENTED);
            if (counts != 0 && Extended(counts) * Extended(viol.number(fFINES)) > c) {
                fine = Trunc(c / counts);
                viol.setValue(fFINES, whole(fine));
            }
        }
    }

    m_state.results.UnreducedTotal += Extended(viol.integer(fDOCUMENTED)) * fine;
    viol.setValue(fInitFine, whole(fine));
    viol.setValue(fMinFine, low);
    viol.setValue(fMaxFine, high);
    viol.setValue(fPevoMin, floorU);

    QString notes = viol.str(fViolNotes);
    if (zero && (notes == kReductionMarker || trimmedNotes(notes).isEmpty()))
        notes = kUserMarker;
    if (const qsizetype at = notes.indexOf(kReductionMarker); at >= 0)
        notes.remove(at, kReductionMarker.size());
    viol.setValue(fViolNotes, notes);

    viol.setValue(fStatutory, isStatutory(type));
    viol.post();
}

void FineCalculation::ApplyRevenueCapReduction()
{
    Dataset& pevo = m_dm.tPevo;
    Dataset& viol = m_dm.tPevoViol;
    RunResults& rs = m_state.results;

    const Extended cap = pevo.number(fCALC_FINE);
    if (!(rs.ReducibleTotal > cap) || pevo.boolean(fGrUnknown))
        return;
    const double excess = double(rs.ReducibleTotal - cap);
    Extended sum = 0;
    for (viol.first(); !viol.eof(); viol.next())
        if (isReducible(viol))
            sum += (Extended(viol.integer(fInitFine)) - RoundHalfEven(viol.number(fPevoMin))) * viol.integer(fDOCUMENTED);
    const double capacity = double(sum);
    const double r = std::min(excess, capacity);

    pevo.edit();
    pevo.setValue(fReduceMax, whole(Trunc(capacity)));
    pevo.post();

    Extended total = 0;
    for (viol.first(); !viol.eof(); viol.next()) {
        // Only the violations counted in the reducible total give up room; the others keep
        // their penalty (a range whose ends are equal has nothing to give).
        if (isReducible(viol) && capacity != 0) {
            Extended least;
            if (isFatal(viol) || viol.boolean(f222))
                least = viol.number(fFINES);
            else if (viol.boolean(fStatutory))
                least = LookupFineLimit(viol.str(fVIOLTYPE), QStringLiteral("U"));
            else
                least = programMinimumFine();
            const double room = double(Extended(viol.integer(fInitFine)) - least);
            const Extended n = Trunc(Extended(viol.integer(fInitFine)) - Extended(room) * r / capacity);
            viol.edit();
            viol.setValue(fFINES, whole(n));
            if (n <= 0)
                viol.setValue(fDOCUMENTED, 1);
            const QString notes = viol.str(fViolNotes);
            if (n == 0 && !notes.contains(kReductionMarker) && !viol.boolean(fZero))
                viol.setValue(fViolNotes, notes + kReductionMarker);
            viol.post();
        }
        total += Extended(viol.integer(fDOCUMENTED)) * Extended(viol.number(fFINES));
    }
    rs.ProposedTotal = total;
    const Extended total10 = Trunc(total / 10) * 10;
    if (Extended(pevo.number(fASSESSED)) != total10) {
        rs.FinesReduced = true;
        pevo.edit();
        pevo.setValue(fASSESSED, whole(total10));
        pevo.post();
    } else {
        rs.NotReducible = true;
    }
}

} // namespace pevo
