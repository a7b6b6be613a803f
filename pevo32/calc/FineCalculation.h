#pragma once

#include "calc/Precision.h"
#include "data/Lookups.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace pevo {

class Dataset;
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

    // The steps, each on the current violation; public so the pages and tests can name them.
    void DeriveExtent();
    void CalculateViolationFine();
    // Per-count penalty in whole dollars for the current violation.
    long long ComputeCountFine(int points, int subjectFactor, double low, double high);
    // Amount of limit "L", "H" or "U" for the current violation's gravity; the minimum fine when none.
    double LookupFineLimit(const QString& violType, const QString& limit);
    void ApplyRevenueCapReduction();

    // A violation whose penalty the reduction may lower (and whose total counts as reducible).
    static bool isReducible(const Dataset& violation);

    // The tables a run reads or writes; they take part in its transaction.
    static QStringList tablesOfRun();

    static const QString kReductionMarker;
    static const QString kUserMarker;

private:
    // Reference rows do not change during a run, so each is looked up once per run.
    std::optional<double> amount(const QString& violType, const QString& kind, const QString& limit);
    bool isStatutory(const QString& violType);
    bool isEgregious(const QString& violType);
    int extentScore(const QString& word);

    int subjectFactor() const;
    int programMinimumFine() const;
    void runSteps();

    TfdmPevo& m_dm;
    ProgramState& m_state;
    Lookups m_lookups;
    bool m_inRun = false;
    QHash<QString, std::optional<double>> m_amounts;
    QHash<QString, bool> m_statutory, m_egregious;
    QHash<QString, int> m_extentScores;
};

// The Fine page's and the print command's entry.
void CalculateAssessmentFines(TfdmPevo& dm);

} // namespace pevo
