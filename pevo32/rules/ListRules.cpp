#include "rules/ListRules.h"

#include "data/DataModule.h"
#include "data/Lookups.h"
#include "errors/PevoError.h"
#include "rules/CiteKey.h"
#include "schema/CaseCodes.h"
#include "schema/CaseFields.h"
#include "schema/ImportFields.h"
#include "schema/ReferenceFields.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QSqlQuery>
#include <algorithm>

namespace pevo {

namespace V = fields::PevoViol;
namespace P = fields::Pevo;
namespace X = fields::PevoViolUSLU;
namespace T = fields::TolvoViols;
namespace US = fields::PevoViolUS;
namespace CT = codes::CaseType;

const char* const kDefaultDateRange = "After 9/27/2007";
const char* const kEarlierDateRange = "Before 9/28/2007:After 4/28/2006";

namespace {

const QString kFullCrossReference = QStringLiteral("Select * from PevoViolUSLU");
// Same columns as a real offer, no rows: what a case type without an offer shows.
const QString kNoOffer = QStringLiteral("Select * from PevoViolUS where 0");

// Field names of PevoViol.DB used below.

// The catalogue columns every offer shows, whatever it is joined with. Selecting them by table
// keeps each name once, so the joined tables' columns of the same name cannot shadow them.
const QString kOfferColumns = QStringLiteral("Select PevoViolUS.* from ");
const QString kExcludeCited =
    QStringLiteral(" and PevoViolUS.VKEY not in (select VKEY from PevoViol where REVKEY = ? and VKEY is not null)");
const QString kOrder = QStringLiteral(" order by PevoViolUS.VKEY");

struct CatalogueRow {
    QString vkey, section1, section2, description, vcat, sample, critical, usc, usc2;
};

// The catalogue entry of a key as the catalogue table holds it, whatever the offer shows.
bool catalogueEntry(TfdmPevo& dm, const QString& key, CatalogueRow* row)
{
    if (key.isEmpty())
        return false;
    QSqlQuery q =
        dm.store().exec(QStringLiteral("select VKEY, SECTION1, SECTION2, DESCRIPTN, VCAT, SAMPLE, CRITICAL, USC, USC2 "
                                       "from PevoViolUS where VKEY = ?"),
                        {key});
    if (!q.next())
        return false;
    *row = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
            q.value(6).toString(), q.value(7).toString(), q.value(8).toString()};
    return true;
}

// Key of the catalogue section cited as `text`, offered or not; empty when there is none.
QString catalogueKeyForSection(TfdmPevo& dm, const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    QSqlQuery q = dm.store().exec(
        QStringLiteral("select VKEY from PevoViolUS where upper(SECTION1) = upper(?) order by VKEY"), {text.trimmed()});
    return q.next() ? q.value(0).toString() : QString();
}

Dataset& crossReference(TfdmPevo& dm)
{
    // Every row: an individual section may have no household-goods code.
    Dataset& x = dm.qPevoViolUSLU;
    if (x.sql() != kFullCrossReference)
        x.setSql(kFullCrossReference);
    if (!x.isOpen())
        x.open();
    return x;
}

QString assessmentValue(TfdmPevo& dm, const QString& field)
{
    const Dataset& a = dm.tPevo;
    return a.isOpen() && !a.isEmpty() ? a.str(field) : QString();
}

void setCriteriaUngraded(Dataset& v)
{
    for (const char* f : {V::HISTORY, V::KNOWL_RULE, V::KNOWL_ACT, V::GRAVITY_H_SN, V::GRAVITY_SR, V::ECONOMIC,
                          V::GRAVITY_I, V::HARM, V::COMPENSATION, V::Gravity, V::CIRCUMSTANCES})
        v.setValue(QString::fromLatin1(f), -1);
    v.setValue(V::Gravity_Fatal, QStringLiteral("N"));
}

bool isFalseToConceal(const QString& type) { return type == QLatin1String("RKDL") || type == QLatin1String("EFTC"); }

} // namespace

CatalogueQuery catalogueQueryFor(const QString& caseType, const QString& revKey)
{
    const QString first = QStringLiteral("substr(PevoViolUS.VCAT, 1, 1)");
    QString t;
    if (caseType == CT::HHG) {
        t = kOfferColumns
            + QStringLiteral("PevoViolUS, PevoViolUSLU, Pevoviocat WHERE (PevoViolUSLU.HHGCAT <> '') "
                             "AND (PevoViolUS.VKEY = PevoViolUSLU.VKEY)\n"
                             " and PevoViolUSLU.HHGCAT = Pevoviocat.VIOLTYPE\n")
            + kExcludeCited + QLatin1Char('\n') + kOrder;
    } else if (caseType == CT::HHGBrevan) {
        t = kOfferColumns
            + QStringLiteral("PevoViolUS, PevoViolUSLU, Pevoviocat WHERE (PevoViolUS.VKEY = PevoViolUSLU.VKEY)\n")
            + kExcludeCited
            + QStringLiteral("\n and PevoViolUS.VCAT = Pevoviocat.VIOLTYPE\n"
                             " and (substr(PevoViolUSLU.HHGCAT, 1, 1) = 'G'\n"
                             " or %1 = 'R'\n or %1 = 'N'\n or ((%1 = 'O')\n"
                             " and (PevoViolUS.VCAT <> 'OUHM' and PevoViolUS.VCAT <> 'ONOO')))\n")
                  .arg(first)
            + kOrder;
    } else if (caseType == CT::Individual) {
        t = kOfferColumns
            + QStringLiteral("PevoViolUS, PevoViolUSLU, Pevoviocat WHERE (PevoViolUSLU.EMPCAT <> '') "
                             "AND (PevoViolUSLU.EMPCAT = Pevoviocat.VIOLTYPE) "
                             "AND (PevoViolUS.VKEY = PevoViolUSLU.VKEY)\n")
            + kExcludeCited + QLatin1Char('\n') + kOrder;
    } else if (caseType == CT::All) {
        t = kOfferColumns
            + QStringLiteral("PevoViolUS, Pevoviocat WHERE (PevoViolUS.VCAT = Pevoviocat.VIOLTYPE)\n"
                             " and %1 != 'E'\n")
                  .arg(first)
            + kExcludeCited + QLatin1Char('\n') + kOrder;
    } else {
        QString where;
        if (caseType == CT::HM)
            where = QStringLiteral(" where (%1 = 'H'\n or PevoViolUS.VCAT = 'OUHM')\n");
        else if (caseType == CT::Brevan)
            where = QStringLiteral(" where (%1 = 'R'\n or %1 = 'N'\n or ((%1 = 'O')\n"
                                   " and (PevoViolUS.VCAT <> 'OUHM'))\n and PevoViolUS.VCAT <> 'ONOO')\n");
        else if (caseType == CT::HMBrevan)
            where = QStringLiteral(" where (%1 = 'R'\n or %1 = 'N'\n or %1 = 'H'\n or %1 = 'O')\n"
                                   " and PevoViolUS.VCAT <> 'ONOO'\n");
        else
            return {}; // no case type chosen: nothing can be offered yet
        t = kOfferColumns + QStringLiteral("PevoViolUS, Pevoviocat\n") + where.arg(first)
            + QStringLiteral(" and PevoViolUS.VCAT = Pevoviocat.VIOLTYPE\n") + kExcludeCited + QLatin1Char('\n')
            + kOrder;
    }
    return {t, {revKey}};
}

void BuildCatalogueQuery(TfdmPevo& dm)
{
    const QString caseType = assessmentValue(dm, P::CASETYPE);
    const CatalogueQuery q = catalogueQueryFor(caseType, dm.state().CurrentRevKey);
    Dataset& offer = dm.qPevoViolUS;
    try {
        if (QStringList{CT::HHG, CT::HHGBrevan, CT::Individual, CT::All}.contains(caseType))
            crossReference(dm);
        if (q.text.isEmpty()) {
            offer.setSql(kNoOffer);
            offer.open();
            dm.ui().QuikMsg(
                QStringLiteral("Choose a case type on the Subject page to see the violations you can cite."), 2.5);
            return;
        }
        offer.setSql(q.text, q.params);
        offer.open();
        offer.first();
    } catch (const PevoError&) {
        dm.ui().QuikMsg(QStringLiteral("Unable to open violations table."), 1.5);
        throw;
    }
}

bool FillNewViolation(TfdmPevo& dm, Dataset& v)
{
    Dataset& x = crossReference(dm);
    QString source = assessmentValue(dm, P::SOURCE);
    if (source.isEmpty())
        source = QStringLiteral("U");
    if (source == QLatin1String("U")) {
        v.setValue(V::REVKEY, dm.state().CurrentRevKey);
        v.setValue(V::VIOLDSCV, 1);
        v.setValue(V::NDSCV, 0);
        v.setValue(V::VIOLCHKD, 1);
        v.setValue(V::COMPLETE, QStringLiteral("N"));
        for (const char* f :
             {V::HISTORY, V::KNOWL_RULE, V::KNOWL_ACT, V::GRAVITY_H_SN, V::GRAVITY_SR, V::ECONOMIC, V::GRAVITY_I})
            v.setValue(QString::fromLatin1(f), -1);
        v.setValue(V::Gravity_Fatal, QStringLiteral("N"));
        v.setValue(V::FTCChecked, false);
        v.setValue(V::DOCUMENTED, 1);
        v.setValue(V::RESERVED3, QStringLiteral("Fed"));
        v.setValue(V::SECTION1_F, QString());
        v.setValue(V::SECTION2_F, QString());
        for (const char* f : {V::HARM, V::COMPENSATION, V::Gravity})
            v.setValue(QString::fromLatin1(f), -1);
        v.post();
        return true;
    }
    // Imported: a copy of the compliance-review violation the user just ticked.
    const Dataset& t = dm.tTolvoViol;
    v.setValue(V::REVKEY, t.str(T::REVKEY));
    v.setValue(V::VKEY, t.str(T::VKEY));
    v.setValue(V::DateRange, t.str(T::RESERVED4));
    if (x.locate(X::VKEY, catalogueKeyOf(t.str(T::VKEY)))) {
        const CaseFlags& flags = dm.state().flags;
        v.setValue(V::NORM_TYPE, x.str(X::SAMPLE));
        v.setValue(V::VIOLTYPE, x.str((flags.HHGCase || flags.HHGSafetyCase) ? X::HHGCAT : X::VCAT));
    }
    for (const char* f : {V::SECTION1_F, V::SECTION2_F, V::VIOLCHKD, V::VIOLDSCV, V::NDSCV, V::DRVHINVIOL, V::DRVHCHKD,
                          V::DESCRIPTN, V::EXAMPLE})
        v.setValue(QString::fromLatin1(f), t.value(QString::fromLatin1(f)));
    for (const char* f : {V::HISTORY, V::ECONOMIC, V::KNOWL_RULE, V::KNOWL_ACT, V::GRAVITY_H_SN, V::GRAVITY_SR,
                          V::GRAVITY_I, V::HARM, V::COMPENSATION, V::Gravity})
        v.setValue(QString::fromLatin1(f), -1);
    v.setValue(V::Gravity_Fatal, QStringLiteral("N"));
    v.setValue(V::FTCChecked, false);
    v.setValue(V::DOCUMENTED, 1);
    v.setValue(V::RESERVED3, t.str(T::FEDSTATE));
    v.setValue(V::TAG, t.str(T::DESCRIPTN).isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    if (!v.str(V::REVKEY).isEmpty())
        v.post();
    return true;
}

void installNewViolationFill(TfdmPevo& dm)
{
    dm.hooks.fillNewViolation = [&dm](Dataset& v) { return FillNewViolation(dm, v); };
}

// ---------------------------------------------------------------------------------------------

ListRules::ListRules(TfdmPevo& dm) : m_dm(dm)
{
    m_dm.state().pages.list = true;
    m_dm.hooks.rebuildCatalogueOffer = [this] { BuildCatalogueQuery(m_dm); };
}

ListRules::~ListRules()
{
    m_dm.hooks.rebuildCatalogueOffer = nullptr;
    m_dm.state().pages.list = false;
}

QString ListRules::caseType() const { return assessmentValue(m_dm, P::CASETYPE); }

void ListRules::showPage()
{
    Dataset& v = m_dm.tPevoViol;
    v.close();
    v.setFilter({{V::REVKEY, m_dm.state().CurrentRevKey}});
    v.open();
    for (int row = 0; row < v.recordCount();) {
        v.moveTo(row);
        if (v.str(V::SECTION1_F).trimmed().isEmpty()) {
            v.remove();
            continue;
        }
        if (v.str(V::DateRange).isEmpty()) {
            v.edit();
            v.setValue(V::DateRange, QString::fromLatin1(kDefaultDateRange));
            v.post();
        }
        ++row;
    }
    v.first();
    BuildCatalogueQuery(m_dm);
}

QString ListRules::primaryKeyText(const QString& cellText, const QString& typed)
{
    // Sections of the parts in the 40s are catalogued with a leading blank.
    if (cellText.isEmpty() && typed == QLatin1String("4"))
        return QStringLiteral(" 4");
    return typed;
}

void ListRules::primaryListOpening()
{
    const Dataset& v = m_dm.tPevoViol;
    m_rememberedKey = v.isOpen() && !v.isEmpty() ? v.str(V::VKEY) : QString();
}

void ListRules::editViolation()
{
    Dataset& v = m_dm.tPevoViol;
    if (v.state() != Dataset::State::Edit && v.state() != Dataset::State::Insert)
        v.edit();
}

void ListRules::clearPrimary()
{
    Dataset& v = m_dm.tPevoViol;
    if (v.isEmpty())
        return;
    // A violation already cited keeps its section: a blank one would be dropped at the next showing.
    if (!m_rememberedKey.isEmpty()) {
        v.cancel();
        return;
    }
    editViolation();
    v.setValue(V::SECTION1_F, QString());
}

QString ListRules::offeredKeyForSection(const QString& text)
{
    Dataset& offer = m_dm.qPevoViolUS;
    if (!offer.isOpen() || text.trimmed().isEmpty())
        return {};
    return offer.locate(US::SECTION1, text.trimmed(), Dataset::CaseInsensitive) ? offer.str(US::VKEY) : QString();
}

bool ListRules::chooseSection(const QString& text, const QString& chosenKey)
{
    m_accepted = false;
    Dataset& v = m_dm.tPevoViol;
    if (v.isEmpty())
        return false;
    UserInteraction& ui = m_dm.ui();
    const CaseFlags& flags = m_dm.state().flags;

    if (chosenKey != m_rememberedKey) {
        // Another violation: the total proposed is no longer known.
        Dataset& a = m_dm.tPevo;
        a.edit();
        a.setValue(P::ASSESSED, 0);
        a.post();
        a.edit();
        if (enablePrint)
            enablePrint(false);
        editViolation();
    }

    if (flags.HHGCase || flags.IndividualCase) {
        householdGoodsOrIndividual(text, flags.IndividualCase);
        return m_accepted;
    }

    // A typed text stands for the catalogue section it names.
    QString key = chosenKey;
    if (key.isEmpty())
        key = catalogueKeyForSection(m_dm, text);
    const QString type = key.isEmpty() ? QString() : m_dm.ViolationTypeForKey(key);
    if (caseType() == CT::Brevan && type == QLatin1String("OUHM")) {
        ui.QuikMsg(QStringLiteral("Invalid part number"), 2);
        clearPrimary();
        return false;
    }
    Dataset& offer = m_dm.qPevoViolUS;
    const bool offered = !key.isEmpty() && offer.isOpen() && offer.locate(US::VKEY, key);
    CatalogueRow row;
    if (!offered || !catalogueEntry(m_dm, key, &row)) {
        // A section that is not offered (another case type's, or cited already) cannot be cited.
        if (!Lookups(m_dm).partNumberValid(text))
            ui.QuikMsg(QStringLiteral("Invalid part number"), 2);
        else
            ui.QuikMsg(QStringLiteral("Invalid selection"), 2);
        clearPrimary();
        return false;
    }
    const QString description = type.isEmpty() ? QString() : row.description;
    if (!partNumberCheckAndFill(text, row.section2, key))
        return false;

    editViolation();
    if (v.str(V::REVKEY).isEmpty())
        v.setValue(V::REVKEY, m_dm.state().CurrentRevKey);
    v.setValue(V::VKEY, row.vkey);
    if (v.str(V::DateRange).isEmpty())
        v.setValue(V::DateRange, QString::fromLatin1(kDefaultDateRange));
    v.setValue(V::SECTION1_F, row.section1);
    v.setValue(V::SECTION2_F, row.section2);
    v.setValue(V::DESCRIPTN, description);
    v.setValue(V::VIOLTYPE, type);
    v.setValue(V::CRITICAL, row.critical);
    v.setValue(V::FTCChecked, isFalseToConceal(type));
    v.setValue(V::NDSCV, 0);
    setCriteriaUngraded(v);
    v.setValue(V::COMPLETE, QStringLiteral("N"));
    v.setValue(V::NORM_TYPE, row.sample);
    v.setValue(V::Statutory, Lookups(m_dm).isStatutory(type));
    v.setValue(V::Section222, false);
    v.setValue(V::USC, row.usc);
    v.setValue(V::USC2, row.usc2);
    v.post();
    BuildCatalogueQuery(m_dm);
    m_accepted = true;
    return true;
}

void ListRules::applyDefaults(Dataset& v) const
{
    v.setValue(V::VIOLDSCV, 1);
    v.setValue(V::NDSCV, 1);
    v.setValue(V::VIOLCHKD, 1);
    v.setValue(V::COMPLETE, QStringLiteral("N"));
    setCriteriaUngraded(v);
    v.setValue(V::DOCUMENTED, 1);
    v.setValue(V::RESERVED3, QStringLiteral("Fed"));
    v.setValue(V::FTCChecked, false);
    v.setValue(V::Section222, false);
    v.setValue(V::FINES, -1);
    v.setValue(V::DateRange, QString::fromLatin1(kDefaultDateRange));
}

bool ListRules::partNumberCheckAndFill(const QString& text, const QString& secondary, const QString& key)
{
    Lookups lookups(m_dm);
    if (!lookups.partNumberValid(text)) {
        m_dm.ui().QuikMsg(QStringLiteral("Invalid part number"), 2);
        clearPrimary();
        return false;
    }
    Dataset& v = m_dm.tPevoViol;
    editViolation();
    const QString prepared = perAssessmentKey(key, keysInUse());
    CatalogueRow row;
    const bool inOffer = !key.isEmpty() && m_dm.qPevoViolUS.locate(V::VKEY, key) && catalogueEntry(m_dm, key, &row);
    if (inOffer) {
        v.setValue(V::VIOLTYPE, row.vcat);
        v.setValue(V::DESCRIPTN, row.description);
        v.setValue(V::SECTION2_F, secondary);
        v.setValue(V::NORM_TYPE, row.sample);
        v.setValue(V::TAG, QStringLiteral("1"));
    } else {
        v.setValue(V::SECTION1_F, text);
        for (const char* f : {V::VIOLTYPE, V::DESCRIPTN, V::SECTION2_F, V::NORM_TYPE})
            v.setValue(f, QString());
        v.setValue(V::TAG, QStringLiteral("0"));
    }
    v.setValue(V::FINES, -1);
    if (v.str(V::VKEY).isEmpty())
        v.setValue(V::VKEY, prepared);
    applyDefaults(v);
    v.setValue(V::Statutory, lookups.isStatutory(v.str(V::VIOLTYPE)));
    v.setValue(V::USC, row.usc);
    v.setValue(V::USC2, row.usc2);
    v.post();
    return true;
}

void ListRules::householdGoodsOrIndividual(const QString& text, bool individual)
{
    UserInteraction& ui = m_dm.ui();
    Dataset& x = crossReference(m_dm);
    const QString codeField = individual ? X::EMPCAT : X::HHGCAT;
    // A section without a code of this kind of case cannot be charged in it.
    if (!x.locate(X::SECTION1, text.trimmed()) || x.str(codeField).isEmpty()) {
        ui.QuikMsg(QStringLiteral("Invalid selection"), 2);
        clearPrimary();
        return;
    }
    const QString key = x.str(X::VKEY), code = x.str(codeField);
    const QString section1 = x.str(X::SECTION1), section2 = x.str(X::SECTION2);
    const QString description = x.str(X::DESCRIPTN), sample = x.str(X::SAMPLE);
    const QString critical = x.str(X::CRITICAL);
    if (enablePrint)
        enablePrint(false);
    Dataset& v = m_dm.tPevoViol;
    editViolation();
    if (otherViolationHasKey(key)) {
        const bool another = individual
            && ui.AskMessageKind(QStringLiteral("This violation has already been added. Add another?"),
                                 MessageKind::Confirmation);
        if (!individual)
            ui.ShowMessageKind(QStringLiteral("This violation has already been added."), MessageKind::Error);
        if (!another) {
            // The row just added goes; a violation cited before keeps what it had.
            if (m_rememberedKey.isEmpty())
                v.remove();
            else
                v.cancel();
            return;
        }
    }
    CatalogueRow row;
    catalogueEntry(m_dm, key, &row);
    if (v.str(V::REVKEY).isEmpty())
        v.setValue(V::REVKEY, m_dm.state().CurrentRevKey);
    v.setValue(V::VKEY, key);
    v.setValue(V::SECTION1_F, section1);
    v.setValue(V::VIOLTYPE, code);
    v.setValue(V::DESCRIPTN, description);
    v.setValue(V::SECTION2_F, section2);
    v.setValue(V::NORM_TYPE, sample);
    v.setValue(V::TAG, QStringLiteral("1"));
    v.setValue(V::DateRange, QString::fromLatin1(kDefaultDateRange));
    setCriteriaUngraded(v);
    v.setValue(V::COMPLETE, QStringLiteral("N"));
    v.setValue(V::Statutory, Lookups(m_dm).isStatutory(code));
    v.setValue(V::Section222, false);
    v.setValue(V::USC, row.usc);
    v.setValue(V::USC2, row.usc2);
    if (individual) {
        v.setValue(V::FTCChecked, isFalseToConceal(code));
        v.setValue(V::CRITICAL, critical);
        v.setValue(V::Gravity_Fatal, QStringLiteral("N"));
    }
    v.post();
    BuildCatalogueQuery(m_dm);
    m_accepted = true;
}

QStringList ListRules::keysInUse() const
{
    const Dataset& v = m_dm.tPevoViol;
    QSqlQuery q =
        m_dm.store().exec(QStringLiteral("select VKEY from PevoViol where REVKEY = ? and VKEY is not null and %1 <> ?")
                              .arg(m_dm.store().rowIdName()),
                          {m_dm.state().CurrentRevKey, v.bookmark()});
    QStringList keys;
    while (q.next())
        keys << q.value(0).toString();
    return keys;
}

bool ListRules::otherViolationHasKey(const QString& key) const { return keysInUse().contains(key); }

QString ListRules::perAssessmentKey(const QString& key, const QStringList& keysInUse)
{
    if (key.isEmpty() || !keysInUse.contains(key))
        return key;
    const QString base = key.left(std::max<qsizetype>(0, key.size() - 2));
    int highest = 0;
    for (const QString& k : keysInUse) {
        if (!k.startsWith(base) || k.size() == base.size())
            continue;
        bool number = false;
        const int n = k.mid(base.size()).toInt(&number);
        if (number)
            highest = std::max(highest, n);
    }
    return base + QString::number(highest + 1);
}

bool ListRules::descriptionReadOnly(const QString& source, const QString& description)
{
    if (!source.isEmpty() && source != QLatin1String("U"))
        return true;
    return !description.isEmpty();
}

bool ListRules::descriptionReadOnly() const
{
    const Dataset& v = m_dm.tPevoViol;
    const QString description = v.isOpen() && !v.isEmpty() ? v.str(V::DESCRIPTN) : QString();
    return descriptionReadOnly(assessmentValue(m_dm, P::SOURCE), description);
}

void ListRules::saveDescription(const QString& text)
{
    Dataset& v = m_dm.tPevoViol;
    if (text.isEmpty() || !v.isOpen() || v.isEmpty())
        return;
    editViolation();
    v.setValue(V::DESCRIPTN, text);
    v.post();
}

namespace {
QVariantList currentValues(const Dataset& v)
{
    QVariantList values;
    for (const QString& f : v.fieldNames())
        values << v.value(f);
    return values;
}
} // namespace

void ListRules::addViolation()
{
    Dataset& v = m_dm.tPevoViol;
    if (!v.isOpen())
        v.open();
    v.append();
    m_added = v.bookmark();
    m_addedValues = currentValues(v);
}

bool ListRules::dropUntouchedNewViolation()
{
    Dataset& v = m_dm.tPevoViol;
    if (m_added < 0 || !v.isOpen() || v.isEmpty() || v.bookmark() != m_added || currentValues(v) != m_addedValues)
        return false;
    m_added = -1;
    v.remove();
    return true;
}

void ListRules::deleteViolation()
{
    Dataset& v = m_dm.tPevoViol;
    if (v.isOpen() && !v.isEmpty())
        v.remove();
}

void ListRules::saveViolation()
{
    Dataset& v = m_dm.tPevoViol;
    if (v.isOpen())
        v.post();
}

} // namespace pevo
