#pragma once

// What the Subject page does, without widgets: the page's controls are described by
// SubjectControls, its handlers are the methods of SubjectRules, and the widget only mirrors
// the controls and forwards the user's actions.

#include "data/ProgramState.h"
#include "data/StoredLimits.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace pevo {

class Dataset;
class TfdmPevo;
class UserInteraction;

// Items of the review-type group and the letters stored in REVTYPE.
extern const std::array<const char*, 8> kReviewTypeCaptions;
extern const QString kReviewTypeLetters; // "CGJFNRHE"
// Items of the case-type group and the letters stored in CASETYPE.
extern const std::array<const char*, 7> kCaseTypeCaptions;
extern const QString kCaseTypeLetters; // "FHBGXEA"

namespace review {
enum : int { Investigation, InvestigationCTFR, InvestigationSCR, CTFR, SCR, SingleIncident, ShipperOnly, Individual };
}
namespace casetype {
enum : int { Brevan, HM, HMBrevan, HHG, HHGBrevan, Individual, All };
}

// Index of a stored letter, -1 for none or an unknown letter (an imported "X" review type).
int reviewIndexOf(const QString& letter);
int caseIndexOf(const QString& letter);

extern const QString kHMPackageInspection; // the single-incident kind that allows HM only

// Whether a violation of type `violType` stays when the case type becomes `caseIndex`;
// `individualTypes` are the EMPCAT codes of the catalogue cross-reference.
bool keptForCaseType(int caseIndex, const QString& violType, const QSet<QString>& individualTypes);
// Whether it stays when the case-type letter is written ("S" stands for Brevan).
bool keptForLetter(const QString& letter, const QString& violType);
// True when the case-type letter has a deletion rule of its own.
bool letterHasDeletionRule(const QString& letter);

// A revenue text that the page clears: "-" as first character, "$" or "$0".
bool revenueTextCleared(const QString& text);

// How the review date is shown and typed.
extern const QString kReviewDateFormat; // "MM/dd/yyyy"
// What is wrong with a review date as shown in its edit ("02/31/2024", "02/3_/____"): nothing
// for a real date or an empty field, otherwise the message that says so.
std::optional<QString> reviewDateProblem(const QString& shown);

// The lines the page adds to the calculation log for an individual case.
QStringList individualCalculationNote(const QString& key, double revenue, double empCap, const QVariant& adjGross);

// What the page's controls show and whether they can be used.
struct SubjectControls {
    enum class Focus { None, ReviewGroup, Name, ReviewDate, CaseGroup, History, OtherMatters };

    int reviewIndex = -1;
    int caseIndex = -1;
    QString reviewHint;
    QString sinText; // lSinCR
    QString nameHint;
    bool nameEnabled = true;
    bool reviewGroupEnabled = true;
    bool caseGroupEnabled = false;
    std::array<bool, 7> caseItemEnabled{true, true, true, true, true, true, true};
    bool criteriaEnabled = false;
    bool unknownChecked = false;
    bool unknownShown = true;
    int smallBusinessIndex = -1; // 0 "Yes", 1 "No"

    // Follow from the above and the name: see SubjectRules::generalEnabled().
    bool generalEnabled = false; // review date, case number, carrier number
    bool revenueEnabled = false;
    bool facilityEnabled = false;
    bool unknownEnabled = false;
    bool smallBusinessEnabled = false;
    bool facilityRequired = false;    // "CTF #" label blue
    bool generalRequired = false;     // date, case number, revenue and "Norvik#" labels blue
    bool caseTypeRequired = false;    // case group caption blue
    bool onlyHistoryRequired = false; // individual cases need History only

    Focus focus = Focus::None; // where the focus should go after the handler
};

// What the page needs from the main window and the rest of the program.
struct SubjectHooks {
    std::function<bool(const QString& name)> keyAssessment; // keys a new assessment; false when nothing to key
    std::function<void()> runClose;                         // the main window's Close command
    std::function<bool()> opening;                          // the Open command's picker is on screen
    std::function<void(bool)> enablePrint;
    std::function<void()> enableCloseCommands; // Close on, repair off
    std::function<bool()> chooseSinType;       // the single-incident dialog; writes SINType, false on Cancel
    std::function<void()> suggestCaseType;     // compliance-review suggestion for imported assessments
};

class SubjectRules {
public:
    SubjectRules(TfdmPevo& dm, UserInteraction& ui, SubjectHooks hooks);

    const SubjectControls& controls() const { return m_c; }
    SubjectControls& controls() { return m_c; }
    SubjectHooks& hooks() { return m_hooks; }
    Dataset& pevo();
    // The open assessment's record is no longer in Pevo.DB (another program archived or deleted it).
    bool recordGone();
    // When the record is gone: says so and closes the assessment; true then.
    bool closeWhenGone();
    bool showing() const { return m_showing; }
    bool newSubject() const { return m_newSubject; }

    // Text of the name field as the user sees it (kept in the program state for the data module).
    QString nameText() const;
    void setNameText(const QString& text);
    // A bound field changed by the user (the record is put into edit state; nothing is posted).
    void setField(const QString& field, const QVariant& value);
    void setCaseNumber(const QString& maskedText);
    void setCaseGroupFocus(bool has) { m_caseGroupFocus = has; }

    // Handlers, named after the controls and events they serve.
    void FormShow();
    void rgRevTypeClick(int index);
    void rgCaseTypeClick(int index);
    void dbeGeneralNameEnter();
    void dbeGeneralNameExit();
    void nameReminder();
    // A change of the revenue text while its edit has the focus; gives the text to show instead, if any.
    // `value` is the text read as money (the main window's Convert).
    std::optional<QString> dbeGeneralGrossRevChange(const QString& text, double value);
    void dbeGeneralGrossRevExit();
    void cbGrossRevUnknownClick(bool checked);
    void rgSBREFAClick(int index);
    void cbHistoryLUCloseUp(const QVariant& score);
    void cbCulpabilityLUCloseUp(const QVariant& score);
    void cbOtherMattersLUCloseUp(const QVariant& score);
    void EnablingRule();
    void FormClose();

    // Set while the main window is closing the assessment.
    void setClosing(bool on) { m_closing = on; }

private:
    bool m_goneTold = false; // the removed record was announced
    bool hasKey();
    bool nameFilled() const { return !m_name.trimmed().isEmpty(); }
    void postEdit();
    void write(const QString& field, const QVariant& value);
    void writeOverflow(const QString& field, const QVariant& value);
    void ensureEdit();
    bool hmPackageKind();
    QString sinKindText();
    int sinKind();
    void enter();
    void leave();
    void caseTypeChosen(int index);
    void applyReviewType(int index, bool newSubjectWrites);
    void applySinKind();
    void applySmallBusiness();
    void setPercent(bool smallBusiness);
    void restoreGroups();
    void revertReviewLetter();
    void filterViolations();
    bool hasViolations();
    void deleteForCaseType(int caseIndex);
    void deleteForLetter(const QString& letter);
    void clearSection222();
    void releaseImportedViolations();
    void confirmCaseType();
    void writeCaseType(const QString& previous, int caseIndex);
    void writeCaseLetter(const QString& letter);
    void unknownFollowsOverflow();
    void derive();
    QSet<QString> individualTypes();

    TfdmPevo& m_dm;
    ProgramState& m_state;
    UserInteraction& m_ui;
    SubjectHooks m_hooks;
    SubjectControls m_c;

    QString m_name;
    QString m_nameOnEntry;
    int m_rememberedReview = -1;
    int m_rememberedCase = -1;
    bool m_changeConfirmed = false;
    bool m_caseGroupFocus = false;
    bool m_showing = false;
    bool m_closing = false;
    bool m_newSubject = false;
    bool m_locked = false;        // the name of a keyed assessment was cleared
    bool m_revenueLocked = false; // "Gross Revenue is unknown" keeps the revenue edit off
    int m_depth = 0;              // nesting of handlers; the confirmed mark lives for the outermost
};

} // namespace pevo
