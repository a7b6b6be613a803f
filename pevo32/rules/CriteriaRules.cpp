/*
 * Implements the violation criteria page's rules without its widgets, working on the focused
 * violation of tPevoViol. Each choice handler writes its grade or choice into that record, posts
 * it and puts it back in edit state, then calls EvaluateComplete, which sets the COMPLETE flag and
 * recomputes the page's progress. Reset reopens the gravity, harm and compensation lists for the
 * current violation. The m_showing and m_closing flags make handlers return early while the page
 * opens or closes, and m_inChange keeps the Section 222 and Zero handlers from re-entering each
 * other. The page reads the accessors and takeFocusRequest after each call.
 */
#include "rules/CriteriaRules.h"

#include "data/DataModule.h"
#include "data/Lookups.h"
#include "data/NoteMarkers.h"
#include "data/ProgramState.h"
#include "schema/CaseFields.h"
#include "tables/Dataset.h"
#include "ui/UserInteraction.h"

#include <QScopedValueRollback>
#include <cmath>

namespace pevo {

namespace V = fields::PevoViol;

namespace {

// The four types that have a false-to-conceal box. FalseToConcealClicked swaps a type for its
// partner: RKDL with RKCL, and EFTC with EDRK.
bool isFalseToConcealPair(const QString& type)
{
    return type == QLatin1String("RKDL") || type == QLatin1String("RKCL") || type == QLatin1String("EDRK")
        || type == QLatin1String("EFTC");
}

// The member of each pair that stands for the box being checked; NatureChosen stores this as
// FTCChecked.
bool isFalseToConcealMember(const QString& type)
{
    return type == QLatin1String("RKDL") || type == QLatin1String("EFTC");
}

// A criterion field holding -1 (or nothing) has not been graded yet.
bool graded(const Dataset& v, const QString& field) { return !v.isNull(field) && v.integer(field) != -1; }

} // namespace

// The empty first entry means no Section 222 kind, so Section222Changed clears the Section222 flag
// when it is chosen.
const QStringList CriteriaRules::kSection222Kinds = {QString(), QStringLiteral("Pattern of Violations"),
                                                     QStringLiteral("2nd/3rd Strike")};

// m_lookups is owned here and deleted in the destructor; the class deletes copying, so no two
// objects delete the same Lookups.
CriteriaRules::CriteriaRules(TfdmPevo& dm)
    : m_dm(dm), m_state(dm.state()), m_ui(dm.ui()), m_lookups(new Lookups(dm)) { }

CriteriaRules::~CriteriaRules() { delete m_lookups; }

Dataset& CriteriaRules::violations() { return m_dm.tPevoViol; }
Dataset& CriteriaRules::gravityLevels() { return m_dm.qPevoCritG; }
Dataset& CriteriaRules::harmLevels() { return m_dm.qHHGHarm; }
Dataset& CriteriaRules::compensationLevels() { return m_dm.qHHGCompensation; }
Dataset& CriteriaRules::natures() { return m_dm.tPevoViolCat; }

// Gives an empty string when the table is closed or empty, and trims the stored type, so a type of
// only spaces counts as no nature chosen. Most of the enabling accessors build on this.
QString CriteriaRules::violType() const
{
    const Dataset& v = m_dm.tPevoViol;
    return v.isOpen() && !v.isEmpty() ? v.str(V::VIOLTYPE).trimmed() : QString();
}

// Does nothing on a closed or empty table, so handlers can call it without checking first.
void CriteriaRules::editViolation()
{
    Dataset& v = violations();
    if (v.isOpen() && !v.isEmpty())
        v.edit();
}

// Posting and then editing again keeps the record in edit state, as the page bound to it expects
// after every handler.
void CriteriaRules::postAndEdit()
{
    Dataset& v = violations();
    if (!v.isOpen() || v.isEmpty())
        return;
    v.post();
    v.edit();
}

// ---------------------------------------------------------------------------------------------
// Showing, moving, closing

void CriteriaRules::FormShow()
{
    // The rollback clears m_showing when FormShow returns, so ViolationChanged and
    // FalseToConcealClicked, fired by the moves below, return early.
    const QScopedValueRollback showing(m_showing, true);
    Dataset& v = violations();
    // Pending changes are posted before the table is refiltered to another revision's violations.
    if (v.state() == Dataset::State::Edit || v.state() == Dataset::State::Insert)
        v.post();
    v.setFilter({{V::REVKEY, m_state.CurrentRevKey}});
    if (!v.isOpen())
        v.open();
    // Opens the nature, criteria and history tables the page's lists read from, leaving already
    // open ones as they are.
    for (Dataset* ds :
         {&m_dm.tPevoViolCat, &m_dm.qPevoCrit, &m_dm.qPevoCritH, &m_dm.qPevoCritA, &m_dm.qPevoCritB, &m_dm.tHistoryLU})
        if (!ds->isOpen())
            ds->open();
    v.first();
    m_lastVKey = v.isEmpty() ? QString() : v.str(V::VKEY);
    Reset();
    UpdateExtentLabels();
    UpdateProgress();
    EnableHHGLists();
    // The nature list can be used only while the violation has no type yet.
    m_natureEnabled = violType().isEmpty();
    editViolation();
}

void CriteriaRules::ViolationChanged()
{
    if (m_showing || m_closing)
        return;
    // The nature chosen for the previous violation must not reach this one: EvaluateComplete
    // copies m_chosenNature into a violation whose type is empty.
    m_chosenNature.clear();
    // Lists and enabling follow every violation, not only a change of type: two violations of
    // one type may differ in their critical mark and in Section 222 or Zero.
    Reset();
    EvaluateComplete();
    UpdateExtentLabels();
    m_natureEnabled = violType().isEmpty();
    m_lastVKey = violations().isEmpty() ? QString() : violations().str(V::VKEY);
    editViolation();
}

void CriteriaRules::FormClose()
{
    // Set first, so any handler fired while the record is posted or cancelled returns early.
    m_closing = true;
    Dataset& v = violations();
    if (!v.isOpen())
        return;
    // A modified record in edit state is posted and an unmodified one cancelled; a record in
    // insert state is left as it is.
    if (v.state() == Dataset::State::Edit && v.modified())
        v.post();
    else if (v.state() == Dataset::State::Edit)
        v.cancel();
}

void CriteriaRules::Reset()
{
    const QString type = violType();
    // GravityChosen reads this flag to decide whether to ask the death or injury question.
    m_hmSevere = m_lookups->isHMSevere(type);
    const Dataset& v = m_dm.tPevoViol;
    // The gravity levels depend on the violation's CRITICAL mark; with no record they are opened
    // for an empty mark.
    m_lookups->openGravityLevels(gravityLevels(), v.isOpen() && !v.isEmpty() ? v.str(V::CRITICAL) : QString());
    // Harm and compensation levels come from one lookup, opened with different keys.
    m_lookups->openHHGLevels(harmLevels(), QStringLiteral("M"));
    m_lookups->openHHGLevels(compensationLevels(), QStringLiteral("P"));
}

void CriteriaRules::UpdateExtentLabels()
{
    const Dataset& v = m_dm.tPevoViol;
    if (!v.isOpen() || v.isEmpty()) {
        m_ratioText.clear();
        m_extentText.clear();
        return;
    }
    const int checked = v.integer(V::VIOLCHKD);
    // Example: 3 discovered of 40 checked gives 7.5, rounded to 8, so the extent reads "(Low / <
    // 10%)".
    const int percent = ratioPercent(v.integer(V::VIOLDSCV), checked);
    m_ratioText = QString::number(percent);
    m_extentText = extentLabel(checked, percent, m_state.flags.IndividualCase, m_state.flags.SingleIncident);
}

void CriteriaRules::EnableHHGLists()
{
    // Asks the page to focus the HHG circumstances list only for a "G" type whose lists are
    // enabled; the page collects the request through takeFocusRequest.
    if (householdGoodsTab() && hhgListsEnabled())
        m_focus = CriteriaFocus::HHGCircumstances;
}

// ---------------------------------------------------------------------------------------------
// Choices

void CriteriaRules::CircumstancesChosen(int score)
{
    if (m_closing || violations().isEmpty())
        return;
    editViolation();
    violations().setValue(V::CIRCUMSTANCES, score);
    postAndEdit();
    // Any score other than 0 needs an explanation in the notes.
    if (score != 0)
        m_ui.ShowMessageKind(QStringLiteral("Please explain the circumstances in the notes section."),
                             MessageKind::Warning);
    EvaluateComplete();
    // Moves the focus to the next list to grade: Harm on the household-goods tab, otherwise
    // Gravity when neither Section 222 nor Zero is set.
    if (householdGoodsTab()) {
        if (hhgListsEnabled())
            m_focus = CriteriaFocus::Harm;
    } else if (criteriaEnabled()) {
        m_focus = CriteriaFocus::Gravity;
    }
}

void CriteriaRules::GravityChosen(int score)
{
    if (m_closing || violations().isEmpty())
        return;
    Dataset& v = violations();
    editViolation();
    v.setValue(V::Gravity, score);
    // Only the score the program state holds as fatal marks Gravity_Fatal "Y"; every other score
    // resets it to "N".
    if (score == m_state.FatalGravityScore) {
        v.setValue(V::Gravity_Fatal, QStringLiteral("Y"));
        m_ui.ShowMessageKind(QStringLiteral("Proof will be required. Please explain in the notes section."),
                             MessageKind::Information);
        // The question is asked only for HM-severe types, and the Service Center message follows
        // only a yes.
        if (m_hmSevere
            && m_ui.AskMessageKind(QStringLiteral("Did this violation contribute to death, severe injury,\n\r"
                                                  "serious illness, or property destruction?"),
                                   MessageKind::Warning))
            m_ui.ShowMessageKind(QStringLiteral("You must contact your Service Center to determine the\n\r"
                                                "appropriate penalty assessment for this violation."),
                                 MessageKind::Information);
    } else {
        v.setValue(V::Gravity_Fatal, QStringLiteral("N"));
    }
    postAndEdit();
    EvaluateComplete();
}

void CriteriaRules::HarmChosen(int score)
{
    if (m_closing || violations().isEmpty())
        return;
    editViolation();
    violations().setValue(V::HARM, score);
    postAndEdit();
    EvaluateComplete();
    if (hhgListsEnabled())
        m_focus = CriteriaFocus::Compensation;
}

void CriteriaRules::CompensationChosen(int score)
{
    if (m_closing || violations().isEmpty())
        return;
    editViolation();
    violations().setValue(V::COMPENSATION, score);
    postAndEdit();
    EvaluateComplete();
    if (hhgListsEnabled())
        m_focus = CriteriaFocus::Compensation;
}

void CriteriaRules::NatureChosen(const QString& type)
{
    if (m_closing || violations().isEmpty() || type.isEmpty())
        return;
    // Remembered so EvaluateComplete can put the type back if the stored one reads empty.
    m_chosenNature = type;
    Dataset& v = violations();
    editViolation();
    v.setValue(V::VIOLTYPE, type);
    // FTCChecked is true only for RKDL and EFTC, the checked members of the false-to-conceal
    // pairs.
    v.setValue(V::FTCChecked, isFalseToConcealMember(type));
    v.setValue(V::Statutory, m_lookups->isStatutory(type));
    postAndEdit();
    // The lists, the HM-severe flag and the focus request all follow the new type, so they are
    // rebuilt before completeness is judged.
    Reset();
    EnableHHGLists();
    EvaluateComplete();
}

void CriteriaRules::FalseToConcealClicked(bool checked)
{
    if (m_showing || m_closing || !ftcEnabled())
        return;
    const QString type = violType();
    QString swapped;
    // Example: RKCL with the box checked becomes RKDL, and EFTC unchecked becomes EDRK. Because
    // ftcEnabled passed, the type is one of the four pair types, so the final return is not
    // reached for them.
    if (type.startsWith(QLatin1Char('R')))
        swapped = checked ? QStringLiteral("RKDL") : QStringLiteral("RKCL");
    else if (type.startsWith(QLatin1Char('E')))
        swapped = checked ? QStringLiteral("EFTC") : QStringLiteral("EDRK");
    else
        return;
    Dataset& v = violations();
    editViolation();
    v.setValue(V::VIOLTYPE, swapped);
    v.setValue(V::FTCChecked, checked);
    // The pair members may differ in their statutory minimum; keep the record's mark with its type.
    v.setValue(V::Statutory, m_lookups->isStatutory(swapped));
    postAndEdit();
    // Reset runs again because the swapped type can change the HM-severe flag and the levels.
    Reset();
}

void CriteriaRules::Section222Changed(const QString& kind)
{
    if (m_closing || violations().isEmpty())
        return;
    Dataset& v = violations();
    // For individual and single-incident cases any kind is refused, and the 222 fields are cleared
    // and stored.
    if (m_state.flags.IndividualCase || m_state.flags.SingleIncident) {
        editViolation();
        v.setValue(V::Section222Type, QString());
        v.setValue(V::Section222, false);
        postAndEdit();
        m_ui.ShowMessageKind(QStringLiteral("Section 222 is not applicable to Individual or Non-CR cases."),
                             MessageKind::Error);
        return;
    }
    // Returns before writing anything when ZeroChanged's own writes caused this call.
    if (m_inChange)
        return;
    const QScopedValueRollback guard(m_inChange, true);
    editViolation();
    v.setValue(V::Section222Type, kind);
    postAndEdit();
    // The stored kind is read back; any kind other than the empty one sets Section222 and clears
    // Zero, because the two exclude each other.
    if (!v.str(V::Section222Type).isEmpty()) {
        v.setValue(V::Section222, true);
        v.setValue(V::Zero, false);
        postAndEdit();
    } else {
        v.setValue(V::Section222, false);
    }
    // FINES of -1 makes FineRules::Recalculate work out this violation's recommended charged count
    // again. This write and the Section222 flag are stored when EvaluateComplete posts.
    v.setValue(V::FINES, -1);
    EvaluateComplete();
}

void CriteriaRules::ZeroChanged(bool on)
{
    if (m_closing || m_inChange || violations().isEmpty())
        return;
    const QScopedValueRollback guard(m_inChange, true);
    Dataset& v = violations();
    editViolation();
    v.setValue(V::Zero, on);
    postAndEdit();
    if (on) {
        // A type with a statutory minimum cannot be set to Zero, so the flag is undone and stored
        // again.
        if (m_lookups->isStatutory(violType())) {
            v.setValue(V::Zero, false);
            v.setValue(V::FINES, -1);
            postAndEdit();
            m_ui.ShowMessageKind(QStringLiteral("Violation has a Statutory Minimum, and cannot be reduced to zero."),
                                 MessageKind::Error);
        } else {
            // Zero and Section 222 exclude each other, so turning Zero on clears the 222 kind and
            // flag.
            v.setValue(V::Section222, false);
            v.setValue(V::Section222Type, QString());
            v.setValue(V::FINES, -1);
            postAndEdit();
            m_ui.ShowMessageKind(QStringLiteral("You must explain your reason for zero penalty in the notes section."),
                                 MessageKind::Warning);
            // When the notes hold exactly the reduction marker, they are replaced by the user
            // marker.
            if (v.str(V::ViolNotes) == kReductionMarker) {
                v.setValue(V::ViolNotes, kUserMarker);
                postAndEdit();
            }
        }
    } else {
        // Turning Zero off removes the first user marker found in the notes, and resets FINES so
        // the count is worked out again.
        v.setValue(V::FINES, -1);
        QString notes = v.str(V::ViolNotes);
        if (const qsizetype at = notes.indexOf(kUserMarker); at >= 0) {
            notes.remove(at, kUserMarker.size());
            v.setValue(V::ViolNotes, notes);
        }
        postAndEdit();
    }
    EvaluateComplete();
}

void CriteriaRules::NotesChanged(const QString& notes)
{
    if (m_closing || violations().isEmpty())
        return;
    Dataset& v = violations();
    // An unchanged text returns early, so the page echoing its own value back posts nothing.
    if (v.str(V::ViolNotes) == notes)
        return;
    editViolation();
    v.setValue(V::ViolNotes, notes);
    postAndEdit();
    // Whether a Zero violation is complete depends on its notes.
    if (v.boolean(V::Zero))
        EvaluateComplete();
}

// ---------------------------------------------------------------------------------------------
// Completeness

void CriteriaRules::EvaluateComplete()
{
    Dataset& v = violations();
    if (!v.isOpen() || v.isEmpty())
        return;
    editViolation();
    // Puts back the nature chosen on the page when the stored type reads empty.
    if (v.str(V::VIOLTYPE).trimmed().isEmpty() && !m_chosenNature.isEmpty())
        v.setValue(V::VIOLTYPE, m_chosenNature);
    const QString type = violType();
    const bool nature = !type.isEmpty();
    const bool s222 = v.boolean(V::Section222);
    const bool zero = v.boolean(V::Zero);
    const bool notes = !v.str(V::ViolNotes).trimmed().isEmpty();
    bool chosen = false;
    // "G" types need circumstances and harm graded, plus compensation while the HHG lists are
    // enabled; every other type needs circumstances and gravity.
    if (type.startsWith(QLatin1Char('G'))) {
        const bool compensationNeeded = hhgListsEnabled();
        chosen = nature && graded(v, V::CIRCUMSTANCES) && graded(v, V::HARM)
            && (!compensationNeeded || graded(v, V::COMPENSATION));
    } else {
        chosen = nature && graded(v, V::CIRCUMSTANCES) && graded(v, V::Gravity);
    }
    // Example: a Zero violation with graded criteria but blank notes is "N"; once it has notes it
    // is "Y". Any violation with Section 222 set is complete, graded or not.
    const bool complete = (chosen && !zero) || s222 || (zero && notes);
    v.setValue(V::COMPLETE, complete ? QStringLiteral("Y") : QStringLiteral("N"));
    postAndEdit();
    // Progress counts every violation of the revision, so it is recomputed after each change to
    // COMPLETE.
    UpdateProgress();
}

void CriteriaRules::UpdateProgress()
{
    const Dataset& v = m_dm.tPevoViol;
    m_progress = 0;
    if (!v.isOpen() || v.isEmpty())
        return;
    // Reads each row by column index, so the focused violation does not move.
    const int column = v.findField(V::COMPLETE);
    int complete = 0;
    for (int row = 0; row < v.recordCount(); ++row)
        if (v.valueAt(row, column).toString() == QLatin1String("Y"))
            ++complete;
    // Integer division truncates: 2 complete of 3 gives 66.
    m_progress = complete * 100 / v.recordCount();
}

// ---------------------------------------------------------------------------------------------
// What the page shows

bool CriteriaRules::householdGoodsTab() const { return violType().startsWith(QLatin1Char('G')); }

// False without a record; otherwise true while neither Section 222 nor Zero is set.
bool CriteriaRules::criteriaEnabled() const
{
    const Dataset& v = m_dm.tPevoViol;
    if (!v.isOpen() || v.isEmpty())
        return false;
    return !v.boolean(V::Section222) && !v.boolean(V::Zero);
}

bool CriteriaRules::hhgListsEnabled() const { return !violType().isEmpty() && criteriaEnabled(); }

bool CriteriaRules::ftcEnabled() const { return isFalseToConcealPair(violType()); }

bool CriteriaRules::ftcChecked() const { return ftcEnabled() && isFalseToConcealMember(violType()); }

bool CriteriaRules::notesHighlighted() const
{
    const Dataset& v = m_dm.tPevoViol;
    return v.isOpen() && !v.isEmpty() && v.boolean(V::Zero);
}

// Hands the pending request to the page once and then clears it, so the same focus is not applied
// twice.
CriteriaFocus CriteriaRules::takeFocusRequest()
{
    const CriteriaFocus f = m_focus;
    m_focus = CriteriaFocus::None;
    return f;
}

// Nothing checked gives 0 instead of a division by zero. Example: 1 of 8 is 12.5, which rounds to
// 12; 3 of 8 is 37.5, which rounds to 38.
int CriteriaRules::ratioPercent(int discovered, int checked)
{
    if (checked == 0)
        return 0;
    // Ties go to the even neighbour, as everywhere else in the program.
    return int(std::nearbyint(100.0L * discovered / checked));
}

// A single checked item in an individual or single-incident case is always Low. Otherwise the cut
// is at 10 percent: 9 reads Low and 10 reads High.
QString CriteriaRules::extentLabel(int checked, int percent, bool individualCase, bool singleIncident)
{
    if (checked == 1 && individualCase)
        return QStringLiteral("(Low / 1 of 1 for Individual case)");
    if (checked == 1 && singleIncident)
        return QStringLiteral("(Low / 1 of 1 for Single Incident case)");
    return percent < 10 ? QStringLiteral("(Low / < 10%)") : QStringLiteral("(High / >= 10%)");
}

} // namespace pevo
