#pragma once

#include "tables/Dataset.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace pevo {

class TableStore;

// The three grading schemes whose smallest and largest total score the editor shows.
enum class TotalKind { Violator, HHGViolation, OtherViolation };

struct ScoreTotals {
    QString max;
    QString min;
};

// One grid of the editor: a criterion table, or the rows of one criterion of HHGCrit.
struct CriterionGrid {
    QString caption; // caption of the Text column
    QString table;
    QString criterion;        // HHGCrit's criterion letter; empty: every row
    QList<TotalKind> affects; // totals that follow its scores
};

// The criteria editor without its widgets: the eight criterion tables opened on their own, the
// three totals, and the checks an edit must pass before it is saved. A saved edit is announced to
// every other reader of the table, so the pages and the calculation use it at once.
class CriteriaEditing {
public:
    explicit CriteriaEditing(TableStore& store);
    ~CriteriaEditing();
    CriteriaEditing(const CriteriaEditing&) = delete;
    CriteriaEditing& operator=(const CriteriaEditing&) = delete;

    static const QList<CriterionGrid>& grids();
    Dataset& grid(int index) { return *m_grids.at(index); }

    ScoreTotals totals(TotalKind kind) const { return m_totals.at(int(kind)); }
    void recompute(TotalKind kind);
    // Told after totals were recomputed.
    std::function<void()> totalsChanged;

    // What is wrong with `value` for `field` of the grid's table; empty when it may be saved.
    QString editProblem(int index, const QString& field, const QVariant& value) const;
    // A question to ask before `field` changes from `before` to `value`: the calculation finds the
    // Extent levels "Low" and "High" by their text. Empty when there is nothing to ask.
    QString editQuestion(int index, const QString& field, const QVariant& before, const QVariant& value) const;

private:
    void afterPost(int index);

    TableStore& m_store;
    std::vector<std::unique_ptr<Dataset>> m_grids;
    std::array<ScoreTotals, 3> m_totals;
};

} // namespace pevo
