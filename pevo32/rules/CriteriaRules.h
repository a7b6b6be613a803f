#pragma once

#include <QString>
#include <QStringList>

namespace pevo {

class Dataset;
class Lookups;
class TfdmPevo;
class UserInteraction;
struct ProgramState;

// Where the page should put the focus after a choice.
enum class CriteriaFocus { None, Gravity, HHGCircumstances, Harm, Compensation };

// The violation criteria page without its widgets: every handler works on the focused
// violation of tPevoViol, posts what it changed and leaves the record in edit state.
// The page calls a handler, then reads the accessors below to show the result.
class CriteriaRules {
public:
    explicit CriteriaRules(TfdmPevo& dm);
    ~CriteriaRules();
    CriteriaRules(const CriteriaRules&) = delete;
    CriteriaRules& operator=(const CriteriaRules&) = delete;

    // Page events.
    void FormShow();
    void ViolationChanged(); // the focused violation moved to another record
    void FormClose();
    void CircumstancesChosen(int score);
    void GravityChosen(int score);
    void HarmChosen(int score);
    void CompensationChosen(int score);
    void NatureChosen(const QString& violType);
    void FalseToConcealClicked(bool checked);
    void Section222Changed(const QString& kind);
    void ZeroChanged(bool on);
    void NotesChanged(const QString& notes);

    // Steps the handlers share.
    void Reset();
    void EvaluateComplete();
    void UpdateProgress();

    // What the page shows for the focused violation.
    bool showing() const { return m_showing; }
    bool closing() const { return m_closing; }
    bool householdGoodsTab() const; // "G" types are graded on the household-goods tab
    bool criteriaEnabled() const;   // neither Section 222 nor Zero
    bool hhgListsEnabled() const;   // and a nature is chosen
    bool natureEnabled() const { return m_natureEnabled; }
    bool ftcEnabled() const;
    bool ftcChecked() const;
    bool notesHighlighted() const; // the violation is marked Zero
    int progress() const { return m_progress; }
    QString ratioText() const { return m_ratioText; }
    QString extentText() const { return m_extentText; }
    // The focus the last handler asked for; asking clears it.
    CriteriaFocus takeFocusRequest();

    Dataset& violations();
    Dataset& gravityLevels();
    Dataset& harmLevels();
    Dataset& compensationLevels();
    Dataset& natures();

    static const QStringList kSection222Kinds;

    // Round(100 x discovered / checked), ties to even; 0 when nothing was checked.
    static int ratioPercent(int discovered, int checked);
    static QString extentLabel(int checked, int percent, bool individualCase, bool singleIncident);

private:
    QString violType() const;
    void editViolation();
    void postAndEdit();
    void UpdateExtentLabels();
    void EnableHHGLists();
    void followViolation();

    TfdmPevo& m_dm;
    ProgramState& m_state;
    UserInteraction& m_ui;
    Lookups* m_lookups;
    bool m_showing = false;
    bool m_closing = false;
    bool m_inChange = false; // re-entry guard of the 222 and Zero handlers
    bool m_hmSevere = false;
    bool m_natureEnabled = false;
    QString m_lastVKey;
    QString m_chosenNature;
    int m_progress = 0;
    QString m_ratioText, m_extentText;
    CriteriaFocus m_focus = CriteriaFocus::None;
};

} // namespace pevo
