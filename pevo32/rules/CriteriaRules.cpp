#include "rules/CriteriaRules.h"

#include "data/DataModule.h"
#include "data/Lookups.h"
#include "data/NoteMarkers.h"
#include "data/ProgramState.h"
#include "tables/Dataset.h"
#include "ui/UserInteraction.h"

#include <cmath>

namespace pevo {

namespace {

const QString kRevKey = QStringLiteral("REVKEY");
const QString kVKey = QStringLiteral("VKEY");
const QString kType = QStringLiteral("VIOLTYPE");
const QString kCritical = QStringLiteral("CRITICAL");
const QString kCircumstances = QStringLiteral("CIRCUMSTANCES");
const QString kGravity = QStringLiteral("Gravity");
const QString kHarm = QStringLiteral("HARM");
const QString kCompensation = QStringLiteral("COMPENSATION");
const QString kFatal = QStringLiteral("Gravity_Fatal");
const QString kFtc = QStringLiteral("FTCChecked");
const QString k222 = QStringLiteral("222");
const QString k222Type = QStringLiteral("222Type");
const QString kZero = QStringLiteral("Zero");
const QString kFines = QStringLiteral("FINES");
const QString kNotes = QStringLiteral("ViolNotes");
const QString kComplete = QStringLiteral("COMPLETE");
const QString kStatutory = QStringLiteral("Statutory");
const QString kDiscovered = QStringLiteral("VIOLDSCV");
const QString kChecked = QStringLiteral("VIOLCHKD");

const QString kWarning = QStringLiteral("W");
const QString kError = QStringLiteral("E");
const QString kInformation = QStringLiteral("I");

struct Flag {
    bool& flag;
    explicit Flag(bool& f) : flag(f) { flag = true; }
    ~Flag() { flag = false; }
};

bool isFalseToConcealPair(const QString& type)
{
    return type == QLatin1String("RKDL") || type == QLatin1String("RKCL") || type == QLatin1String("EDRK")
        || type == QLatin1String("EFTC");
}

bool isFalseToConcealMember(const QString& type)
{
    return type == QLatin1String("RKDL") || type == QLatin1String("EFTC");
}

// A criterion field holding -1 (or nothing) has not been graded yet.
bool graded(const Dataset& v, const QString& field) { return !v.isNull(field) && v.integer(field) != -1; }

int columnOf(const Dataset& ds, const QString& field)
{
    const QStringList names = ds.fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

const QStringList CriteriaRules::kSection222Kinds = {QString(), QStringLiteral("Pattern of Violations"),
                                                     QStringLiteral("2nd/3rd Strike")};

CriteriaRules::CriteriaRules(TfdmPevo& dm)
    : m_dm(dm), m_state(dm.state()), m_ui(dm.ui()), m_lookups(new Lookups(dm))
{
}

CriteriaRules::~CriteriaRules() { delete m_lookups; }

Dataset& CriteriaRules::violations() { return m_dm.tPevoViol; }
Dataset& CriteriaRules::gravityLevels() { return m_dm.qPevoCritG; }
Dataset& CriteriaRules::harmLevels() { return m_dm.qHHGHarm; }
Dataset& CriteriaRules::compensationLevels() { return m_dm.qHHGCompensation; }
Dataset& CriteriaRules::natures() { return m_dm.tPevoViolCat; }

QString CriteriaRules::violType() const
{
    const Dataset& v = m_dm.tPevoViol;
    return v.isOpen() && !v.isEmpty() ? v.str(kType).trimmed() : QString();
}

void CriteriaRules::editViolation()
{
    Dataset& v = violations();
    if (v.isOpen() && !v.isEmpty())
        v.edit();
}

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
    Flag showing(m_showing);
    Dataset& v = violations();
    if (v.state() == Dataset::State::Edit || v.state() == Dataset::State::Insert)
        v.post();
    v.setFilter({{kRevKey, m_state.CurrentRevKey}});
    if (!v.isOpen())
        v.open();
    for (Dataset* ds : {&m_dm.tPevoViolCat, &m_dm.qPevoCrit, &m_dm.qPevoCritH, &m_dm.qPevoCritA, &m_dm.qPevoCritB,
                        &m_dm.tHistoryLU})
        if (!ds->isOpen())
            ds->open();
    v.first();
    m_lastVKey = v.isEmpty() ? QString() : v.str(kVKey);
    Reset();
    UpdateExtentLabels();
    UpdateProgress();
    EnableHHGLists();
    m_natureEnabled = violType().isEmpty();
    editViolation();
}

void CriteriaRules::ViolationChanged()
{
    if (m_showing || m_closing)
        return;
    m_chosenNature.clear();
    // Lists and enabling follow every violation, not only a change of type: two violations of
    // one type may differ in their critical mark and in Section 222 or Zero.
    Reset();
    EvaluateComplete();
    UpdateExtentLabels();
    m_natureEnabled = violType().isEmpty();
    m_lastVKey = violations().isEmpty() ? QString() : violations().str(kVKey);
    editViolation();
}

void CriteriaRules::FormClose()
{
    m_closing = true;
    Dataset& v = violations();
    if (!v.isOpen())
        return;
    if (v.state() == Dataset::State::Edit && v.modified())
        v.post();
    else if (v.state() == Dataset::State::Edit)
        v.cancel();
}

void CriteriaRules::Reset()
{
    const QString type = violType();
    m_hmSevere = m_lookups->isHMSevere(type);
    const Dataset& v = m_dm.tPevoViol;
    m_lookups->openGravityLevels(gravityLevels(), v.isOpen() && !v.isEmpty() ? v.str(kCritical) : QString());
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
    const int checked = v.integer(kChecked);
    const int percent = ratioPercent(v.integer(kDiscovered), checked);
    m_ratioText = QString::number(percent);
    m_extentText = extentLabel(checked, percent, m_state.flags.IndividualCase, m_state.flags.SingleIncident);
}

void CriteriaRules::EnableHHGLists()
{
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
    violations().setValue(kCircumstances, score);
    postAndEdit();
    if (score != 0)
        m_ui.ShowMessageKind(QStringLiteral("Please explain the circumstances in the notes section."), kWarning);
    EvaluateComplete();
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
    v.setValue(kGravity, score);
    if (score == m_state.FatalGravityScore) {
        v.setValue(kFatal, QStringLiteral("Y"));
        m_ui.ShowMessageKind(QStringLiteral("Proof will be required. Please explain in the notes section."), kInformation);
        if (m_hmSevere
            && m_ui.AskMessageKind(QStringLiteral("Did this violation contribute to death, severe injury,\n\r"
                                                  "serious illness, or property destruction?"),
                                   kWarning))
            m_ui.ShowMessageKind(QStringLiteral("You must contact your Service Center to determine the\n\r"
                                                "appropriate penalty assessment for this violation."),
                                 kInformation);
    } else {
        v.setValue(kFatal, QStringLiteral("N"));
    }
    postAndEdit();
    EvaluateComplete();
}

void CriteriaRules::HarmChosen(int score)
{
    if (m_closing || violations().isEmpty())
        return;
    editViolation();
    violations().setValue(kHarm, score);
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
    violations().setValue(kCompensation, score);
    postAndEdit();
    EvaluateComplete();
    if (hhgListsEnabled())
        m_focus = CriteriaFocus::Compensation;
}

void CriteriaRules::NatureChosen(const QString& type)
{
    if (m_closing || violations().isEmpty() || type.isEmpty())
        return;
    m_chosenNature = type;
    Dataset& v = violations();
    editViolation();
    v.setValue(kType, type);
    v.setValue(kFtc, isFalseToConcealMember(type));
    v.setValue(kStatutory, m_lookups->isStatutory(type));
    postAndEdit();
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
    if (type.startsWith(QLatin1Char('R')))
        swapped = checked ? QStringLiteral("RKDL") : QStringLiteral("RKCL");
    else if (type.startsWith(QLatin1Char('E')))
        swapped = checked ? QStringLiteral("EFTC") : QStringLiteral("EDRK");
    else
        return;
    Dataset& v = violations();
    editViolation();
    v.setValue(kType, swapped);
    v.setValue(kFtc, checked);
    // The pair members may differ in their statutory minimum; keep the record's mark with its type.
    v.setValue(kStatutory, m_lookups->isStatutory(swapped));
    postAndEdit();
    Reset();
}

void CriteriaRules::Section222Changed(const QString& kind)
{
    if (m_closing || violations().isEmpty())
        return;
    Dataset& v = violations();
    if (m_state.flags.IndividualCase || m_state.flags.SingleIncident) {
        editViolation();
        v.setValue(k222Type, QString());
        v.setValue(k222, false);
        postAndEdit();
        m_ui.ShowMessageKind(QStringLiteral("Section 222 is not applicable to Individual or Non-CR cases."), kError);
        return;
    }
    if (m_inChange)
        return;
    Flag guard(m_inChange);
    editViolation();
    v.setValue(k222Type, kind);
    postAndEdit();
    if (!v.str(k222Type).isEmpty()) {
        v.setValue(k222, true);
        v.setValue(kZero, false);
        postAndEdit();
    } else {
        v.setValue(k222, false);
    }
    v.setValue(kFines, -1);
    EvaluateComplete();
}

void CriteriaRules::ZeroChanged(bool on)
{
    if (m_closing || m_inChange || violations().isEmpty())
        return;
    Flag guard(m_inChange);
    Dataset& v = violations();
    editViolation();
    v.setValue(kZero, on);
    postAndEdit();
    if (on) {
        if (m_lookups->isStatutory(violType())) {
            v.setValue(kZero, false);
            v.setValue(kFines, -1);
            postAndEdit();
            m_ui.ShowMessageKind(QStringLiteral("Violation has a Statutory Minimum, and cannot be reduced to zero."), kError);
        } else {
            v.setValue(k222, false);
            v.setValue(k222Type, QString());
            v.setValue(kFines, -1);
            postAndEdit();
            m_ui.ShowMessageKind(QStringLiteral("You must explain your reason for zero penalty in the notes section."),
                                 kWarning);
            if (v.str(kNotes) == kReductionMarker) {
                v.setValue(kNotes, kUserMarker);
                postAndEdit();
            }
        }
    } else {
        v.setValue(kFines, -1);
        QString notes = v.str(kNotes);
        if (const qsizetype at = notes.indexOf(kUserMarker); at >= 0) {
            notes.remove(at, kUserMarker.size());
            v.setValue(kNotes, notes);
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
    if (v.str(kNotes) == notes)
        return;
    editViolation();
    v.setValue(kNotes, notes);
    postAndEdit();
    // Whether a Zero violation is complete depends on its notes.
    if (v.boolean(kZero))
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
    if (v.str(kType).trimmed().isEmpty() && !m_chosenNature.isEmpty())
        v.setValue(kType, m_chosenNature);
    const QString type = violType();
    const bool nature = !type.isEmpty();
    const bool s222 = v.boolean(k222);
    const bool zero = v.boolean(kZero);
    const bool notes = !v.str(kNotes).trimmed().isEmpty();
    bool chosen = false;
    if (type.startsWith(QLatin1Char('G'))) {
        const bool compensationNeeded = hhgListsEnabled();
        chosen = nature && graded(v, kCircumstances) && graded(v, kHarm)
            && (!compensationNeeded || graded(v, kCompensation));
    } else {
        chosen = nature && graded(v, kCircumstances) && graded(v, kGravity);
    }
    const bool complete = (chosen && !zero) || s222 || (zero && notes);
    v.setValue(kComplete, complete ? QStringLiteral("Y") : QStringLiteral("N"));
    postAndEdit();
    UpdateProgress();
}

void CriteriaRules::UpdateProgress()
{
    const Dataset& v = m_dm.tPevoViol;
    m_progress = 0;
    if (!v.isOpen() || v.isEmpty())
        return;
    const int column = columnOf(v, kComplete);
    int complete = 0;
    for (int row = 0; row < v.recordCount(); ++row)
        if (v.valueAt(row, column).toString() == QLatin1String("Y"))
            ++complete;
    m_progress = complete * 100 / v.recordCount();
}

// ---------------------------------------------------------------------------------------------
// What the page shows

bool CriteriaRules::householdGoodsTab() const { return violType().startsWith(QLatin1Char('G')); }

bool CriteriaRules::criteriaEnabled() const
{
    const Dataset& v = m_dm.tPevoViol;
    if (!v.isOpen() || v.isEmpty())
        return false;
    return !v.boolean(k222) && !v.boolean(kZero);
}

bool CriteriaRules::hhgListsEnabled() const { return !violType().isEmpty() && criteriaEnabled(); }

bool CriteriaRules::ftcEnabled() const { return isFalseToConcealPair(violType()); }

bool CriteriaRules::ftcChecked() const { return ftcEnabled() && isFalseToConcealMember(violType()); }

bool CriteriaRules::notesHighlighted() const
{
    const Dataset& v = m_dm.tPevoViol;
    return v.isOpen() && !v.isEmpty() && v.boolean(kZero);
}

CriteriaFocus CriteriaRules::takeFocusRequest()
{
    const CriteriaFocus f = m_focus;
    m_focus = CriteriaFocus::None;
    return f;
}

int CriteriaRules::ratioPercent(int discovered, int checked)
{
    if (checked == 0)
        return 0;
    // Ties go to the even neighbour, as everywhere else in the program.
    return int(std::nearbyint(100.0L * discovered / checked));
}

QString CriteriaRules::extentLabel(int checked, int percent, bool individualCase, bool singleIncident)
{
    if (checked == 1 && individualCase)
        return QStringLiteral("(Low / 1 of 1 for Individual case)");
    if (checked == 1 && singleIncident)
        return QStringLiteral("(Low / 1 of 1 for Single Incident case)");
    return percent < 10 ? QStringLiteral("(Low / < 10%)") : QStringLiteral("(High / >= 10%)");
}

} // namespace pevo
