#pragma once

#include "pages/PageFactory.h"
#include "rules/FineRules.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace pevo {

class DatasetModel;
class FineGridModel;
class PageHost;
class TfdmPevo;

// The Fine page: the charged counts and penalties of the open assessment's violations and the
// proposed total. Only the charged counts can be edited; every change is handed to FineRules,
// and the page then shows what the recalculation left in the records.
class TfFine : public QWidget, public PageEdits {
    Q_OBJECT
public:
    // `main` gives the state of its "Adjust Per Count to Recommended" toggle and the print
    // commands enabled on showing; without it the toggle counts as down.
    explicit TfFine(TfdmPevo& dm, PageHost* host = nullptr, QWidget* parent = nullptr);
    ~TfFine() override;

    // A charged count still in its editor is taken as Enter takes it, and the checks that would
    // follow it run now rather than after the command; false when they corrected a count.
    bool commitEdits() override;

    FineRules& rules() { return m_rules; }

    enum GridColumn { ColDateRange, ColPrimary, ColSecondary, ColDiscovered, ColCharged, ColPenalty, ColTotal };

    QGroupBox* gbViolations = nullptr;
    QTableView* dbgFine = nullptr;
    QLabel* lReduced = nullptr;
    QLabel* lNotReducable = nullptr;
    QCheckBox* cbReduction = nullptr;
    QGroupBox* gbTotal = nullptr;
    QLineEdit* dbeAssessed = nullptr;
    // One-shot: the charged-count checks run once the edit is done with.
    QTimer* tCharged = nullptr;

    // Runs the charged-count checks; false, with the corrected cell in focus, when a count was
    // corrected.
    bool tChargedTimer();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void handle(const std::function<void()>& step);
    void refresh();
    void chargedEdited(int row, int value);
    void gridRowChanged(int row);

    TfdmPevo& m_dm;
    PageHost* m_host;
    FineRules m_rules;
    DatasetModel* m_model = nullptr;
    FineGridModel* m_grid = nullptr;
    bool m_shown = false;
    bool m_busy = false;
};

// Lets the main window make the page for its Fine command, and stores its "Adjust Per Count to
// Recommended" toggle in the open assessment.
void registerFinePage(PageHost& host);

} // namespace pevo
