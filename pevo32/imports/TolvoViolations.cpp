/*
 * Keeps the review's violation list (TolvoViols) in step with the assessment's violations
 * (PevoViol). RefreshTolvoViolations rebuilds the list for CurrentRevKey from the review's usable
 * violations. It then marks the rows that assessment violations cite and adds rows for violations
 * the review no longer cites. TolvoListRules serves the list page: showPage tidies both tables,
 * useChanged takes a row into or out of the assessment once refused has checked it, and
 * dateRangeChanged carries a row's range to its violation. Rows and violations pair on catalogue
 * key, type and both sections.
 */
#include "imports/TolvoViolations.h"

#include "data/DataModule.h"
#include "data/Lookups.h"
#include "errors/PevoError.h"
#include "imports/ReviewImport.h"
#include "rules/CiteKey.h"
#include "rules/ListRules.h"
#include "schema/CaseCodes.h"
#include "schema/CaseFields.h"
#include "schema/ImportFields.h"
#include "schema/ReferenceFields.h"
#include "schema/ReportFields.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QHash>
#include <QSet>

namespace pevo {

namespace P = fields::Pevo;
namespace V = fields::PevoViol;
namespace T = fields::TolvoViols;
namespace R = fields::RepViols2;
namespace X = fields::PevoViolUSLU;
namespace CT = codes::CaseType;

// RESERVED5 value of a list row kept only because an assessment violation uses it.
const char* const kNotInReview = "N";

namespace {

const QString kCountsError = QStringLiteral("# Discovered cannot be 0 or greater than # Checked.\n\r"
                                            "To use this violation you must correct this error in TOLVO.");

// The tables the list's changes write, and those their rules read, attached before each change.
const QStringList kListTables{QStringLiteral("TolvoViols"), QStringLiteral("PevoViol"),
                              QStringLiteral("Pevo"),       QStringLiteral("PevoViolUSLU"),
                              QStringLiteral("Pevoviocat"), QStringLiteral("RepViols2")};

QString dateRangeDefault() { return QString::fromLatin1(kDefaultDateRange); }

// Only texts beginning "After" or "Before" count as known. showPage replaces any other range,
// empty included, with the default.
bool knownDateRange(const QString& text)
{
    return text.startsWith(QLatin1String("After")) || text.startsWith(QLatin1String("Before"));
}

// Empty when the assessment table is closed or has no record, so callers' comparisons fail rather
// than read a missing row.
QString assessmentValue(TfdmPevo& dm, const char* field)
{
    const Dataset& a = dm.tPevo;
    return a.isOpen() && !a.isEmpty() ? a.str(QString::fromLatin1(field)) : QString();
}

// How many citations of each (catalogue key, type) the rebuild has added so far.
using Citations = QHash<std::pair<QString, QString>, int>;

// Appends one unused list row from review row r. A State row takes its state sections, and its
// VKEY2 when that is set, else VKEY. A Fed row takes the federal sections and VKEY.
void addReviewRow(TfdmPevo& dm, const ReviewRows& rows, int r, Citations& added)
{
    const QString key = dm.state().CurrentRevKey;
    Dataset& tv = dm.tTolvoViol;
    const QString type = fedStateText(rows.text(r, QStringLiteral("FEDSTATE")));
    const bool state = type == QLatin1String("State");
    const QString vkey = trimmedCatalogueKey(rows.text(r, QStringLiteral("VKEY")));
    const QString stateKey = trimmedCatalogueKey(rows.text(r, QStringLiteral("VKEY2")));
    const QString catalogueKey = state && !stateKey.isEmpty() ? stateKey : vkey;
    // Counts per key and type: the first citation of a key keeps the key, the second under the
    // same type becomes repeatedCiteName(key, 2), and so on. The same key under Fed and under
    // State counts separately.
    const int occurrence = ++added[{catalogueKey, type}];

    tv.append();
    tv.setValue(T::USE, QStringLiteral("0"));
    tv.setValue(T::REVKEY, key);
    tv.setValue(T::SOURCE, rows.value(r, QStringLiteral("SOURCE")));
    tv.setValue(T::SECTION1_F, rows.value(r, state ? QStringLiteral("SECTION1_S") : QStringLiteral("SECTION1_F")));
    tv.setValue(T::SECTION2_F, rows.value(r, state ? QStringLiteral("SECTION2_S") : QStringLiteral("SECTION2_F")));
    // Repeated citations of one catalogue key under one type get distinct keys.
    tv.setValue(T::VKEY, occurrence > 1 ? repeatedCiteName(catalogueKey, occurrence) : catalogueKey);
    tv.setValue(T::FEDSTATE, type);
    tv.setValue(T::EXAMPLE, rows.value(r, QStringLiteral("EXAMPLE")));
    tv.setValue(T::VIOLDSCV, rows.value(r, QStringLiteral("VIOLDSCV")));
    // NDSCV starts equal to the discovered count.
    tv.setValue(T::NDSCV, rows.value(r, QStringLiteral("VIOLDSCV")));
    tv.setValue(T::VIOLCHKD, rows.value(r, QStringLiteral("VIOLCHKD")));
    tv.setValue(T::DRVHINVIOL, rows.value(r, QStringLiteral("DRVHINVIOL")));
    tv.setValue(T::DRVHCHKD, rows.value(r, QStringLiteral("DRVHCHKD")));
    tv.setValue(T::DESCRIPTN, rows.value(r, QStringLiteral("DESCRIPTN")));
    // The date range of a violation of this key without a Fed/State type, if there is one.
    QSqlQuery q = dm.store().exec(QStringLiteral("select DateRange from PevoViol where REVKEY = ? and VKEY = ? and "
                                                 "coalesce(RESERVED3, '') = ''"),
                                  {key, vkey});
    tv.setValue(T::RESERVED4, q.next() ? q.value(0).toString() : dateRangeDefault());
    tv.post();
}

// A violation and a list row are the same citation when catalogue key, type and both sections
// agree; the counts and the description may have changed in the review since.
bool sameCitation(const Dataset& v, const Dataset& tv)
{
    // A violation's RESERVED3 holds its type and is compared with the row's FEDSTATE.
    return catalogueKeyOf(v.str(V::VKEY)) == catalogueKeyOf(tv.str(T::VKEY))
        && v.str(V::RESERVED3) == tv.str(T::FEDSTATE) && v.str(V::SECTION1_F) == tv.str(T::SECTION1_F)
        && v.str(V::SECTION2_F) == tv.str(T::SECTION2_F);
}

// The first of the review's rows that is the violation's citation and no other violation took.
int citingRow(Dataset& v, Dataset& tv, int reviewRows, const QSet<int>& taken)
{
    // The scan moves the list's cursor and leaves it on a matched row, which markUsedRows then
    // edits. Rows in taken are skipped, so two alike violations pair with two distinct rows.
    for (int row = 0; row < reviewRows; ++row) {
        if (taken.contains(row))
            continue;
        tv.moveTo(row);
        if (sameCitation(v, tv))
            return row;
    }
    return -1;
}

// Marks the rows the assessment's violations use and brings those violations up to date. A used
// violation the review no longer cites is kept as it is, on a row of its own marked as no longer
// in the review.
void markUsedRows(TfdmPevo& dm)
{
    const QString key = dm.state().CurrentRevKey;
    Dataset& v = dm.tPevoViol;
    Dataset& tv = dm.tTolvoViol;
    // Counted before any row is appended, so rows added for uncited violations are never searched.
    const int reviewRows = tv.recordCount();
    QSet<int> taken;
    QList<int> uncited;
    for (int i = 0; i < v.recordCount(); ++i) {
        v.moveTo(i);
        const int row = citingRow(v, tv, reviewRows, taken);
        if (row < 0) {
            uncited << i;
            continue;
        }
        taken.insert(row);
        tv.edit();
        tv.setValue(T::USE, QStringLiteral("1"));
        tv.post();
        // A violation that already agrees on key, counts and description is left alone. Otherwise
        // it takes the row's values, and the row's date range is reset to the default.
        if (v.str(V::VKEY) == tv.str(T::VKEY) && v.integer(V::VIOLDSCV) == tv.integer(T::VIOLDSCV)
            && v.integer(V::VIOLCHKD) == tv.integer(T::VIOLCHKD) && v.str(V::DESCRIPTN) == tv.str(T::DESCRIPTN))
            continue;
        v.edit();
        v.setValue(V::VKEY, tv.value(T::VKEY));
        v.setValue(V::VIOLDSCV, tv.value(T::VIOLDSCV));
        v.setValue(V::NDSCV, tv.value(T::VIOLDSCV));
        v.setValue(V::VIOLCHKD, tv.value(T::VIOLCHKD));
        v.setValue(V::DESCRIPTN, tv.value(T::DESCRIPTN));
        tv.edit();
        tv.setValue(T::RESERVED4, dateRangeDefault());
        tv.post();
        v.post();
    }
    // Uncited violations get their rows only after every pairing is done.
    for (int i : std::as_const(uncited)) {
        v.moveTo(i);
        tv.append();
        tv.setValue(T::REVKEY, key);
        // Copies fields by name, using the list's field names on the violation, so both tables
        // need these names.
        for (const char* f : {T::VKEY, T::SECTION1_F, T::SECTION2_F, T::EXAMPLE, T::VIOLDSCV, T::VIOLCHKD,
                              T::DRVHINVIOL, T::DRVHCHKD, T::DESCRIPTN})
            tv.setValue(QString::fromLatin1(f), v.value(QString::fromLatin1(f)));
        tv.setValue(T::NDSCV, v.value(V::VIOLDSCV));
        tv.setValue(T::RESERVED4, v.value(V::DateRange));
        tv.setValue(T::FEDSTATE, v.value(V::RESERVED3));
        tv.setValue(T::RESERVED5, QString::fromLatin1(kNotInReview));
        // Only a violation with a type is marked used on its row. An untyped one gets a row
        // without a USE mark.
        if (!v.str(V::RESERVED3).isEmpty()) {
            tv.setValue(T::USE, QStringLiteral("1"));
            if (tv.str(T::RESERVED4).isEmpty())
                tv.setValue(T::RESERVED4, dateRangeDefault());
        }
        tv.post();
    }
}

// Makes the assessment's violation taken from the list's current row current: the one of the
// row's own key, type and sections, so that two citations alike in part never share one.
bool locateViolationOfRow(TfdmPevo& dm)
{
    const Dataset& tv = dm.tTolvoViol;
    Dataset& v = dm.tPevoViol;
    if (!v.isOpen())
        v.open();
    // Matches on all five fields, not on the key alone.
    return v.locate({V::REVKEY, V::VKEY, V::RESERVED3, V::SECTION1_F, V::SECTION2_F},
                    {dm.state().CurrentRevKey, tv.value(T::VKEY), tv.value(T::FEDSTATE), tv.value(T::SECTION1_F),
                     tv.value(T::SECTION2_F)});
}

} // namespace

void RefreshTolvoViolations(TfdmPevo& dm, ReviewImport& review)
{
    // Read before the transaction. A failed read has already warned the user and leaves rows
    // empty, so the list then holds only rows for violations the review no longer cites.
    const ReviewRows rows = review.OpenReviewViolations();
    const QString key = dm.state().CurrentRevKey;
    Dataset& tv = dm.tTolvoViol;
    Dataset& v = dm.tPevoViol;
    try {
        TableStore::Transaction tx(dm.store(), kListTables);
        tv.close();
        // The filter is set before the delete and the open comes after it, so the opened list
        // starts empty and holds only this review's rows.
        tv.setFilter({{T::REVKEY, key}});
        dm.store().exec(QStringLiteral("DELETE FROM TolvoViols WHERE REVKEY = ?"), {key});
        tv.open();
        // One map for the whole rebuild, so repeat numbering runs across all of the review's rows.
        Citations added;
        for (int r = 0; r < rows.size(); ++r)
            addReviewRow(dm, rows, r, added);
        if (!v.isOpen())
            v.open();
        // Runs after every review row exists, since pairing searches all of them.
        markUsedRows(dm);
        tx.commit();
    } catch (const PevoError&) {
        // The failure is alerted and passed on, and commit() is not reached.
        dm.ui().QuikMsg(QStringLiteral("Unable to create TOLVO records."), 1.5);
        throw;
    }
}

// Installs the fill that takeIntoAssessment's append relies on.
TolvoListRules::TolvoListRules(TfdmPevo& dm) : m_dm(dm) { installNewViolationFill(dm); }

void TolvoListRules::showPage()
{
    const QString key = m_dm.state().CurrentRevKey;
    Dataset& v = m_dm.tPevoViol;
    v.close();
    v.setFilter({{V::REVKEY, key}});
    v.open();
    // row advances only when the record stays, since remove() brings the next record to the same
    // position.
    for (int row = 0; row < v.recordCount();) {
        v.moveTo(row);
        // Violations with a blank first section are deleted from the assessment.
        if (v.str(V::SECTION1_F).trimmed().isEmpty()) {
            v.remove();
            continue;
        }
        if (!knownDateRange(v.str(V::DateRange))) {
            v.edit();
            v.setValue(V::DateRange, dateRangeDefault());
            v.post();
        }
        ++row;
    }
    Dataset& tv = m_dm.tTolvoViol;
    tv.close();
    tv.setFilter({{T::REVKEY, key}});
    tv.open();
    for (int row = 0; row < tv.recordCount(); ++row) {
        tv.moveTo(row);
        if (!knownDateRange(tv.str(T::RESERVED4))) {
            tv.edit();
            tv.setValue(T::RESERVED4, dateRangeDefault());
            tv.post();
        }
    }
    // Both tables end on their first record.
    v.first();
    tv.first();
}

bool TolvoListRules::refused(const QString& type)
{
    const Dataset& tv = m_dm.tTolvoViol;
    UserInteraction& ui = m_dm.ui();
    const auto warn = [&](const char* text) {
        ui.ShowMessageKind(QString::fromLatin1(text), MessageKind::Warning);
        return true;
    };
    bool no = false;
    // Bad counts, such as 3 discovered of 2 checked or 0 checked, show an error but let later
    // checks run. A type other than Fed or State refuses at once, and a malformed section throws.
    const int found = tv.integer(T::VIOLDSCV), checked = tv.integer(T::VIOLCHKD);
    if (found > checked || checked == 0) {
        ui.ShowMessageKind(kCountsError, MessageKind::Error);
        no = true;
    }
    const QString fedState = tv.str(T::FEDSTATE);
    if (fedState != QLatin1String("Fed") && fedState != QLatin1String("State"))
        return warn("\"Type\" must be \"Fed\" or \"State\"");
    requirePartNumber(tv.str(T::SECTION1_F));
    const QString caseType = assessmentValue(m_dm, P::CASETYPE);
    const CaseFlags& flags = m_dm.state().flags;
    // Tests whether the type's first letter is among letters, so "G1" matches "HGE". An empty type
    // matches nothing.
    const auto is = [&](const char* letters) {
        return !type.isEmpty() && QString::fromLatin1(letters).contains(type[0]);
    };
    if (type.isEmpty() || type == QLatin1String("CR") || type == QLatin1String("CRF"))
        no = warn("Not a valid selection.");
    if (caseType == QLatin1String(CT::Brevan) && is("HGE"))
        no = warn("Not a valid Safety selection.");
    // The !no guard keeps this check and the household goods check from adding a second message
    // after an earlier refusal. The other checks can stack messages.
    if (caseType == QLatin1String(CT::HM) && !is("H") && !no)
        no = warn("Not a valid HM selection.");
    if (caseType == QLatin1String(CT::HMBrevan) && is("GE"))
        no = warn("Not a valid HM or Safety selection.");
    if (flags.HHGSafetyCase && is("HE"))
        no = warn("Not a valid Household Goods or Safety selection.");
    if (flags.IndividualCase && is("G"))
        no = warn("Not a valid Employee selection");
    if (flags.HHGCase && !is("G") && !no)
        no = warn("Not a valid Household Goods selection.");
    return no;
}

bool TolvoListRules::useChanged(bool ticked)
{
    Dataset& tv = m_dm.tTolvoViol;
    // With no row there is nothing to change, and the result then means not used.
    if (!tv.isOpen() || tv.isEmpty())
        return false;
    // One transaction covers the row and the assessment together. A refusal or a throw returns
    // before commit().
    TableStore::Transaction tx(m_dm.store(), kListTables);
    if (ticked) {
        // The row is only changed once every check has passed: a refusal, or a check that
        // fails outright, leaves it unused in the table and on the screen.
        const QString type = m_dm.ViolationTypeForKey(catalogueKeyOf(tv.str(T::VKEY)));
        if (refused(type))
            return false;
        tv.edit();
        tv.setValue(T::USE, QStringLiteral("1"));
        if (tv.str(T::RESERVED4).isEmpty())
            tv.setValue(T::RESERVED4, dateRangeDefault());
        tv.post();
        // Called after the row is posted, so the new-record fill behind its append sees this row's
        // values.
        takeIntoAssessment(type);
    } else {
        // The violation and its report row are removed first, then the row is marked unused.
        removeFromAssessment();
        tv.edit();
        tv.setValue(T::USE, QStringLiteral("0"));
        tv.post();
    }
    tx.commit();
    // Returns the new use state: true only when a tick was taken.
    return ticked;
}

void TolvoListRules::takeIntoAssessment(const QString& type)
{
    Dataset& tv = m_dm.tTolvoViol;
    Dataset& v = m_dm.tPevoViol;
    if (!v.isOpen())
        v.open();
    // An existing violation of the row's own key, type and sections is reused, and its type and
    // critical flag are then left as they are.
    if (!locateViolationOfRow(m_dm)) {
        // The new-record event fills the violation from this row and saves it.
        v.append();
        // A record still inserting means the fill did not save it, so it is cancelled and the tick
        // fails.
        if (v.state() == Dataset::State::Insert) {
            v.cancel();
            throw PevoError(
                QStringLiteral("The violation %1 could not be taken into the assessment.").arg(tv.str(T::SECTION1_F)));
        }
        v.edit();
        v.setValue(V::VIOLTYPE, type);
        Dataset& x = m_dm.qPevoViolUSLU;
        // CRITICAL is copied only when the lookup query is open and holds the catalogue key.
        if (x.isOpen() && x.locate(X::VKEY, catalogueKeyOf(tv.str(T::VKEY))))
            v.setValue(V::CRITICAL, x.value(X::CRITICAL));
        v.post();
    }
    // Applies to new and existing violations alike: FINES is set to -1 and Statutory is recomputed
    // from the violation's type.
    v.edit();
    v.setValue(V::FINES, -1);
    v.setValue(V::Statutory, Lookups(m_dm).isStatutory(v.str(V::VIOLTYPE)));
    v.post();
}

void TolvoListRules::removeFromAssessment()
{
    const Dataset& tv = m_dm.tTolvoViol;
    // The report row is matched on review, key and both sections, without the type.
    const QVariantList values{m_dm.state().CurrentRevKey, tv.value(T::VKEY), tv.value(T::SECTION1_F),
                              tv.value(T::SECTION2_F)};
    if (locateViolationOfRow(m_dm))
        m_dm.tPevoViol.remove();
    Dataset& rep = m_dm.tRepViols;
    if (!rep.isOpen())
        rep.open();
    // Only the first matching report row is removed.
    if (rep.locate({R::REVKEY, R::VKEY, R::SECTION1_F, R::SECTION2_F}, values))
        rep.remove();
}

void TolvoListRules::dateRangeChanged(const QString& text)
{
    Dataset& tv = m_dm.tTolvoViol;
    if (!tv.isOpen() || tv.isEmpty())
        return;
    TableStore::Transaction tx(m_dm.store(), kListTables);
    // Edits only when the row is not already being edited, so a pending edit is kept and posted
    // together with the new range.
    if (tv.state() != Dataset::State::Edit)
        tv.edit();
    tv.setValue(T::RESERVED4, text);
    tv.post();
    Dataset& v = m_dm.tPevoViol;
    // Only a used row carries its range to the assessment, and only to the violation of its own
    // key, type and sections.
    if (tv.str(T::USE) == QLatin1String("1") && v.isOpen() && locateViolationOfRow(m_dm)) {
        v.edit();
        v.setValue(V::DateRange, text);
        v.post();
    }
    tx.commit();
}

bool TolvoListRules::descriptionReadOnly() const
{
    const Dataset& v = m_dm.tPevoViol;
    // With no current violation the description is empty, and the rule also weighs the
    // assessment's SOURCE.
    const QString description = v.isOpen() && !v.isEmpty() ? v.str(V::DESCRIPTN) : QString();
    return ListRules::descriptionReadOnly(assessmentValue(m_dm, P::SOURCE), description);
}

} // namespace pevo
