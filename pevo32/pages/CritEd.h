#pragma once

#include "rules/CriteriaEditing.h"

#include <QWidget>
#include <array>

class QLineEdit;
class QTableView;

namespace pevo {

class TableStore;
class UserInteraction;

// The criteria editor: the wording and scores of the criterion tables in eight grids (edit and
// save only), and the smallest and largest total of each grading scheme beside them.
class TfCritEd : public QWidget {
    Q_OBJECT
public:
    TfCritEd(TableStore& store, UserInteraction& ui, QWidget* parent = nullptr);

    CriteriaEditing& editing() { return m_editing; }
    QTableView* grid(int index) const { return m_views.at(index); }
    QLineEdit* totalBox(TotalKind kind, bool max) const { return m_totals.at(2 * int(kind) + (max ? 0 : 1)); }

private:
    void showTotals();

    CriteriaEditing m_editing;
    QList<QTableView*> m_views;
    std::array<QLineEdit*, 6> m_totals{};
};

} // namespace pevo
