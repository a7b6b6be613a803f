#pragma once

#include "pages/PageFactory.h"
#include "rules/CriteriaRules.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTableView;

namespace pevo {

class Dataset;
class DatasetModel;
class PageHost;
class TfdmPevo;
class CritViolModel;

// The violation criteria page: the violations of the open assessment in a grid, and the
// criteria of the focused one. Every choice is handed to CriteriaRules; the page then shows
// what the rules left in the record.
class TfHHGSafetyCriteria : public QWidget, public PageEdits {
    Q_OBJECT
public:
    explicit TfHHGSafetyCriteria(TfdmPevo& dm, QWidget* parent = nullptr);
    ~TfHHGSafetyCriteria() override;

    // A Section 222 choice still open in its cell is taken.
    bool commitEdits() override;

    CriteriaRules& rules() { return m_rules; }

    enum GridColumn { ColPrimary, ColSecondary, ColVKey, ColType, Col222, ColZero };

    // Controls, named as the users' documentation names them.
    QTabWidget* pcCriteria = nullptr;
    QWidget* tsSafety = nullptr;
    QWidget* tsHouseholdGoods = nullptr;
    QTableView* dbgCritViol = nullptr;
    QPlainTextEdit* dbmDescription = nullptr;
    QComboBox* comboListCritCat = nullptr;
    QCheckBox* RzcbDeliberate = nullptr;
    QProgressBar* pbCompleted = nullptr;
    QGroupBox* gbExtent = nullptr;
    QLabel* lDiscovered = nullptr;
    QLabel* lChecked = nullptr;
    QLabel* lPercent = nullptr;
    QLabel* lExtent = nullptr;
    QGroupBox* gbGravity = nullptr;
    QComboBox* comboCritGravity = nullptr;
    QGroupBox* gbCircumstances = nullptr;
    QComboBox* comboCritCircumstances = nullptr;
    QGroupBox* gbCircumstancesHHG = nullptr;
    QComboBox* comboCritCircumstancesHHG = nullptr;
    QGroupBox* gbHarm = nullptr;
    QComboBox* comboCritHarm = nullptr;
    QGroupBox* gbCompensation = nullptr;
    QComboBox* comboCritCompensation = nullptr;
    QGroupBox* gbNotes = nullptr;
    QPlainTextEdit* dbmViolNotes = nullptr;

    // Blue caption of the notes while the violation is marked Zero.
    bool notesCaptionBlue() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void connectControls();
    QComboBox* criterionCombo(const QString& name);
    // Runs a rules handler, then shows the record and moves the focus as the rules asked.
    void handle(const std::function<void()>& step);
    void refresh();
    void showCurrentRow();
    void gridRowChanged(int row);
    void cellEdited(int column, const QVariant& value);
    void tabChanged(int index);

    TfdmPevo& m_dm;
    CriteriaRules m_rules;
    DatasetModel* m_model = nullptr;
    CritViolModel* m_gridModel = nullptr;
    bool m_shown = false;
    bool m_busy = false; // a handler or refresh is running: widget signals are ours
    int m_tab = 0;       // the tab the program chose
};

// Lets the main window make the page for its Criteria command.
void registerCriteriaPage(PageHost& host);

} // namespace pevo
