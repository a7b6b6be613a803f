#pragma once

#include "pages/PageFactory.h"
#include "rules/SubjectRules.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace pevo {

class TfdmPevo;
class PageHost;
class UserInteraction;

// The Subject page: the first page of an open assessment. Its controls mirror SubjectRules;
// every user action is handed to the logic and the controls are refreshed afterwards.
class TfSubject : public QWidget, public SubjectPageView {
    Q_OBJECT
public:
    TfSubject(TfdmPevo& dm, UserInteraction& ui, SubjectHooks hooks, QWidget* parent = nullptr);
    ~TfSubject() override;

    SubjectRules& rules() { return m_rules; }

    // SubjectPageView, for the main window's Subject gate.
    SubjectEntries subjectEntries() const override;
    bool nameHasFocus() const override;
    void leaveName() override;
    bool holdsUnstorableEntry() override;

    // Shows a modal window and returns its result; tests work the real dialog here instead.
    std::function<int(QDialog&)> execDialog;

    // The 20-second reminder of the name field, and its slot (tests call it instead of waiting).
    QTimer* nameTimer() const { return m_nameTimer; }
    void nameReminder();

    // Controls, named as the program's handlers name them.
    QGroupBox* gbGeneral = nullptr;
    QGroupBox* rgRevType = nullptr;
    QButtonGroup* reviewButtons = nullptr;
    QLabel* lSinCR = nullptr;
    QLabel* lName = nullptr;
    QLineEdit* dbeGeneralName = nullptr;
    QLabel* lReviewDate = nullptr;
    QLineEdit* dbeGeneralReviewDate = nullptr;
    QLabel* lCaseNum = nullptr;
    QLineEdit* edGeneralCaseNum = nullptr;
    QLabel* lGrossRev = nullptr;
    QLineEdit* dbeGeneralGrossRev = nullptr;
    QCheckBox* cbGrossRevUnknown = nullptr;
    QGroupBox* rgSBREFA = nullptr;
    QButtonGroup* smallBusinessButtons = nullptr;
    QLabel* lNrvNum = nullptr;
    QLineEdit* dbeGeneralNrvNum = nullptr;
    QLabel* lCTNum = nullptr;
    QLineEdit* dbeGeneralCTNum = nullptr;
    QGroupBox* rgCaseType = nullptr;
    QButtonGroup* caseButtons = nullptr;
    QGroupBox* gbCriteria = nullptr;
    QLabel* lHistory = nullptr;
    QComboBox* cbHistoryLU = nullptr;
    QLabel* lOtherMatters = nullptr;
    QComboBox* cbOtherMattersLU = nullptr;
    QLabel* lCulpability = nullptr;
    QComboBox* cbCulpabilityLU = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void fillLookup(QComboBox* box, Dataset& table);
    void connectHandlers();
    bool chooseSinType();
    // Runs a handler of the logic and brings the controls up to date; errors go to the error report.
    void handle(const std::function<void()>& handler);
    void sync();
    void syncFields();
    void applyFocus();
    void nameEntered();
    void nameLeft();
    void revenueEdited(const QString& text);
    void revenueLeft();
    void reviewDateEdited(const QString& text);
    // A review date that is typed but no date is reported; true when it is, so it is not left.
    bool reviewDateRefused();
    QVariant comboScore(QComboBox* box) const;

    TfdmPevo& m_dm;
    UserInteraction& m_ui;
    SubjectRules m_rules;
    QTimer* m_nameTimer = nullptr;
    bool m_shown = false;
    bool m_syncing = false;
    bool m_closed = false;
};

// Registers the Subject page with the host's page factory. `assessment` carries the assessment
// commands the page starts (keying, Close, whether Open is running); print and the close/repair
// enabling go to the host.
void registerSubjectPage(PageHost& host, SubjectHooks assessment);

} // namespace pevo
