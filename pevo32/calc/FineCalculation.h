#pragma once

#include "calc/CriterionScores.h"
#include "calc/Precision.h"
#include "data/Lookups.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pevo {

class TfdmPevo;
struct ProgramState;

// The fine calculation for the open assessment: per-count penalties of every violation from its
// criteria, the subject factors and the penalty ranges, the per-violation ceiling, the Gross
// Revenue Cap reduction and the case total. Works on the data module's current Pevo record
// and on tPevoViol restricted to that record's violations; results go to the tables and to the
// program state's run results.
class FineCalculation {
public:
    explicit FineCalculation(TfdmPevo& dm);

    // Recalculates the open assessment as one all-or-nothing change: when any step fails, no
    // record keeps a value of the run and the error is passed on.
    void CalculateAssessmentFines();

    // The tables a run reads or writes; they take part in its transaction.
    static QStringList tablesOfRun();

    // Called once the run has read what it will write, before it writes (tests use it to act
    // as another program would at that moment).
    std::function<void()> afterRead;

private:
    // One violation as the run sees it. The steps work on this copy; each record is written
    // once, when the reduction is known, so a run costs one write per record it changes.
    struct Violation {
        qint64 bookmark = -1;
        bool ofOpenAssessment = false; // REVKEY is the open key
        QString type, section1, section2;
        int circumstances = 0, extent = 0, gravity = 0, harm = 0, compensation = 0;
        int discovered = 0, checked = 0;
        bool s222 = false, fatal = false, zero = false;
        bool statutoryBefore = false; // as stored before the run; the penalty's floor reads it
        // Worked out by the run; the counts and notes start as stored.
        int documented = 0;
        QString notes;
        bool statutory = false;
        calc::Extended fines = 0, initFine = 0;
        double minFine = 0, maxFine = 0, pevoMin = 0;

        // A violation whose penalty the reduction may lower (and whose total counts as reducible).
        bool reducible() const;
    };
    // The assessment's values of the run, written once at its end.
    struct Assessment {
        int subjectFactor = 0;
        calc::Extended adjustedRevenue = 0, cap = 0, assessed = 0;
        calc::Extended reduceMax = 0;
        bool reduceMaxSet = false;
    };

    void runSteps();
    // Brings the datasets in line with the files for what the run reads and writes; refuses
    // the run when a value it reads is stored in a form its field cannot take, or is a score
    // its criterion table does not offer.
    void readStoredValues();
    void readViolations();
    void writeViolations();
    void writeAssessment();
    // Puts the run's arithmetic into the calculation log (in place of an earlier run's), which
    // Close writes to Calculations.Txt.
    void traceRun();

    // The steps, on the run's current violation.
    void DeriveExtent();
    void CalculateViolationFine();
    // Per-count penalty in whole dollars for the current violation.
    long long ComputeCountFine(int points, int subjectFactor, double low, double high);
    // Amount of limit "L", "H" or "U" for the current violation's gravity; the minimum fine when none.
    double LookupFineLimit(const QString& violType, const QString& limit);
    void ApplyRevenueCapReduction();

    // Reference rows do not change during a run, so each is looked up once per run.
    std::optional<double> amount(const QString& violType, const QString& kind, const QString& limit) const;
    bool isStatutory(const QString& violType);
    bool isEgregious(const QString& violType);
    int extentScore(const QString& word);
    int programMinimumFine() const;

    TfdmPevo& m_dm;
    ProgramState& m_state;
    Lookups m_lookups;
    QList<Violation> m_viols;
    Violation* m_cur = nullptr;
    Assessment m_case;
    QHash<QString, double> m_amounts;
    std::optional<CriterionScores> m_scores;
    QHash<QString, bool> m_statutory, m_egregious;
    QHash<QString, int> m_extentScores;
};

// The Fine page's and the print command's entry.
void CalculateAssessmentFines(TfdmPevo& dm);

} // namespace pevo
