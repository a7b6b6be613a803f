#include "rules/SubjectRules.h"

#include "rules/SubjectTexts.h"

#include "calc/CaseFlagsFromRecord.h"
#include "data/DataModule.h"
#include "data/Lookups.h"
#include "errors/PevoError.h"
#include "money/Money.h"
#include "schema/CaseCodes.h"
#include "schema/CaseFields.h"
#include "schema/ImportFields.h"
#include "schema/ReferenceFields.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"
#include "util/Finally.h"

#include <QDate>
#include <QDir>
#include <QSqlQuery>

namespace pevo {

namespace P = fields::Pevo;
namespace O = fields::OverFlows;
namespace V = fields::PevoViol;
namespace H = fields::HistoryLU;
namespace RT = codes::ReviewType;
namespace CT = codes::CaseType;
namespace VC = codes::Category;

const std::array<const char*, 8> kReviewTypeCaptions{"Investigation",
                                                     "Investigation/CTFR",
                                                     "Investigation/SCR",
                                                     "CTFR",
                                                     "SCR",
                                                     "Single Incident",
                                                     "Shipper Only/Shipper Only SCR",
                                                     "Individual"};
const QString kReviewTypeLetters = QString::fromLatin1(RT::Buttons);
const std::array<const char*, 7> kCaseTypeCaptions{"Brevan",        "HM",         "HM && Brevan", "HHG",
                                                   "HHG && Brevan", "Individual", "All"};
const QString kCaseTypeLetters = QString::fromLatin1(CT::Buttons);
const QString kHMPackageInspection = QStringLiteral("HM Package Inspection Program");

namespace {

QString letterAt(const QString& letters, int index)
{
    return index >= 0 && index < letters.size() ? QString(letters.at(index)) : QString();
}

bool isSafety(const QString& first)
{
    return first == VC::Safety || first == VC::SafetyRecords || first == VC::SafetyOperations;
}

} // namespace

int reviewIndexOf(const QString& letter) { return letter.size() == 1 ? int(kReviewTypeLetters.indexOf(letter)) : -1; }

int caseIndexOf(const QString& letter) { return letter.size() == 1 ? int(kCaseTypeLetters.indexOf(letter)) : -1; }

bool keptForCaseType(int caseIndex, const QString& violType, const QSet<QString>& individualTypes)
{
    const QString first = violType.left(1);
    switch (caseIndex) {
    case casetype::Brevan:
        return isSafety(first);
    // HM offers the safety-permit type OUHM too, so it keeps those violations.
    case casetype::HM:
        return first == VC::HazardousMaterials || violType == QLatin1String("OUHM");
    case casetype::HMBrevan:
        return isSafety(first) || first == VC::HazardousMaterials;
    case casetype::HHG:
        return first == VC::HouseholdGoods;
    case casetype::HHGBrevan:
        return isSafety(first) || first == VC::HouseholdGoods;
    case casetype::Individual:
        return individualTypes.contains(violType);
    case casetype::All:
        return first != VC::Individual;
    default:
        return true;
    }
}

bool letterHasDeletionRule(const QString& letter)
{
    return letter == CT::BrevanRule || letter == CT::HM || letter == CT::HMBrevan || letter == CT::Individual
        || letter == CT::All || letter == CT::HHG;
}

bool keptForLetter(const QString& letter, const QString& violType)
{
    const QString first = violType.left(1);
    const bool ouhm = violType == QLatin1String("OUHM");
    if (letter == CT::BrevanRule)
        return first != VC::HazardousMaterials && first != VC::HouseholdGoods && first != VC::Individual && !ouhm;
    if (letter == CT::HM)
        return first == VC::HazardousMaterials || ouhm;
    if (letter == CT::HMBrevan)
        return first != VC::HouseholdGoods && first != VC::Individual;
    if (letter == CT::Individual)
        return first == VC::Individual;
    if (letter == CT::All)
        return first != VC::Individual;
    if (letter == CT::HHG)
        return first == VC::HouseholdGoods;
    return true;
}

bool revenueTextCleared(const QString& text)
{
    return text.startsWith(QLatin1Char('-')) || text == QLatin1String("$") || text == QLatin1String("$0");
}

const QString kReviewDateFormat = QStringLiteral("MM/dd/yyyy");

std::optional<QString> reviewDateProblem(const QString& shown)
{
    QString digits = shown;
    digits.remove(QLatin1Char('/')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    if (digits.isEmpty() || QDate::fromString(shown, kReviewDateFormat).isValid())
        return std::nullopt;
    return subjecttext::InvalidReviewDate.arg(shown);
}

QStringList individualCalculationNote(const QString& key, double revenue, double empCap, const QVariant& adjGross)
{
    const QString rounded = QString::number(roundHalfEven(revenue), 'f', 0);
    return {QStringLiteral("Employee"),
            QString(),
            QStringLiteral("Revkey = ") + key,
            QStringLiteral("Gross Revenue = $") + rounded,
            QStringLiteral("Adjusted Gross Revenue is Gross Revenue * %Cap based on case History"),
            QStringLiteral("The % is found in HistoryLU.db"),
            QStringLiteral("So Adjusted Gross Revenue is ") + rounded + QStringLiteral(" * ") + QString::number(empCap),
            QStringLiteral("Adjusted Gross Revenue = $") + adjGross.toString(),
            QStringLiteral("Note: Unless MFP is less than this then this is the Calculated Penalty")};
}

// ---------------------------------------------------------------------------------------------

SubjectRules::SubjectRules(TfdmPevo& dm, UserInteraction& ui, SubjectHooks hooks)
    : m_dm(dm), m_state(dm.state()), m_ui(ui), m_hooks(std::move(hooks))
{ }

Dataset& SubjectRules::pevo() { return m_dm.tPevo; }

bool SubjectRules::hasKey()
{
    Dataset& t = pevo();
    return t.isOpen() && !t.isEmpty() && !t.str(P::REVKEY).isEmpty();
}

bool SubjectRules::recordGone()
{
    if (m_goneTold)
        return true;
    Dataset& t = pevo();
    // Asked after every entry: one look-up by row number, so that an entry kept in the edit
    // buffer (saved later) is not taken for a record that no longer exists.
    if (m_state.CurrentRevKey.isEmpty() || m_state.newAssessmentMode || m_state.assessmentClosing || !t.isOpen()
        || t.state() == Dataset::State::Insert)
        return false;
    try {
        if (t.isEmpty())
            return true;
        QSqlQuery q = m_dm.store().exec(
            QStringLiteral("SELECT EXISTS(SELECT 1 FROM Pevo WHERE %1 = ?)").arg(m_dm.store().rowIdName()),
            {t.bookmark()});
        return !(q.next() && q.value(0).toBool());
    } catch (const PevoError&) {
        return false; // a file that cannot be read is reported by what reads it
    }
}

bool SubjectRules::closeWhenGone()
{
    if (m_goneTold)
        return true; // told once; the close is on its way
    if (!recordGone())
        return false;
    m_goneTold = true;
    m_ui.ShowMessageKind(
        subjecttext::RecordGone.arg(m_state.CurrentRevKey, QDir::toNativeSeparators(m_dm.store().folder())),
        MessageKind::Warning);
    if (m_hooks.runClose)
        m_hooks.runClose();
    return true;
}

void SubjectRules::ensureEdit()
{
    Dataset& t = pevo();
    if (t.isOpen() && t.state() == Dataset::State::Browse)
        t.edit();
}

void SubjectRules::postEdit()
{
    // An assessment without a key is saved only by keying it.
    if (!hasKey())
        return;
    Dataset& t = pevo();
    t.post();
    t.edit();
}

void SubjectRules::write(const QString& field, const QVariant& value)
{
    Dataset& t = pevo();
    if (!t.isOpen())
        return;
    ensureEdit();
    t.setValue(field, value);
    postEdit();
}

void SubjectRules::writeOverflow(const QString& field, const QVariant& value)
{
    if (!hasKey())
        return;
    Dataset& o = m_dm.tOverFlow;
    if (!o.isOpen())
        o.open();
    if (o.isEmpty())
        return;
    o.edit();
    o.setValue(field, value);
    o.post();
}

QString SubjectRules::nameText() const { return m_name; }

void SubjectRules::setNameText(const QString& text)
{
    m_name = text;
    m_state.pages.subjectName = text;
    Dataset& t = pevo();
    if (t.isOpen() && !t.isEmpty()) {
        ensureEdit();
        t.setValue(P::NAME, text);
    }
    if (text.trimmed().isEmpty() && hasKey() && !m_showing) {
        // Nothing else may change until the assessment has a name again.
        m_locked = true;
        if (m_hooks.enablePrint)
            m_hooks.enablePrint(false);
    }
    derive();
}

void SubjectRules::setField(const QString& field, const QVariant& value)
{
    Dataset& t = pevo();
    if (!t.isOpen() || t.isEmpty())
        return;
    ensureEdit();
    t.setValue(field, value);
}

void SubjectRules::setCaseNumber(const QString& maskedText)
{
    // The mask's separators alone are no case number.
    QString digitsAndLetters = maskedText;
    digitsAndLetters.remove(QLatin1Char('-')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    QString stored = maskedText;
    stored.replace(QLatin1Char('_'), QLatin1Char(' '));
    while (stored.endsWith(QLatin1Char(' ')))
        stored.chop(1);
    setField(P::PROSCNUMB, digitsAndLetters.isEmpty() ? QVariant() : QVariant(stored));
}

int SubjectRules::sinKind()
{
    Dataset& t = pevo();
    if (!t.isOpen() || t.isEmpty() || t.isNull(P::SINType))
        return -1;
    return t.integer(P::SINType);
}

QString SubjectRules::sinKindText()
{
    const int kind = sinKind();
    return kind > 0 ? Lookups(m_dm).criterionText(P::SINType, kind) : QString();
}

bool SubjectRules::hmPackageKind()
{
    return m_c.reviewIndex == review::SingleIncident && sinKind() > 0 && sinKindText() == kHMPackageInspection;
}

void SubjectRules::setPercent(bool smallBusiness)
{
    m_state.flags.SmallBusiness = smallBusiness;
    m_state.flags.RevenuePercent =
        smallBusiness ? m_state.settings.SmallBusinessRevenueRate : m_state.settings.RevenueRate;
}

void SubjectRules::applySmallBusiness()
{
    Dataset& t = pevo();
    const bool chosen = t.isOpen() && !t.isEmpty() && !t.isNull(P::SBREFA);
    if (!chosen) {
        if (hasKey())
            write(P::SBREFA, true);
        m_c.smallBusinessIndex = 0;
        setPercent(true);
    } else {
        m_c.smallBusinessIndex = t.boolean(P::SBREFA) ? 0 : 1;
        setPercent(t.boolean(P::SBREFA));
    }
}

void SubjectRules::applyReviewType(int index, bool newSubjectWrites)
{
    Dataset& t = pevo();
    const bool canWrite = hasKey();
    const auto w = [&](const char* field, const QVariant& v) {
        if (canWrite)
            write(QString::fromLatin1(field), v);
    };
    CaseFlags& f = m_state.flags;
    m_c.reviewIndex = index;
    if (index < 0) {
        f.IndividualCase = false;
        m_c.nameEnabled = m_name.trimmed().isEmpty();
        return;
    }
    m_c.nameEnabled = true;
    m_c.caseItemEnabled.fill(true);
    if (index != review::Individual
        && (m_c.caseIndex == casetype::Individual
            || (t.isOpen() && !t.isEmpty() && t.str(P::CASETYPE) == CT::Individual))) {
        w(P::CASETYPE, QVariant());
        m_c.caseIndex = -1;
        m_c.caseGroupEnabled = false;
    }
    if (index != review::SingleIncident)
        w(P::REVTYPE, letterAt(kReviewTypeLetters, index));
    switch (index) {
    case review::Investigation:
    case review::InvestigationSCR:
    case review::SCR:
        w(P::CT_NUM, QVariant());
        f.IndividualCase = f.SingleIncident = false;
        break;
    case review::InvestigationCTFR:
        f.IndividualCase = f.SingleIncident = false;
        break;
    case review::CTFR:
        w(P::MILETOT, 0);
        f.IndividualCase = f.SingleIncident = false;
        break;
    case review::SingleIncident:
        if (newSubjectWrites) {
            w(P::CT_NUM, QVariant());
            w(P::MILETOT, 0);
        }
        f.SingleIncident = true;
        f.IndividualCase = false;
        applySinKind();
        break;
    case review::ShipperOnly:
        w(P::DR_TOTAL, 0);
        w(P::MILETOT, 0);
        w(P::CT_NUM, QVariant());
        w(P::FACTOR6, 0);
        if (canWrite)
            writeOverflow(O::PUnits, 0);
        f.IndividualCase = f.SingleIncident = false;
        break;
    case review::Individual:
        w(P::SBREFA, false);
        w(P::CASETYPE, CT::Individual);
        w(P::MILETOT, 0);
        w(P::CT_NUM, QVariant());
        m_c.caseIndex = casetype::Individual;
        m_c.caseGroupEnabled = false;
        f.HHGCase = f.HHGSafetyCase = f.SingleIncident = false;
        f.IndividualCase = true;
        break;
    }
    // A revenue that reads "$0" is no revenue; one shown in parentheses (negative) is the user's and stays.
    if (canWrite && !t.isNull(P::REVENUE) && revenueTextCleared(bracketedCurrencyText(t.number(P::REVENUE))))
        w(P::REVENUE, QVariant());
    m_c.unknownShown = true;
    applySmallBusiness();
}

void SubjectRules::applySinKind()
{
    const bool canWrite = hasKey();
    if (canWrite)
        write(P::REVTYPE, RT::SingleIncident);
    if (canWrite)
        writeOverflow(O::PUnits, 0);
    const int kind = sinKind();
    if (kind == 3 || (kind > 0 && sinKindText() == kHMPackageInspection)) {
        if (canWrite)
            write(P::CASETYPE, CT::HM);
        m_c.caseIndex = casetype::HM;
        m_c.caseGroupEnabled = false;
    }
    m_c.nameEnabled = true;
    m_c.unknownShown = true;
    m_c.caseItemEnabled.fill(true);
    m_c.caseItemEnabled[casetype::HHG] = false;
    m_c.caseItemEnabled[casetype::HHGBrevan] = false;
    m_c.caseItemEnabled[casetype::Individual] = false;
}

void SubjectRules::unknownFollowsOverflow()
{
    Dataset& o = m_dm.tOverFlow;
    m_c.unknownChecked = o.isOpen() && !o.isEmpty() && o.boolean(O::R12L);
    m_revenueLocked = m_c.unknownChecked;
}

void SubjectRules::derive()
{
    const bool named = nameFilled();
    const bool general = m_c.reviewIndex >= 0 && named && !m_newSubject && !m_locked;
    m_c.generalEnabled = general;
    m_c.revenueEnabled = general && !m_revenueLocked;
    const bool facility = m_c.reviewIndex == review::InvestigationCTFR || m_c.reviewIndex == review::CTFR;
    m_c.facilityEnabled = general && facility;
    m_c.unknownEnabled = general && m_c.unknownShown;
    m_c.smallBusinessEnabled = general && m_c.reviewIndex != review::Individual;
    if (m_locked) {
        m_c.reviewGroupEnabled = false;
        m_c.caseGroupEnabled = false;
        m_c.criteriaEnabled = false;
        m_c.nameEnabled = true;
    } else {
        m_c.reviewGroupEnabled = true;
    }
    const bool individual = m_c.reviewIndex == review::Individual || m_c.caseIndex == casetype::Individual;
    m_c.facilityRequired = facility;
    m_c.generalRequired = m_c.reviewIndex >= 0;
    m_c.caseTypeRequired = m_c.reviewIndex >= 0 && !individual;
    m_c.onlyHistoryRequired = individual;
    Dataset& t = pevo();
    if (t.isOpen() && !t.isEmpty())
        m_c.smallBusinessIndex = t.isNull(P::SBREFA) ? -1 : (t.boolean(P::SBREFA) ? 0 : 1);
    m_state.pages.subjectName = m_name;
    m_state.pages.subjectCaseType = letterAt(kCaseTypeLetters, m_c.caseIndex);
}

void SubjectRules::enter() { ++m_depth; }

void SubjectRules::leave()
{
    if (--m_depth == 0)
        m_changeConfirmed = false;
    derive();
}

// ---------------------------------------------------------------------------------------------
// Showing

void SubjectRules::FormShow()
{
    m_showing = true;
    enter();
    Finally done{[this] {
        m_showing = false;
        leave();
    }};
    Dataset& t = pevo();
    const QString key = m_state.CurrentRevKey;
    const Dataset::Filter byKey{{P::REVKEY, key}};
    if (!key.isEmpty() && t.filter() != byKey) {
        t.close();
        t.setFilter(byKey);
    }
    for (Dataset* ds : {&t, &m_dm.tOverFlow, &m_dm.tExtentLU})
        if (!ds->isOpen())
            ds->open();
    if (m_hooks.enableCloseCommands)
        m_hooks.enableCloseCommands();
    const bool row = !t.isEmpty();
    m_newSubject = m_state.newAssessmentMode && row && t.str(P::REVKEY).isEmpty();
    m_name = row ? t.str(P::NAME) : QString();
    m_state.pages.subjectName = m_name;
    m_c = SubjectControls();
    m_c.caseIndex = row ? caseIndexOf(t.str(P::CASETYPE)) : -1;
    m_c.caseGroupEnabled = true;

    const QString revType = row ? t.str(P::REVTYPE) : QString();
    const int index = reviewIndexOf(revType);
    applyReviewType(index, false);
    m_c.criteriaEnabled = true;
    if (row)
        m_state.flags = caseFlagsFromRecord(t, m_state.settings);
    if (index == review::SingleIncident) {
        m_c.sinText = sinKindText();
        unknownFollowsOverflow();
    }
    if (index == review::Individual || m_c.caseIndex == casetype::Individual) {
        m_c.reviewIndex = review::Individual;
        unknownFollowsOverflow();
    } else if (index != review::SingleIncident) {
        m_c.unknownChecked = false;
        m_revenueLocked = false;
        m_c.sinText.clear();
    }
    if (!row || t.str(P::SOURCE) == QLatin1String("U"))
        m_c.focus = index < 0 ? SubjectControls::Focus::ReviewGroup
                              : (nameFilled() ? SubjectControls::Focus::ReviewDate : SubjectControls::Focus::Name);
    if (revType == RT::Imported) {
        m_c.reviewHint = subjecttext::NonRatableHint;
        m_ui.ShowMessageKind(subjecttext::NonRatableShown, MessageKind::Information);
    }
    if ((m_state.newAssessmentMode || (m_hooks.opening && m_hooks.opening())) && m_hooks.enablePrint)
        m_hooks.enablePrint(row && t.number(P::ASSESSED) != 0);
    if (sinKind() > 0 && m_c.reviewIndex == review::SingleIncident) {
        m_c.sinText = sinKindText();
        if (sinKind() == 3 || m_c.sinText == kHMPackageInspection) {
            m_c.caseIndex = casetype::HM;
            m_c.caseGroupEnabled = false;
        }
    } else {
        m_c.sinText.clear();
    }
    if (row && t.boolean(P::GrUnknown)) {
        m_c.unknownChecked = true;
        m_revenueLocked = true;
    }
    if (row)
        setPercent(m_state.flags.SmallBusiness);
    EnablingRule();
    ensureEdit();
    m_rememberedReview = m_c.reviewIndex;
    m_rememberedCase = m_c.caseIndex;
}

void SubjectRules::EnablingRule()
{
    const bool ready = m_c.reviewIndex >= 0 && nameFilled();
    const bool hmOnly = hmPackageKind();
    if (hmOnly)
        m_c.caseIndex = casetype::HM;
    m_c.caseGroupEnabled = ready && m_c.reviewIndex != review::Individual && !hmOnly;
    m_c.criteriaEnabled = ready;
    m_rememberedReview = m_c.reviewIndex;
    m_rememberedCase = m_c.caseIndex;
}

void SubjectRules::restoreGroups()
{
    m_c.reviewIndex = m_rememberedReview;
    m_c.caseIndex = m_rememberedCase;
    revertReviewLetter();
}

void SubjectRules::revertReviewLetter()
{
    // A declined change leaves the record as the groups show it.
    if (!hasKey())
        return;
    Dataset& t = pevo();
    const QString letter = letterAt(kReviewTypeLetters, m_c.reviewIndex);
    if (m_c.reviewIndex >= 0 && t.str(P::REVTYPE) != letter)
        write(P::REVTYPE, letter);
    if (m_c.reviewIndex != review::SingleIncident && sinKind() > 0) {
        write(P::SINType, -1);
        m_c.sinText.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Review type

void SubjectRules::rgRevTypeClick(int index)
{
    if (m_showing || index < 0 || index == m_c.reviewIndex)
        return;
    enter();
    Finally done{[this] { leave(); }};
    Dataset& t = pevo();
    const bool row = t.isOpen() && !t.isEmpty();
    const QString previousReview = row ? t.str(P::REVTYPE) : QString();
    const QString previousCase = row ? t.str(P::CASETYPE) : QString();
    m_c.reviewIndex = index;

    if (m_newSubject) {
        m_c.nameEnabled = true;
        m_c.caseGroupEnabled = false;
    } else {
        if (nameFilled() && index == review::Individual && m_rememberedCase != casetype::Individual
            && !m_changeConfirmed) {
            if (!m_ui.AskToDestroy(subjecttext::ConfirmIndividual, MessageKind::Warning, m_name.trimmed())) {
                restoreGroups();
                return;
            }
            m_changeConfirmed = true;
        }
        if (previousReview == RT::Imported && index == review::SingleIncident) {
            m_ui.ShowMessageKind(subjecttext::SingleNotForNonRatable, MessageKind::Information);
            m_c.reviewIndex = -1;
            m_c.nameEnabled = false;
            EnablingRule();
            return;
        }
        applyReviewType(index, false);
        if ((index == review::Individual && previousCase != CT::Individual) || index == review::SingleIncident)
            caseTypeChosen(m_c.caseIndex);
        if (!nameFilled()) {
            m_c.nameEnabled = true;
            m_c.caseGroupEnabled = false;
        }
    }
    m_c.focus = nameFilled() ? SubjectControls::Focus::ReviewDate : SubjectControls::Focus::Name;

    m_c.sinText.clear();
    if (row)
        write(P::SINType, -1);
    if (m_c.reviewIndex == review::SingleIncident) {
        m_state.flags.IndividualCase = false;
        m_state.flags.SingleIncident = true;
        if (m_hooks.chooseSinType && m_hooks.chooseSinType()) {
            postEdit();
            m_c.sinText = sinKindText();
            if (nameFilled() && !m_newSubject)
                caseTypeChosen(m_c.caseIndex);
            if (m_c.reviewIndex == review::SingleIncident)
                applySinKind();
        } else {
            m_c.sinText.clear();
            if (row)
                write(P::SINType, -1);
            m_c.reviewIndex = m_rememberedReview;
            m_c.caseIndex = m_rememberedCase;
            revertReviewLetter();
            if (m_c.reviewIndex != review::SingleIncident)
                m_state.flags.SingleIncident = false;
        }
        if (m_c.reviewIndex < 0)
            m_c.nameEnabled = false;
    }
    EnablingRule();
}

// ---------------------------------------------------------------------------------------------
// Case type

void SubjectRules::rgCaseTypeClick(int index)
{
    if (m_showing || index < 0)
        return;
    enter();
    Finally done{[this] { leave(); }};
    caseTypeChosen(index);
}

void SubjectRules::caseTypeChosen(int index)
{
    if (m_c.reviewIndex == review::Individual) {
        index = casetype::Individual;
        m_c.caseGroupEnabled = false;
    } else if (hmPackageKind()) {
        index = casetype::HM;
    }
    m_c.caseIndex = index;
    if (index == m_rememberedCase)
        return;
    if (m_c.reviewIndex == review::SingleIncident && sinKind() <= 0) {
        m_c.caseIndex = m_rememberedCase;
        return;
    }
    Dataset& t = pevo();
    const QString previous = t.str(P::CASETYPE);
    const QString source = t.str(P::SOURCE);
    CaseFlags& f = m_state.flags;

    filterViolations();
    if (hasViolations()) {
        if (!m_changeConfirmed
            && !m_ui.AskToDestroy(subjecttext::ConfirmCaseType, MessageKind::Warning, m_name.trimmed())) {
            restoreGroups();
            return;
        }
        m_rememberedReview = m_c.reviewIndex;
        m_rememberedCase = index;
        if (index == casetype::Individual) {
            m_changeConfirmed = true;
            m_c.caseGroupEnabled = false;
            m_c.sinText.clear();
        }
        if (m_hooks.enablePrint)
            m_hooks.enablePrint(false);
        if (source == QLatin1String("C") && m_hooks.suggestCaseType)
            m_hooks.suggestCaseType();
    }
    m_c.reviewGroupEnabled = true;
    // The flags follow the new case type below, whether or not violations were asked about.
    f.HHGCase = f.HHGSafetyCase = f.IndividualCase = false;
    f.SingleIncident = m_c.reviewIndex == review::SingleIncident;

    if (index == casetype::Individual && m_c.reviewIndex != review::Individual) {
        applyReviewType(review::Individual, false);
        m_c.caseGroupEnabled = false;
        m_c.sinText.clear();
    }
    EnablingRule();
    {
        TableStore::Transaction tx(m_dm.store(),
                                   {QStringLiteral("PevoViol"), QStringLiteral("Pevo"), QStringLiteral("TolvoViols"),
                                    QStringLiteral("RepViols2")});
        deleteForCaseType(index);
        switch (index) {
        case casetype::HHG:
            f.HHGCase = true;
            break;
        case casetype::HHGBrevan:
            f.HHGSafetyCase = true;
            break;
        case casetype::Individual:
            f.IndividualCase = true;
            break;
        case casetype::All:
            f.HHGCase = true;
            break;
        default:
            break;
        }
        if (f.SingleIncident || f.IndividualCase)
            clearSection222();
        if (hmPackageKind())
            write(P::CASETYPE, CT::HM);
        postEdit();
        if (source != QLatin1String("U"))
            releaseImportedViolations();
        tx.commit();
    }
    if (!hasViolations()) {
        m_c.criteriaEnabled = true;
    } else {
        confirmCaseType();
        m_c.focus = m_c.criteriaEnabled ? SubjectControls::Focus::History : SubjectControls::Focus::OtherMatters;
    }
    writeCaseType(f.IndividualCase ? QString::fromLatin1(CT::Individual) : previous, index);
    m_c.unknownShown = true;
    EnablingRule();
}

void SubjectRules::writeCaseLetter(const QString& letter)
{
    try {
        write(P::CASETYPE, letter);
    } catch (const PevoError&) {
        m_ui.QuikMsg(subjecttext::PevoTableError, 1.5);
        throw;
    }
}

void SubjectRules::writeCaseType(const QString& previous, int index)
{
    Dataset& t = pevo();
    const QString source = t.str(P::SOURCE);
    if (source == QLatin1String("U")) {
        confirmCaseType();
    } else if (previous == CT::HMBrevan) {
        if (index == casetype::HM) {
            m_ui.ShowMessageKind(subjecttext::SafetyNote, MessageKind::Warning);
            writeCaseLetter(CT::HM);
        } else if (index == casetype::Brevan) {
            m_ui.ShowMessageKind(subjecttext::HMNote, MessageKind::Warning);
            writeCaseLetter(CT::Brevan);
        }
    } else if (previous == CT::HHGBrevan) {
        if (index == casetype::Brevan) {
            writeCaseLetter(CT::HHGBrevan);
        } else if (index == casetype::HHG) {
            m_ui.ShowMessageKind(subjecttext::NonHHGNote, MessageKind::Warning);
            writeCaseLetter(CT::HHG);
        }
    } else if (previous == CT::HHG && index != casetype::HHG) {
        m_ui.ShowMessageKind(subjecttext::NonHHGNote, MessageKind::Warning);
        writeCaseLetter(CT::HHG);
    } else if (index == casetype::Individual) {
        if (hasViolations()) {
            m_ui.ShowMessageKind(subjecttext::IndividualNote, MessageKind::Warning);
            return;
        }
        writeCaseLetter(CT::Individual);
        write(P::HISTORYS, -1);
        write(P::PRIORCASE, 0);
    } else if (!previous.isEmpty()) {
        writeCaseLetter(previous);
    }
    m_c.criteriaEnabled = true;
    m_c.focus = SubjectControls::Focus::History;
}

void SubjectRules::confirmCaseType()
{
    if (m_showing || (m_hooks.opening && m_hooks.opening()) || m_c.caseIndex < 0)
        return;
    // Every item stores its own letter, so that the choice is kept whatever was stored before.
    const QString letter = letterAt(kCaseTypeLetters, m_c.caseIndex);
    Dataset& t = pevo();
    const QString stored = t.str(P::CASETYPE);
    if (stored == CT::HHG || stored == CT::Individual) {
        if (m_hooks.enablePrint)
            m_hooks.enablePrint(false);
        write(P::ASSESSED, 0);
    }
    if (m_caseGroupFocus && stored != letter) {
        const QString rule = letter == CT::Brevan ? QString::fromLatin1(CT::BrevanRule) : letter;
        if (letterHasDeletionRule(rule)) {
            filterViolations();
            TableStore::Transaction tx(m_dm.store(), {QStringLiteral("PevoViol")});
            deleteForLetter(rule);
            tx.commit();
        }
    }
    writeCaseLetter(letter);
}

// ---------------------------------------------------------------------------------------------
// Violations of the open assessment

void SubjectRules::filterViolations()
{
    const Dataset::Filter byKey{{P::REVKEY, m_state.CurrentRevKey}};
    for (Dataset* ds : {&m_dm.tPevoViol, &m_dm.tTolvoViol}) {
        if (ds->isOpen() && ds->filter() == byKey)
            continue;
        ds->close();
        ds->setFilter(byKey);
        ds->open();
    }
}

bool SubjectRules::hasViolations()
{
    Dataset& v = m_dm.tPevoViol;
    return !m_state.CurrentRevKey.isEmpty() && v.isOpen() && !v.isEmpty();
}

QSet<QString> SubjectRules::individualTypes()
{
    QSet<QString> types;
    QSqlQuery q = m_dm.store().exec(
        QStringLiteral("SELECT DISTINCT EMPCAT FROM PevoViolUSLU WHERE EMPCAT IS NOT NULL AND EMPCAT <> ?"),
        {QString()});
    while (q.next())
        types.insert(q.value(0).toString());
    return types;
}

void SubjectRules::deleteForCaseType(int caseIndex)
{
    if (!hasViolations())
        return;
    const QSet<QString> individual = caseIndex == casetype::Individual ? individualTypes() : QSet<QString>();
    Dataset& v = m_dm.tPevoViol;
    for (int r = v.recordCount() - 1; r >= 0; --r) {
        v.moveTo(r);
        if (!keptForCaseType(caseIndex, v.str(V::VIOLTYPE), individual))
            v.remove();
    }
}

void SubjectRules::deleteForLetter(const QString& letter)
{
    if (!hasViolations())
        return;
    Dataset& v = m_dm.tPevoViol;
    for (int r = v.recordCount() - 1; r >= 0; --r) {
        v.moveTo(r);
        if (!keptForLetter(letter, v.str(V::VIOLTYPE)))
            v.remove();
    }
}

void SubjectRules::clearSection222()
{
    if (!hasViolations())
        return;
    Dataset& v = m_dm.tPevoViol;
    for (int r = 0; r < v.recordCount(); ++r) {
        v.moveTo(r);
        v.edit();
        v.setValue(V::Section222, false);
        v.post();
    }
}

void SubjectRules::releaseImportedViolations()
{
    TableStore& store = m_dm.store();
    const QString key = m_state.CurrentRevKey;
    if (key.isEmpty())
        return;
    QList<QVariantList> rows;
    {
        QSqlQuery q =
            store.exec(QStringLiteral("SELECT VKEY, SECTION1_F, SECTION2_F FROM TolvoViols WHERE REVKEY = ?"), {key});
        while (q.next())
            rows << QVariantList{q.value(0), q.value(1), q.value(2)};
    }
    store.exec(
        QStringLiteral("UPDATE TolvoViols SET %1 = ? WHERE REVKEY = ?").arg(store.quotedName(fields::TolvoViols::USE)),
        {QStringLiteral("0"), key});
    for (const QVariantList& r : rows)
        store.exec(QStringLiteral("DELETE FROM RepViols2 WHERE %1 = (SELECT %1 FROM RepViols2 WHERE REVKEY = ? "
                                  "AND coalesce(VKEY, '') = coalesce(?, '') "
                                  "AND coalesce(SECTION1_F, '') = coalesce(?, '') "
                                  "AND coalesce(SECTION2_F, '') = coalesce(?, '') LIMIT 1)")
                       .arg(store.rowIdName()),
                   {key, r.value(0), r.value(1), r.value(2)});
    for (Dataset* ds : {&m_dm.tTolvoViol, &m_dm.tRepViols})
        if (ds->isOpen() && ds->state() == Dataset::State::Browse)
            ds->refresh();
}

// ---------------------------------------------------------------------------------------------
// Name

void SubjectRules::dbeGeneralNameEnter()
{
    m_nameOnEntry = m_name;
    m_c.nameHint = nameFilled() ? subjecttext::PressEnter : subjecttext::Required;
}

void SubjectRules::nameReminder()
{
    if (nameFilled())
        m_ui.QuikMsg(subjecttext::PressEnter, 2);
}

void SubjectRules::dbeGeneralNameExit()
{
    if (m_showing || m_closing || m_state.assessmentClosing)
        return;
    enter();
    Finally done{[this] { leave(); }};
    if (!nameFilled()) {
        if (m_newSubject) {
            if (m_ui.AskMessageKind(subjecttext::AbandonNew, MessageKind::Confirmation)) {
                setNameText(m_nameOnEntry);
                if (m_hooks.runClose)
                    m_hooks.runClose();
                return;
            }
        } else {
            m_ui.ShowMessageKind(subjecttext::EnterName, MessageKind::Warning);
        }
        m_c.focus = SubjectControls::Focus::Name;
        return;
    }
    Dataset& t = pevo();
    const bool row = t.isOpen() && !t.isEmpty();
    const QString previousReview = row ? t.str(P::REVTYPE) : QString();
    if (m_hooks.keyAssessment)
        m_hooks.keyAssessment(m_name);
    m_locked = false;
    if (previousReview == RT::Imported && m_c.reviewIndex == review::SingleIncident) {
        m_ui.ShowMessageKind(subjecttext::NonRatableNotSingle, MessageKind::Information);
        m_c.reviewIndex = -1;
        applyReviewType(-1, false);
    } else {
        applyReviewType(m_c.reviewIndex, m_newSubject);
    }
    postEdit();
    EnablingRule();
    if (m_newSubject) {
        m_c.focus = SubjectControls::Focus::ReviewDate;
        m_newSubject = false;
    }
    if (hasKey() && t.str(P::REVTYPE) == RT::Individual) {
        m_c.caseIndex = casetype::Individual;
        m_c.caseGroupEnabled = false;
        m_c.unknownShown = true;
        m_rememberedCase = m_c.caseIndex;
    }
}

// ---------------------------------------------------------------------------------------------
// Revenue

std::optional<QString> SubjectRules::dbeGeneralGrossRevChange(const QString& text, double value)
{
    if (m_closing || m_state.assessmentClosing || m_showing)
        return std::nullopt;
    enter();
    Finally done{[this] { leave(); }};
    std::optional<QString> shown;
    Dataset& t = pevo();
    if (text.isEmpty()) {
        setField(P::REVENUE, QVariant());
    } else if (revenueTextCleared(text)) {
        setField(P::REVENUE, QVariant());
        shown = QString();
    } else if (value > kRevenueLimit) {
        m_ui.ShowMessageKind(subjecttext::RevenueLimit, MessageKind::Warning);
        write(P::REVENUE, kRevenueLimit);
        shown = QString::number(kRevenueLimit, 'f', 0);
    } else {
        setField(P::REVENUE, value);
    }
    if (m_c.smallBusinessIndex >= 0)
        setPercent(m_c.smallBusinessIndex == 0);
    if (m_state.flags.IndividualCase && t.isOpen() && !t.isEmpty()) {
        const double revenue = t.number(P::REVENUE);
        const double calcFine = t.number(P::CALC_FINE);
        Dataset& history = m_dm.tHistoryLU;
        if (revenue > 999 && calcFine > 0 && !t.isNull(P::HISTORYS)
            && history.locate(H::Score, t.integer(P::HISTORYS))) {
            const double v = roundHalfEven(history.number(H::EmpCap) * revenue / 10) * 10;
            if (v != calcFine) {
                setField(P::CALC_FINE, v);
                setField(P::RESERVED2, v);
                setField(P::RESERVED3, currencyText(v));
            }
        }
    }
    return shown;
}

void SubjectRules::dbeGeneralGrossRevExit()
{
    if (m_showing || m_closing)
        return;
    enter();
    Finally done{[this] { leave(); }};
    Dataset& t = pevo();
    if (!t.isOpen() || t.isEmpty())
        return;
    if (sinKind() > 0 && m_c.unknownChecked && t.number(P::REVENUE) > 0 && !(t.number(P::MILETOT) > 0)) {
        setField(P::MILETOT, roundHalfEven(t.number(P::REVENUE) / 1.5));
    }
    postEdit();
}

void SubjectRules::cbGrossRevUnknownClick(bool checked)
{
    if (m_showing)
        return;
    enter();
    Finally done{[this] { leave(); }};
    Dataset& t = pevo();
    m_c.unknownChecked = checked;
    if (m_state.flags.IndividualCase) {
        m_revenueLocked = checked && !t.isNull(P::REVENUE);
        setField(P::GrUnknown, checked);
    } else {
        m_revenueLocked = checked;
        setField(P::GrUnknown, checked);
        writeOverflow(O::R12L, checked);
        if (checked)
            setField(P::REVENUE, t.number(P::MILETOT) * 1.5);
    }
    postEdit();
    EnablingRule();
}

void SubjectRules::rgSBREFAClick(int index)
{
    if (m_showing || index < 0)
        return;
    enter();
    Finally done{[this] { leave(); }};
    m_c.smallBusinessIndex = index;
    write(P::SBREFA, index == 0);
    setPercent(index == 0);
    EnablingRule();
}

// ---------------------------------------------------------------------------------------------
// Subject criteria

void SubjectRules::cbHistoryLUCloseUp(const QVariant& score)
{
    enter();
    Finally done{[this] { leave(); }};
    setField(P::HISTORYS, score);
    postEdit();
}

void SubjectRules::cbCulpabilityLUCloseUp(const QVariant& score)
{
    enter();
    Finally done{[this] { leave(); }};
    setField(P::CULPABILITY, score);
    postEdit();
    if (score.isValid() && score.toInt() != 0)
        m_ui.ShowMessageKind(subjecttext::ExplainCulpability, MessageKind::Warning);
}

void SubjectRules::cbOtherMattersLUCloseUp(const QVariant& score)
{
    enter();
    Finally done{[this] { leave(); }};
    setField(P::GOODFAITH, score);
    postEdit();
    if (score.isValid() && score.toInt() != 0)
        m_ui.ShowMessageKind(subjecttext::ExplainOtherMatters, MessageKind::Warning);
}

// ---------------------------------------------------------------------------------------------
// Closing

void SubjectRules::FormClose()
{
    m_closing = true;
    CaseFlags& f = m_state.flags;
    f.HHGCase = m_c.caseIndex == casetype::HHG;
    f.HHGSafetyCase = m_c.caseIndex == casetype::HHGBrevan;
    f.IndividualCase = m_c.caseIndex == casetype::Individual;
    Dataset& t = pevo();
    if (!t.isOpen())
        return;
    if (hasKey() && nameFilled() && !m_goneTold) {
        const bool editing = t.state() != Dataset::State::Browse;
        t.post();
        Dataset& history = m_dm.tHistoryLU;
        if (f.IndividualCase && !t.isNull(P::REVENUE) && !t.isNull(P::HISTORYS)
            && history.locate(H::Score, t.integer(P::HISTORYS)))
            m_state.calculationLog << individualCalculationNote(t.str(P::REVKEY), t.number(P::REVENUE),
                                                                history.number(H::EmpCap), t.value(P::ADJGROSS_S));
        if (editing)
            t.edit();
    } else {
        t.cancel();
        t.clearFilter();
    }
}

} // namespace pevo
