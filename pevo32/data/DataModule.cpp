/*
 * Sets up every dataset of the main program and the rules that run when violation records change.
 * The constructor binds each dataset to a table or SQL text, links the violation, overflow and
 * Tolvo datasets to tPevo by REVKEY, and installs the record callbacks. OpenTables rewrites unset
 * reduction choices and then opens the startup datasets. CloseTables posts pending edits, closes
 * the datasets and detaches the table files through a guard that runs even on failure. The
 * violation rules fill missing keys and types, keep the counts within range and derive Total. The
 * pages supply their own steps through hooks, which count as absent until set.
 */
#include "data/DataModule.h"
#include "data/StoredLimits.h"

#include "errors/PevoError.h"
#include "schema/CaseCodes.h"
#include "schema/CaseFields.h"
#include "schema/ImportFields.h"
#include "schema/ReferenceFields.h"
#include "schema/ReportFields.h"
#include "schema/SchemaRegistry.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"
#include "util/Finally.h"

#include <cmath>

namespace pevo {

namespace V = fields::PevoViol;
namespace P = fields::Pevo;
namespace O = fields::OverFlows;
namespace X = fields::PevoViolUSLU;
namespace T = fields::TolvoViols;
namespace C = fields::Criterion;
namespace CT = codes::CaseType;

const char* const kCatalogueQuery = "Select * from PevoViolUS "
                                    "where substr(VCAT, 1, 1) = 'H' or substr(VCAT, 1, 1) = 'N' or "
                                    "substr(VCAT, 1, 1) = 'R' or substr(VCAT, 1, 1) = 'O' "
                                    "order by VKEY"; // the catalogue's own order, which the part-number walk relies on
const char* const kCrossReferenceQuery = "Select * from PevoViolUSLU where HHGCAT <> ''";

namespace {

// Shared by the PevoViol and TolvoViols pre-post rules; the Tolvo rule adds a second line to it.
const QString kCountsMessage = QStringLiteral("# Discovered cannot be 0 or greater than # Checked.");

void table(Dataset& ds, const char* name) { ds.setTableName(QString::fromLatin1(name)); }
void query(Dataset& ds, const char* sql) { ds.setSql(QString::fromLatin1(sql)); }

} // namespace

// Stringizing gives each dataset its own member name, so tPevo is built as tPevo(store, "tPevo").
#define PEVO_DS(n) n(store, QStringLiteral(#n))

TfdmPevo::TfdmPevo(TableStore& store, ProgramState& state, UserInteraction& ui)
    : PEVO_DS(tPevo), PEVO_DS(tPevoViol), PEVO_DS(tOverFlow), PEVO_DS(tPevoViolFind), PEVO_DS(tTolvoViol),
      PEVO_DS(qPevoViolUS), PEVO_DS(qPevoViolUSLU), PEVO_DS(tPevoViolUSLU), PEVO_DS(tPevoViolCat),
      PEVO_DS(trPevoVioCat), PEVO_DS(qPevoCrit), PEVO_DS(qPevoCritA), PEVO_DS(qPevoCritB), PEVO_DS(qPevoCritG),
      PEVO_DS(qPevoCritH), PEVO_DS(qHHGHarm), PEVO_DS(qHHGCompensation), PEVO_DS(tHHGCrit), PEVO_DS(qPevoCritSA),
      PEVO_DS(qPevoCritSH), PEVO_DS(qPevoCritEG), PEVO_DS(qPevoCritNone), PEVO_DS(tPevoFines), PEVO_DS(tHistoryLU),
      PEVO_DS(tCulpabilityLU), PEVO_DS(tOtherMattersLU), PEVO_DS(tExtentLU), PEVO_DS(tSinType), PEVO_DS(tPevoCritG),
      PEVO_DS(tRCrit), PEVO_DS(tCritCirc), PEVO_DS(tCritCircHHG), PEVO_DS(tPevoNormalize), PEVO_DS(tPevoWeights),
      PEVO_DS(tPredatorScore), PEVO_DS(tPevoGrossRevCap), PEVO_DS(qAllPevoViols), PEVO_DS(qfatality),
      PEVO_DS(qryCriteria), PEVO_DS(qPevo), PEVO_DS(tRepMain), PEVO_DS(tRepViols), PEVO_DS(qReport), PEVO_DS(tPevoCfg),
      m_store(store), m_state(state), m_ui(ui)
{
    table(tPevo, "Pevo");
    table(tPevoViol, "PevoViol");
    // Violation rows follow the current tPevo row, matched on REVKEY.
    tPevoViol.setMasterLink(&tPevo, {P::REVKEY}, {V::REVKEY});
    // Not stored; tPevoViolCalcFields fills it for each record.
    tPevoViol.addCalculatedField(QStringLiteral("Total"), FieldType::Money);
    table(tOverFlow, "OverFlows");
    tOverFlow.setMasterLink(&tPevo, {P::REVKEY}, {O::Revkey});
    // A second dataset over PevoViol, with the same REVKEY link to tPevo as tPevoViol.
    table(tPevoViolFind, "PevoViol");
    tPevoViolFind.setMasterLink(&tPevo, {P::REVKEY}, {V::REVKEY});
    table(tTolvoViol, "TolvoViols");
    tTolvoViol.setMasterLink(&tPevo, {P::REVKEY}, {T::REVKEY});

    query(qPevoViolUS, kCatalogueQuery);
    query(qPevoViolUSLU, kCrossReferenceQuery);
    table(tPevoViolUSLU, "PevoViolUSLU");
    table(tPevoViolCat, "Pevoviocat");
    table(trPevoVioCat, "Pevoviocat");

    query(qPevoCrit, "Select * from PevoCrit");
    query(qPevoCritA, "Select * from CircumstancesLU");
    query(qPevoCritB, "Select * from CircumstancesHHGLU");
    query(qPevoCritG, "select * from GravityLU");
    query(qPevoCritH, "Select * from PevoCrit where CaseType = 'S' and Category = 'H'");
    query(qHHGHarm, "select * from HHGCrit");
    query(qHHGCompensation, "select * from HHGCrit where Criterion = 'P'");
    table(tHHGCrit, "HHGCrit");
    query(qPevoCritSA, "Select * from PevoCrit where CaseType = 'S' and Category = 'A' order by Score");
    query(qPevoCritSH, "Select * from PevoCrit where CaseType = 'S' and Category = 'H' order by Score");
    query(qPevoCritEG, "Select * from PevoCrit where CaseType = 'E' and Category = 'G' order by Score");
    query(qPevoCritNone, "select * from PevoCrit where CaseType is null");

    table(tPevoFines, "PevoFines");
    table(tHistoryLU, "HistoryLU");
    table(tCulpabilityLU, "CulpabilityLU");
    table(tOtherMattersLU, "OtherMattersLU");
    table(tExtentLU, "ExtentLU");
    table(tSinType, "SINType");
    table(tPevoCritG, "GravityLU");
    table(tRCrit, "PevoCrit");
    table(tCritCirc, "CircumstancesLU");
    table(tCritCircHHG, "CircumstancesHHGLU");
    table(tPevoNormalize, "PevoNormalize");
    table(tPevoWeights, "PevoWeights");
    table(tPredatorScore, "PredatorScore");
    table(tPevoGrossRevCap, "PevoGrossRevCap");

    // Gives one row whose Fatal_score is null when no GravityLU row lacks a critical mark;
    // Lookups::fatalGravityScore turns that into 0.
    query(qfatality, "select max(Score) as Fatal_score from GravityLU where critical is null");
    query(qPevo, "Select REVKEY, NAME, FED_NUM, REVDATE, PROSCNUMB from Pevo order by NAME");

    table(tRepMain, "RepMain2");
    tRepMain.setTruncateText(true);
    table(tRepViols, "RepViols2");
    tRepViols.setTruncateText(true);
    // Report violation rows follow the current RepMain2 row, matched from Revkey to REVKEY.
    tRepViols.setMasterLink(&tRepMain, {fields::RepMain2::Revkey}, {fields::RepViols2::REVKEY});
    // In the order the violations were cited, which the report keeps for a section cited twice.
    query(qReport,
          "Select Distinct * from PevoViol, Pevo left outer join OverFlows on Pevo.REVKEY = OverFlows.Revkey "
          "where Pevo.REVKEY = :sgrevkey and PevoViol.REVKEY = Pevo.REVKEY order by PevoViol.Record");

    table(tPevoCfg, "PEVOCFG");

    // Installed last, so no rule can run before every dataset it touches is configured.
    tPevoViol.beforePost = [this](Dataset& ds) { tPevoViolBeforePost(ds); };
    tPevoViol.onNewRecord = [this](Dataset& ds) { tPevoViolNewRecord(ds); };
    tPevoViol.afterDelete = [this](Dataset& ds) { tPevoViolAfterDelete(ds); };
    tPevoViol.onCalcFields = [this](Dataset& ds) { tPevoViolCalcFields(ds); };
    tTolvoViol.beforePost = [this](Dataset& ds) { tTolvoViolBeforePost(ds); };
}

#undef PEVO_DS

TfdmPevo::~TfdmPevo() = default;

void TfdmPevo::fdmPevoCreate()
{
    // Closing first lets a repeated call start again from closed datasets.
    CloseTables();
    OpenTables();
}

QList<Dataset*> TfdmPevo::startupDatasets()
{
    // qPevoViolUSLU, qPevoCritH, tSinType, tExtentLU and tPevoCfg are opened here but are not in
    // CloseTables' close lists.
    return {&qPevoViolUS,      &qPevoViolUSLU, &tPevoViolCat,   &qPevoCrit,        &qHHGHarm,
            &qHHGCompensation, &qPevoCritA,    &qPevoCritB,     &qPevoCritG,       &qPevoCritH,
            &tPevoFines,       &tHistoryLU,    &tCulpabilityLU, &tOtherMattersLU,  &tSinType,
            &tExtentLU,        &qPevoCritSA,   &qPevoCritSH,    &qPevoCritEG,      &qPevoCritNone,
            &tPevoNormalize,   &tPevoWeights,  &tPredatorScore, &tPevoGrossRevCap, &tPevoCfg};
}

void TfdmPevo::OpenTables()
{
    // Records saved before the reduction choice existed read "0" from now on.
    tPevo.close();
    // tPevo is closed first, so its next open reads the rewritten RESERVED4 values.
    m_store.exec(QStringLiteral("UPDATE Pevo SET RESERVED4 = ? WHERE ") + schema::kUnsetReductionChoice,
                 {QStringLiteral("0")});
    // tPevo, tPevoViol and tOverFlow are not in this list; they stay closed until a page opens
    // them.
    for (Dataset* ds : startupDatasets())
        ds->open();
}

void TfdmPevo::CloseTables()
{
    // Every table file is let go, also when a step fails: the repair needs them released most then.
    Finally release{[this] {
        // Detaching happens only when no transaction is open.
        if (!m_store.inTransaction())
            m_store.detachAll();
    }};
    try {
        // Runs first, so pending case edits are posted before any other dataset closes.
        ReleaseCaseTables();
        for (Dataset* ds : {&qPevoViolUS, &qPevoCrit, &qPevoCritA, &qPevoCritB, &qPevoCritG, &qHHGHarm,
                            &qHHGCompensation, &qPevoCritSA, &qPevoCritSH, &qPevoCritEG, &qPevoCritNone})
            ds->close();
        tOverFlow.close();
        tRepViols.close();
        tRepMain.close();
        // A pending Tolvo edit is posted before the close below, which would drop it.
        if (tTolvoViol.isOpen() && tTolvoViol.modified())
            tTolvoViol.post();
        for (Dataset* ds : {&tTolvoViol, &tPevoFines, &tPevoViolCat, &tHistoryLU, &tCulpabilityLU, &tOtherMattersLU,
                            &tPevoNormalize, &tPevoWeights, &tPredatorScore, &tPevoGrossRevCap})
            ds->close();
    } catch (const PevoError&) {
        // After the message the error is thrown again, so the caller still sees the failure; the
        // release guard runs either way.
        m_ui.QuikMsg(QStringLiteral("Unable to access database tables."), 1.5);
        throw;
    }
}

void TfdmPevo::ReleaseCaseTables()
{
    // Only an open table can hold an edit; a closed one is not opened just to be closed again,
    // which would read the whole stored history.
    if (m_state.pages.subject && !m_state.pages.subjectName.isEmpty())
        for (Dataset* ds : {&tPevo, &tOverFlow, &tPevoViol})
            if (ds->isOpen() && (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert)
                && ds->modified())
                ds->post();
    // Closing drops whatever was not saved above.
    for (Dataset* ds : {&tPevoViol, &tPevo, &tOverFlow}) {
        ds->close();
        // Clearing after the close means the next open is not limited by an earlier filter, such
        // as the empty REVKEY filter ClearViolationSelection sets.
        ds->clearFilter();
    }
}

void TfdmPevo::ClearViolationSelection()
{
    if (!tPevo.isOpen())
        tPevo.open();
    if (!tOverFlow.isOpen())
        tOverFlow.open();
    tPevoViol.close();
    // Reopened with the filter REVKEY = "", so the list holds only rows with an empty REVKEY.
    tPevoViol.setFilter({{V::REVKEY, QString()}});
    tPevoViol.open();
}

QString TfdmPevo::BuildCriteriaPoints(const QString& tableName, const QString& criterion)
{
    // The name must be known to the schema registry; the SQL uses the registry's table name rather
    // than the caller's text.
    const TableDef* def = schema::findTable(tableName);
    if (!def)
        throw PevoError(QStringLiteral("Unknown criteria table %1.").arg(tableName));
    qryCriteria.close();
    QString sql = QStringLiteral("Select Score, Text from %1").arg(def->tableName());
    QVariantList params;
    if (!criterion.isEmpty()) {
        // The criterion is bound as a parameter; with an empty criterion every row of the table is
        // read.
        sql += QStringLiteral("\nwhere Criterion = ?");
        params << criterion;
    }
    qryCriteria.setSql(sql, params);
    qryCriteria.open();
    QString result;
    const QString lineBreak = QStringLiteral("\n\r");
    // Each row is preceded by the break, so a row with Score 3 and Text "Medium" adds "\n\r3
    // Medium"; with no rows the result is empty.
    for (qryCriteria.first(); !qryCriteria.eof(); qryCriteria.next()) {
        const QString score = qryCriteria.str(C::Score);
        const QString text = qryCriteria.str(C::Text);
        result += lineBreak;
        // Only the texts "Low" and "High" are swapped for their longer explanations.
        if (text == QLatin1String("Low"))
            result += score
                + QStringLiteral(" Low (# violations discovered / # records checked < 10% OR if Single "
                                 "Incident or Individual case and 1 of 1)");
        else if (text == QLatin1String("High"))
            result += score + QStringLiteral(" High (# violations discovered / # records checked >= 10%)");
        else
            result += score + QLatin1Char(' ') + text;
    }
    qryCriteria.close();
    return result;
}

QString TfdmPevo::ViolationTypeForKey(const QString& key)
{
    // Replaces the HHGCAT filter given at construction, so keys with no HHGCAT are also found.
    qPevoViolUSLU.setSql(QStringLiteral("Select * from PevoViolUSLU"));
    qPevoViolUSLU.open();
    // An unknown key gives an empty type, and tPevoViolBeforePost stores that empty type.
    if (!qPevoViolUSLU.locate(X::VKEY, key))
        return {};
    const QString vcat = qPevoViolUSLU.str(X::VCAT);
    const QString hhgcat = qPevoViolUSLU.str(X::HHGCAT);
    const QString empcat = qPevoViolUSLU.str(X::EMPCAT);
    const CaseFlags& f = m_state.flags;
    const OpenPages& p = m_state.pages;
    // Individual cases win first and take EMPCAT, falling back to VCAT when EMPCAT is empty.
    if (f.IndividualCase || (p.subject && p.subjectCaseType == CT::Individual))
        return empcat.isEmpty() ? vcat : empcat;
    if (f.HHGCase || f.HHGSafetyCase) {
        if (p.subject) {
            // With the Subject page open, its selected case type must equal the flag's type, or
            // the key is charged under VCAT.
            const QString flagType = f.HHGCase ? CT::HHG : CT::HHGBrevan;
            if (p.subjectCaseType != flagType)
                return vcat;
        }
        return hhgcat.isEmpty() ? vcat : hhgcat;
    }
    // Outside those cases the order is VCAT, then HHGCAT, then EMPCAT; a key with VCAT "" and
    // HHGCAT "" gives its EMPCAT.
    if (!vcat.isEmpty())
        return vcat;
    return hhgcat.isEmpty() ? empcat : hhgcat;
}

void TfdmPevo::tPevoViolBeforePost(Dataset& ds)
{
    // A blank REVKEY ties the record to the assessment that is open.
    if (ds.str(V::REVKEY).trimmed().isEmpty())
        ds.setValue(V::REVKEY, m_state.CurrentRevKey);
    if (ds.str(V::VIOLTYPE).trimmed().isEmpty()) {
        // The type is derived only while the field is blank; a stored type is never recomputed.
        ds.setValue(V::VIOLTYPE, ViolationTypeForKey(ds.str(V::VKEY)));
        const QString t = ds.str(V::VIOLTYPE);
        if (t == QLatin1String("RKDL") || t == QLatin1String("EFTC"))
            ds.setValue(V::FTCChecked, true);
    }
    if (m_state.pages.list) {
        const int found = ds.integer(V::VIOLDSCV), checked = ds.integer(V::VIOLCHKD);
        // Example: 5 discovered of 3 checked shows the message and sets checked to 5; 0 discovered
        // sets checked to 0, and the floors at the end then raise both counts to 1.
        if (found > checked || checked == 0 || found == 0) {
            m_ui.ShowMessageKind(kCountsMessage, MessageKind::Error);
            ds.setValue(V::VIOLCHKD, ds.value(V::VIOLDSCV));
        }
        // Example: 12000 checked and 12000 discovered both become 9999; the discovered count is
        // capped only when it is larger.
        if (ds.integer(V::VIOLCHKD) > kCountLimit) {
            m_ui.ShowMessageKind(QStringLiteral("# Discovered or Checked cannot be greater than 9999."),
                                 MessageKind::Error);
            ds.setValue(V::VIOLCHKD, kCountLimit);
            ds.setValue(V::VIOLDSCV, std::min(kCountLimit, ds.integer(V::VIOLDSCV)));
        }
        // FINES is set to -1 on each list-page save unless a report is printing.
        if (!m_state.reportPrinting)
            ds.setValue(V::FINES, -1);
        // Documented is capped at the discovered count after that count has been corrected above.
        if (ds.integer(V::DOCUMENTED) > ds.integer(V::VIOLDSCV))
            ds.setValue(V::DOCUMENTED, ds.value(V::VIOLDSCV));
    }
    // These floors apply on every post, whether or not the list page exists.
    if (ds.integer(V::VIOLDSCV) < 1)
        ds.setValue(V::VIOLDSCV, 1);
    if (ds.integer(V::VIOLCHKD) < 1)
        ds.setValue(V::VIOLCHKD, 1);
}

void TfdmPevo::tPevoViolNewRecord(Dataset& ds)
{
    bool ok = true;
    try {
        // No hook counts as success; only a false result or a PevoError shows the message, and
        // other exceptions pass through.
        if (hooks.fillNewViolation)
            ok = hooks.fillNewViolation(ds);
    } catch (const PevoError&) {
        ok = false;
    }
    if (!ok)
        m_ui.ShowMessageKind(QStringLiteral("Unable to create Pevo Violation record."), MessageKind::Error);
}

void TfdmPevo::tPevoViolAfterDelete(Dataset&)
{
    if (hooks.rebuildCatalogueOffer)
        hooks.rebuildCatalogueOffer();
}

void TfdmPevo::tPevoViolCalcFields(Dataset& ds)
{
    // Outside the fine page Total is left unset.
    if (!m_state.pages.fine)
        return;
    // Rounded to four decimals: 3 documented at 333.33333 gives 999.99999, then 9999999.9 is
    // rounded to 10000000 and divided back to 1000.0.
    const double total = double(ds.integer(V::DOCUMENTED)) * ds.number(V::FINES);
    ds.setCalculated(QStringLiteral("Total"), std::nearbyint(total * 10000.0) / 10000.0);
}

void TfdmPevo::tTolvoViolBeforePost(Dataset& ds)
{
    if (!m_state.pages.tolvoList)
        return;
    const int found = ds.integer(T::VIOLDSCV), checked = ds.integer(T::VIOLCHKD);
    // Only rows marked for use are corrected. Unlike the PevoViol rule, a discovered count of 0
    // passes here.
    if ((checked < found || checked == 0) && ds.str(T::USE) == QLatin1String("1")) {
        m_ui.ShowMessageKind(kCountsMessage
                                 + QStringLiteral("\n\rTo use this violation you must correct this error in TOLVO."),
                             MessageKind::Error);
        // Example: 7 discovered of 5 checked sets discovered to 5.
        ds.setValue(T::VIOLDSCV, ds.value(T::VIOLCHKD));
    }
}

} // namespace pevo
