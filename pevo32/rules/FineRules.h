#pragma once

#include <QString>
#include <functional>

namespace pevo {

class Dataset;
class TfdmPevo;

// Which form of the recommended-count rule is asked for. They differ only in who is charged once
// and in how a per-violation ceiling lowers the count.
enum class CountRule {
    Recommended,   // the rule as such
    Recalculation, // the Fine page's recalculation: a violation set to zero penalty is charged once
    Print,         // the print command's memo check: a violation whose penalty is 0 is charged once
    Validation,    // checking a count just typed: a ceiling lowers the count no further than that value
};

// Recommended number of counts to charge for `violation` (its current row): one for single-count
// types, individual and single-incident cases and patterns of violations, otherwise 3 when under 10 %
// of those checked were found, else a tenth of those checked; lowered to what the type's
// per-violation ceiling allows at its floor amount, and to the number discovered. Never below 1.
int RecommendedChargedCount(TfdmPevo& dm, const Dataset& violation, CountRule rule = CountRule::Recommended,
                            int entered = 0);

// Round(100 x discovered / checked), ties to even; 0 when nothing was checked.
int chargedRatioPercent(int discovered, int checked);

// The "Adjust Per Count to Recommended" toggle: "Y" when down, "N" when up, stored in the open
// assessment's DELETE field, leaving the record in the edit state it was in. False (nothing
// stored) when no keyed assessment is the current record.
bool StoreAdjustPerCount(TfdmPevo& dm, bool down);

// The Fine page without its widgets. Works on the data module's open assessment (tPevo) and its
// violations (tPevoViol); the page shows what the handlers leave in the records and the flags below.
class FineRules {
public:
    explicit FineRules(TfdmPevo& dm);

    // State of the main window's "Adjust Per Count to Recommended" toggle; down when not set.
    std::function<bool()> adjustPerCountDown;
    // Starts the page's one-shot charged-count timer (tCharged); its timeout runs tChargedTimer.
    std::function<void()> startChargedTimer;

    // Page events.
    void FormShow();
    void FormClose();
    // A charged count was typed for the current violation: stored, timer started.
    void ChargedEdited(int entered);
    // The checks of the typed count: corrections first, then the memo demand, then the
    // recalculation. Returns the bookmark of the first violation whose count was corrected, -1
    // when none was.
    qint64 tChargedTimer();
    // The hidden "Use fine reduction for more than one documented" box was clicked.
    void ReductionClicked(bool checked);

    // The steps the handlers share.
    void Recalculate();
    // Corrects counts out of range or above the ceiling; bookmark of the first corrected, or -1.
    qint64 CheckChargedCounts();
    // Warns when a typed count needs an explanation in the memo; true when it warned.
    bool ValidateCharged(int entered);

    // What the page shows after the last recalculation.
    bool reducedShown() const { return m_reduced; }
    bool notReducibleShown() const { return m_notReducible; }
    bool reductionBoxShown() const { return m_reductionBox; }
    bool chargedCheckPending() const { return m_pending; }

    Dataset& violations();
    Dataset& assessment();

    static const QString kReducedText;
    static const QString kReducedHint;
    static const QString kNotReducibleText;
    static const QString kExplainChargedText;
    static const QString kChargedRangeText;
    static const QString kChargedCapText;
    static const QString kOverCapOnCloseText;
    // The information given when a total is larger than the page can show.
    static QString displayLimitText(int assessedCap);

private:
    TfdmPevo& m_dm;
    bool m_reduced = false;
    bool m_notReducible = false;
    bool m_reductionBox = false;
    bool m_pending = false;
    qint64 m_edited = -1; // the violation whose count was typed, and the count
    int m_entered = 0;
    qint64 m_shownAt = -1;
};

} // namespace pevo
