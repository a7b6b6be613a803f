/*
 * Implements the Fine page's rules on the open assessment and its violations. Recalculate stores
 * the per-count toggle, then makes sure every violation has a date range and a charged count no
 * greater than the number discovered, and runs the assessment's fine calculation. A count typed by
 * the user is stored at once. The timer then runs tChargedTimer, which corrects counts with
 * CheckChargedCounts, asks for a memo through ValidateCharged and recalculates.
 * RecommendedChargedCount gives the count used both when recalculating and when checking a typed
 * one. Two guard types return the assessment to edit state and the violation table to its row,
 * also when a step throws.
 */
#include "rules/FineRules.h"

#include "calc/FineCalculation.h"
#include "calc/Precision.h"
#include "data/DataModule.h"
#include "data/Lookups.h"
#include "data/ProgramState.h"
#include "lifecycle/Lifecycle.h"
#include "money/Money.h"
#include "schema/CaseCodes.h"
#include "schema/CaseFields.h"
#include "tables/Dataset.h"
#include "ui/UserInteraction.h"

#include <algorithm>
#include <cmath>

namespace pevo {

namespace P = fields::Pevo;
namespace V = fields::PevoViol;
namespace CT = codes::CaseType;

using calc::Extended;
using calc::RoundHalfEven;

// Texts the page shows; the public constants let callers compare the messages they receive.
const QString FineRules::kReducedText = QStringLiteral("Fines were reduced to conform to the Gross Revenue Cap.");
const QString FineRules::kReducedHint = QStringLiteral("Fines were reduced.");
const QString FineRules::kNotReducibleText = QStringLiteral("Fines are not reducable");
const QString FineRules::kExplainChargedText =
    QStringLiteral("You must explain the number charged in the Memo section.");
const QString FineRules::kChargedRangeText = QStringLiteral("# Charged cannot be 0 or greater than # Discovered");
const QString FineRules::kChargedCapText = QStringLiteral("# Charged causes total to be above the administrative cap.");
const QString FineRules::kOverCapOnCloseText = QStringLiteral(
    "The Penalty Proposed is greater than the Gross Revenue Cap.\n\rSelect Memo and enter the reason for this.");

namespace {

// Compared with Section222Type; a pattern of violations is charged once.
const QString kPattern = QStringLiteral("Pattern of Violations");
// Given to violations whose DateRange starts with neither "After" nor "Before".
const QString kDefaultDateRange = QStringLiteral("After 9/27/2007");

// Puts the record back into edit state when it was being edited, as the pages bound to it expect.
struct EditStateKept {
    Dataset& ds;
    bool was;
    // Takes the state when built; the destructor re-enters edit only if the record was being
    // edited and is now browsing with a row.
    explicit EditStateKept(Dataset& d) : ds(d), was(d.state() == Dataset::State::Edit) { }
    ~EditStateKept()
    {
        try {
            if (was && ds.isOpen() && ds.state() == Dataset::State::Browse && !ds.isEmpty())
                ds.edit();
        } catch (...) {
            // the error on the way out is the one to report
        }
    }
};

// Returns the violation table to the row it was on, also when a step fails.
struct RowKept {
    Dataset& ds;
    qint64 at;
    // With a closed or empty table the bookmark is -1 and nothing is restored. Errors while
    // restoring are swallowed, because a destructor running during unwinding must not throw.
    explicit RowKept(Dataset& d) : ds(d), at(d.isOpen() && !d.isEmpty() ? d.bookmark() : -1) { }
    ~RowKept()
    {
        try {
            if (at >= 0 && ds.isOpen())
                ds.gotoBookmark(at);
        } catch (...) { }
    }
};

} // namespace

// Same rule as CriteriaRules::ratioPercent, computed in the calc module's extended type. Example:
// 5 of 40 is 12.5, which rounds to 12.
int chargedRatioPercent(int discovered, int checked)
{
    if (checked == 0)
        return 0;
    return int(RoundHalfEven(Extended(100) * discovered / checked));
}

// Example: 50 discovered of 40 checked is 125 percent, so the count is trunc(40 x 0.1) = 4. With a
// ceiling of 10000 and a floor of 3000, 4 exceeds 3.33, so 3 are allowed. Validation with 5
// entered keeps 5. The result is then cut to 50 discovered and raised to at least 1.
int RecommendedChargedCount(TfdmPevo& dm, const Dataset& v, CountRule rule, int entered)
{
    Lookups lookups(dm);
    const CaseFlags& flags = dm.state().flags;
    const QString type = v.str(V::VIOLTYPE);
    const int discovered = v.integer(V::VIOLDSCV);
    const int checked = v.integer(V::VIOLCHKD);

    // Single-count types, individual cases and single-incident cases are charged once under every
    // rule.
    bool once = lookups.isSingleCount(type) || flags.IndividualCase || flags.SingleIncident;
    // Recalculation also charges Zero violations once, and Print does the same for a FINES of
    // exactly 0.
    if (rule == CountRule::Recalculation && v.boolean(V::Zero))
        once = true;
    if (rule == CountRule::Print && v.number(V::FINES) == 0)
        once = true;

    long long count = 1;
    if (!once && v.str(V::Section222Type) != kPattern) {
        // Below 10 percent found, the count is 3; at or above it, a tenth of those checked,
        // truncated and at least 1.
        if (chargedRatioPercent(discovered, checked) < 10)
            count = 3;
        else
            count = std::max<long long>(std::llround(std::trunc(double(checked) * 0.1)), 1);
    }

    // The type's ceiling on one violation's total, at its floor amount per count, allows only so many counts.
    if (!v.boolean(V::Section222)) {
        // The ceiling is skipped for Section 222 violations, and also when either amount is
        // missing or the floor is not positive.
        const auto cap = lookups.amount(type, QStringLiteral("CAPREG"), QStringLiteral("H"));
        const auto floor = lookups.amount(type, QStringLiteral("PERREG"), QStringLiteral("U"));
        if (cap && floor) {
            const Extended c = RoundHalfEven(*cap);
            const Extended u = RoundHalfEven(*floor);
            if (u > 0 && Extended(count) > c / u) {
                const long long allowed = std::llround(calc::Trunc(c / u));
                // Validation lets a typed count stand above what the ceiling allows; the other
                // rules take the allowed count.
                count = rule == CountRule::Validation ? std::max<long long>(entered, allowed) : allowed;
            }
        }
    }
    // Zero discovered brings the count to 0 here, and the next line raises it to 1.
    if (count > discovered)
        count = discovered;
    // A charge has at least one count; a ceiling below one count's floor must not recommend none.
    return int(std::max<long long>(count, 1));
}

// Returns false, storing nothing, when the current revision key is empty or the current record is
// new or belongs to another revision.
bool StoreAdjustPerCount(TfdmPevo& dm, bool down)
{
    Dataset& pevo = dm.tPevo;
    const QString key = dm.state().CurrentRevKey;
    if (key.isEmpty())
        return false;
    if (!pevo.isOpen())
        pevo.open();
    // A new assessment without its key yet is not stored until it is named.
    if (pevo.isEmpty() || pevo.state() == Dataset::State::Insert || pevo.str(P::REVKEY) != key)
        return false;
    EditStateKept kept(pevo);
    pevo.edit();
    pevo.setValue(P::DELETE, down ? QStringLiteral("Y") : QStringLiteral("N"));
    pevo.post();
    return true;
}

FineRules::FineRules(TfdmPevo& dm) : m_dm(dm) { }

Dataset& FineRules::violations() { return m_dm.tPevoViol; }
Dataset& FineRules::assessment() { return m_dm.tPevo; }

QString FineRules::displayLimitText(int assessedCap)
{
    return QStringLiteral("Pevo cannot properly display penalties in excess of ") + currencyText(assessedCap)
        + QStringLiteral(".");
}

void FineRules::FormShow()
{
    Dataset& viol = violations();
    // Remembers the violation shown on entry, so FormClose can return to it.
    m_shownAt = viol.isOpen() && !viol.isEmpty() ? viol.bookmark() : -1;
    Recalculate();
}

void FineRules::Recalculate()
{
    Dataset& pevo = assessment();
    Dataset& viol = violations();
    ProgramState& state = m_dm.state();
    UserInteraction& ui = m_dm.ui();
    // Declared in this order, so the row is restored before the assessment goes back to edit
    // state.
    EditStateKept pevoKept(pevo);
    RowKept rowKept(viol);

    // Without a callback the toggle counts as down, which stores "Y".
    const bool down = adjustPerCountDown ? adjustPerCountDown() : true;
    pevo.edit();
    pevo.setValue(P::DELETE, down ? QStringLiteral("Y") : QStringLiteral("N"));
    // Filled with a default only when empty, so a stored value is kept.
    if (pevo.str(P::RESERVED3).isEmpty())
        pevo.setValue(P::RESERVED3, QStringLiteral("$0,000"));
    pevo.post();
    m_reductionBox = false;
    m_reduced = false;
    m_notReducible = false;

    Dataset& crit = m_dm.qPevoCrit;
    // Reopened with every criteria row before the calculation runs.
    crit.close();
    crit.setSql(QStringLiteral("Select * from PevoCrit"));
    crit.open();
    Lifecycle(m_dm).ResetCalculationLog();

    for (viol.first(); !viol.eof(); viol.next()) {
        const QString range = viol.str(V::DateRange);
        if (!range.startsWith(QLatin1String("After")) && !range.startsWith(QLatin1String("Before"))) {
            viol.edit();
            viol.setValue(V::DateRange, kDefaultDateRange);
            viol.post();
        }
        // FINES of -1 marks a violation whose count must be worked out again; CriteriaRules sets
        // it after Section 222 and Zero changes.
        if (viol.number(V::FINES) == -1) {
            const int count = RecommendedChargedCount(m_dm, viol, CountRule::Recalculation);
            viol.edit();
            viol.setValue(V::DOCUMENTED, count);
            viol.post();
        }
        // Keeps the charged count no greater than the number discovered, also for counts typed
        // earlier.
        if (viol.integer(V::VIOLDSCV) < viol.integer(V::DOCUMENTED)) {
            viol.edit();
            viol.setValue(V::DOCUMENTED, viol.value(V::VIOLDSCV));
            viol.post();
        }
    }

    CalculateAssessmentFines(m_dm);
    // The page flags come from the calculation's results in the program state.
    m_notReducible = state.results.NotReducible;
    m_reduced = state.results.FinesReduced;

    // The grid's amount columns were made for totals up to this limit. A limit that is not set
    // (no ADCAP row) means there is none to warn about.
    const int limit = state.settings.AssessedCap;
    // Individual cases, and an AssessedCap of 0 or less, give no message.
    if (pevo.str(P::CASETYPE) != CT::Individual && limit > 0 && pevo.number(P::ASSESSED) > limit)
        ui.ShowMessageKind(displayLimitText(limit), MessageKind::Information);
}

bool FineRules::ValidateCharged(int entered)
{
    Dataset& viol = violations();
    const int recommended = RecommendedChargedCount(m_dm, viol, CountRule::Validation, entered);
    const int discovered = viol.integer(V::VIOLDSCV);
    // Example: with 10 discovered and 4 recommended, typing 3 warns. Typing 0 warns unless 1 is
    // recommended, and typing 12 warns unless the recommendation equals the number discovered.
    const bool explain = (entered != recommended && entered > 0 && entered <= discovered)
        || (entered == 0 && recommended != 1) || (entered > discovered && recommended != discovered);
    if (explain)
        m_dm.ui().ShowMessageKind(kExplainChargedText, MessageKind::Warning);
    return explain;
}

void FineRules::ChargedEdited(int entered)
{
    Dataset& viol = violations();
    // An unchanged count returns early, so the timer is not restarted. A null count always counts
    // as a change.
    if (!viol.isOpen() || viol.isEmpty() || (!viol.isNull(V::DOCUMENTED) && viol.integer(V::DOCUMENTED) == entered))
        return;
    viol.edit();
    viol.setValue(V::DOCUMENTED, entered);
    viol.post();
    // The row and typed value are kept for tChargedTimer, which runs after the user stops typing.
    m_edited = viol.bookmark();
    m_entered = entered;
    m_pending = true;
    if (startChargedTimer)
        startChargedTimer();
}

qint64 FineRules::tChargedTimer()
{
    // Only one check runs per edit; a timeout without a pending edit returns -1.
    if (!m_pending)
        return -1;
    m_pending = false;
    Dataset& viol = violations();
    RowKept rowKept(viol);
    const qint64 corrected = CheckChargedCounts();
    // The memo demand is about the count typed; it follows the correction of that count, so the
    // user reads why the count changed before being asked to explain it.
    if (viol.isOpen() && viol.gotoBookmark(m_edited))
        ValidateCharged(m_entered);
    // Recalculates last, so the figures reflect the corrected counts.
    Recalculate();
    return corrected;
}

// RowKept puts the table back on its row after the loop visits every violation.
qint64 FineRules::CheckChargedCounts()
{
    Dataset& viol = violations();
    UserInteraction& ui = m_dm.ui();
    Lookups lookups(m_dm);
    RowKept rowKept(viol);
    qint64 corrected = -1;
    for (viol.first(); !viol.eof(); viol.next()) {
        const int documented = viol.integer(V::DOCUMENTED);
        const int discovered = viol.integer(V::VIOLDSCV);
        int charged = documented;
        // Example: 0 typed becomes 1; 7 typed with 5 discovered becomes 5. A discovered count of 0
        // sets no upper bound.
        if (charged < 1) {
            ui.ShowMessageKind(kChargedRangeText, MessageKind::Error);
            charged = 1;
        } else if (discovered != 0 && discovered < charged) {
            ui.ShowMessageKind(kChargedRangeText, MessageKind::Error);
            charged = discovered;
        }
        if (!viol.boolean(V::Section222)) {
            if (const auto cap = lookups.amount(viol.str(V::VIOLTYPE), QStringLiteral("CAPREG"), QStringLiteral("H"))) {
                const Extended c = RoundHalfEven(*cap);
                const Extended floor = viol.number(V::PevoMin);
                // Example: ceiling 10000, FINES 2500 and 5 documented exceed it, and a PevoMin of
                // 3000 is above 10000 / 5, so the count becomes trunc(10000 / 3000) = 3.
                if (c < Extended(viol.number(V::FINES)) * documented && floor > c / charged) {
                    ui.ShowMessageKind(kChargedCapText, MessageKind::Error);
                    charged = int(std::max<long long>(std::llround(calc::Trunc(c / floor)), 1));
                }
            }
        }
        if (charged != documented) {
            // Only the first corrected row is reported; later corrections are still stored.
            if (corrected < 0)
                corrected = viol.bookmark();
            viol.edit();
            viol.setValue(V::DOCUMENTED, charged);
            viol.post();
        }
    }
    return corrected;
}

void FineRules::ReductionClicked(bool checked)
{
    Dataset& pevo = assessment();
    {
        EditStateKept kept(pevo);
        pevo.edit();
        pevo.setValue(P::RESERVED4, checked ? QStringLiteral("1") : QStringLiteral("0"));
        // Set to 0 on every click, checked or not.
        pevo.setValue(P::RESERVED2, 0);
        pevo.post();
    }
    Recalculate();
}

void FineRules::FormClose()
{
    const ProgramState& state = m_dm.state();
    Dataset& pevo = assessment();
    // The warning is skipped while the assessment closes or a report prints, and when a note
    // exists or GrUnknown is set.
    if (!state.assessmentClosing && !state.reportPrinting && pevo.isOpen() && !pevo.isEmpty()) {
        if (pevo.str(P::NOTE).trimmed().isEmpty() && !pevo.boolean(P::GrUnknown)
            && pevo.number(P::CALC_FINE) < pevo.number(P::ASSESSED))
            m_dm.ui().ShowMessageKind(kOverCapOnCloseText, MessageKind::Warning);
    }
    Dataset& viol = violations();
    if (m_shownAt >= 0 && viol.isOpen())
        viol.gotoBookmark(m_shownAt);
}

} // namespace pevo
