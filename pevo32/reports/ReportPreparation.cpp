/*
 * Rebuilds the open assessment's RepMain2 and RepViols2 report rows from its Pevo record, the
 * program state and the report query. PrepareReportTables reads the assessment record, starts a
 * ReportRun, and builds the subject row and one row per violation. It then finishes the run's
 * reduction texts into the subject text, which needs every violation first. Only after that are
 * the old rows deleted and the new ones written, inside one transaction that also stamps
 * OverFlows. PrepareReportData runs the fine calculation before all of this and rewords a failure
 * of the tables step.
 */
#include "reports/ReportPreparation.h"

#include "calc/FineCalculation.h"
#include "data/DataModule.h"
#include "errors/PevoError.h"
#include "money/Money.h"
#include "reports/CriteriaText.h"
#include "reports/ReportFormats.h"
#include "reports/ReportLookups.h"
#include "reports/ReportViolation.h"
#include "reports/SubjectTexts.h"
#include "schema/ReportFields.h"
#include "tables/TableStore.h"
#include "util/Finally.h"
#include "util/ShownDate.h"

#include <QDir>
#include <cmath>

namespace pevo {

namespace {

namespace M = fields::RepMain2;
namespace V = fields::RepViols2;

// The assessment record must be the open key's: the rows are written under that key.
Dataset& assessmentRecord(TfdmPevo& dm)
{
    const QString& key = dm.state().CurrentRevKey;
    // An empty key means no assessment is open, so the rows would have no key to be written under.
    if (key.isEmpty())
        throw PevoError(QStringLiteral("No assessment is open, so there is nothing to prepare for the report. Open the "
                                       "assessment, then print again."));
    Dataset& pevo = dm.tPevo;
    if (!pevo.isOpen())
        pevo.open();
    // The current record is checked first, so locate runs only when the cursor sits on another
    // assessment.
    if (pevo.str(QStringLiteral("REVKEY")) != key && !pevo.locate(QStringLiteral("REVKEY"), key))
        throw PevoError(
            QStringLiteral("The assessment %1 is not in table Pevo.DB of the data folder %2; another program may "
                           "have deleted it. Close the assessment and open it again.")
                .arg(key, QDir::toNativeSeparators(dm.store().folder())));
    return pevo;
}

ReportRun startRun(TfdmPevo& dm, const Dataset& pevo)
{
    const ProgramState& state = dm.state();
    ReportRun run;
    run.revKey = state.CurrentRevKey;
    run.ReportCaseType = pevo.str(QStringLiteral("CASETYPE"));
    run.individualOrSingleIncident = state.flags.IndividualCase || state.flags.SingleIncident;
    run.subjectFactor = pevo.integer(QStringLiteral("SCAS_S"));
    run.reduceMax = pevo.value(QStringLiteral("ReduceMax")).toLongLong();
    run.finesReduced = state.results.FinesReduced;
    run.programMinimumFine = state.settings.ProgramMinimumFine;
    // Otherwise smallBusinessFactor stays empty, which keeps the small-business step out of the
    // formula lines.
    if (state.flags.SmallBusiness)
        run.smallBusinessFactor = state.settings.SmallBusinessFactor;
    // This is the truncated reducible total less the calculated fine: 12000.7 and 10000 give 2000.
    const long long excess = static_cast<long long>(std::trunc(state.results.ReducibleTotal))
        - pevo.value(QStringLiteral("CALC_FINE")).toLongLong();
    // ReductionAmount is capped at ReduceMax: 2000 against a ReduceMax of 1500 keeps 1500.
    run.ReductionAmount = std::min(run.reduceMax, excess);
    return run;
}

ReportRow subjectRow(TfdmPevo& dm, const Dataset& pevo, const ReportRun& run, ReportLookups& lookups)
{
    const ProgramState& state = dm.state();
    const auto v = [&pevo](const char* field) { return pevo.value(QString::fromLatin1(field)); };
    const bool unknown = pevo.boolean(QStringLiteral("GrUnknown"));
    const QString reviewType = pevo.str(QStringLiteral("REVTYPE"));
    // Only review type "R" passes a single-incident text to reviewTypeText.
    const QString caseType2 = reviewTypeText(reviewType,
                                             reviewType == QLatin1String("R")
                                                 ? SingleIncidentText(lookups, pevo.integer(QStringLiteral("SINType")))
                                                 : QString());
    const double miles = pevo.number(QStringLiteral("MILETOT"));
    // With GrUnknown set, the revenue fields show Unknown, N/A and an empty adjusted amount
    // instead of amounts. CaseType keeps the first 12 characters of CaseType2, and a null mileage
    // prints 0.
    ReportRow r{
        {M::Revkey, run.revKey},
        {M::HorSorBoth, run.ReportCaseType},
        {M::RevDate, reportDate(pevo.dateValue(QStringLiteral("REVDATE")))},
        {M::Name, v("NAME")},
        {M::Casenum, v("PROSCNUMB")},
        {M::G_Revenue, unknown ? QStringLiteral("Unknown") : wholeDollarText(pevo.number(QStringLiteral("REVENUE")))},
        {M::GrossRevCap_S, unknown ? QStringLiteral("N/A") : moneyText(pevo.number(QStringLiteral("CALC_FINE")), 7)},
        {M::ADJ_G_Revenue_S, unknown ? QString() : moneyText(pevo.number(QStringLiteral("ADJGROSS_S")), 7)},
        {M::CaseType2, caseType2},
        {M::CaseType, caseType2.left(12)},
        {M::Prior, countText(v("PRIORCASE"))},
        {M::NrvNum, v("FED_NUM")},
        {M::Mileage, pevo.isNull(QStringLiteral("MILETOT")) ? QStringLiteral("0") : wholeNumberText(miles)},
        {M::CtNum, v("CT_NUM")},
        {M::SCAS_S, QString::number(run.subjectFactor) + QLatin1Char('%')},
        {M::ABCap_S, wholeDollarText(state.settings.AssessedCap)},
        {M::AssPenalty_S, moneyText(pevo.number(QStringLiteral("ASSESSED")), 7)},
        {M::Note, v("NOTE")},
        {M::Changed, true},
        {M::PevoVersion, state.ProgramVersion},
        {M::GrUnknown, v("GrUnknown")},
        {M::ScoreCulpability, v("CULPABILITY")},
        {M::SBREFA, v("SBREFA")},
        {M::Unreduced, v("Unreduced")},
        {M::ReduceMax, v("ReduceMax")},
        {M::SBREFA_Factor, state.flags.SmallBusiness ? state.settings.SmallBusinessFactor : 1.0},
        {M::TextHistory, lookups.criterionText(QStringLiteral("HistoryLU"), pevo.integer(QStringLiteral("HISTORYS")))},
        {M::TextCulpability,
         lookups.criterionText(QStringLiteral("CulpabilityLU"), pevo.integer(QStringLiteral("CULPABILITY")))},
        {M::TextOtherMatters,
         lookups.criterionText(QStringLiteral("OtherMattersLU"), pevo.integer(QStringLiteral("GOODFAITH")))},
        {M::ScoreHistory, v("HISTORYS")},
        {M::ScoreOtherMatters, v("GOODFAITH")},
        {M::CriteriaText, BuildCriteriaText(dm, run.ReportCaseType)},
    };
    return r;
}

// One row per violation in the report query's order, also for a section cited twice.
QList<ReportRow> violationRows(TfdmPevo& dm, ReportRun& run, ReportLookups& lookups)
{
    Dataset& q = dm.qReport;
    // Closing before the parameter is set makes the reopen run the query for this run's key.
    q.close();
    q.setParam(QStringLiteral("sgrevkey"), run.revKey);
    q.open();
    // Whether the loop ends normally or throws, an open query is put back on its first row.
    Finally backToFirst{[&q] {
        if (q.isOpen())
            q.first();
    }};
    QList<ReportRow> rows;
    // The run goes in writable, and PrepareReportTables reads its reduction texts after the last
    // row.
    for (q.first(); !q.eof(); q.next())
        rows << PrepareReportViolation(q, run, lookups);
    return rows;
}

void setValues(Dataset& ds, const ReportRow& row)
{
    for (const auto& [field, value] : row)
        ds.setValue(QString::fromLatin1(field), value);
}

void deleteRowsOf(TableStore& store, const QString& table, const char* keyField, const QString& key)
{
    // Table and field names are quoted into the statement, while the key is bound as a parameter.
    store.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(table), quoted(QString::fromLatin1(keyField))),
               {key}, {table});
}

// The version that last printed the assessment; its OverFlows row is made when it has none.
void stampPrintingVersion(TfdmPevo& dm, const QString& key)
{
    Dataset& o = dm.tOverFlow;
    if (!o.isOpen())
        o.open();
    // An empty table gets a new row keyed to the assessment; otherwise the current row is edited
    // and its Revkey is left as it is.
    if (o.isEmpty()) {
        o.append();
        o.setValue(QStringLiteral("Revkey"), key);
    } else {
        o.edit();
    }
    o.setValue(QStringLiteral("R7A"), dm.state().ProgramVersion);
    o.post();
}

void writeReportRows(TfdmPevo& dm, const QString& key, const ReportRow& subject, const QList<ReportRow>& violations)
{
    Dataset& main = dm.tRepMain;
    Dataset& viols = dm.tRepViols;
    // Both datasets are closed before the deletes, and the main filter is saved so the closing
    // step can restore it on any exit.
    viols.close();
    main.close();
    const Dataset::Filter kept = main.filter();
    Finally closeBoth{[&] {
        viols.close();
        main.close();
        main.setFilter(kept);
    }};
    const QString mainTable = QStringLiteral("RepMain2"), violTable = QStringLiteral("RepViols2");
    // One transaction covers the deletes, the new rows and the OverFlows stamp; commit is reached
    // only after every step before it succeeds.
    TableStore::Transaction change(dm.store(), {mainTable, violTable, QStringLiteral("OverFlows")});
    deleteRowsOf(dm.store(), violTable, V::REVKEY, key);
    deleteRowsOf(dm.store(), mainTable, M::Revkey, key);
    // Filtered to the key, the reopened main table shows only the row about to be appended.
    main.setFilter({{QString::fromLatin1(M::Revkey), key}});
    main.open();
    main.append();
    setValues(main, subject);
    main.post();
    viols.open();
    for (const ReportRow& row : violations) {
        viols.append();
        setValues(viols, row);
        viols.post();
    }
    stampPrintingVersion(dm, key);
    change.commit();
}

} // namespace

void PrepareReportTables(TfdmPevo& dm)
{
    Dataset& pevo = assessmentRecord(dm);
    ReportLookups lookups(dm);
    ReportRun run = startRun(dm, pevo);
    ReportRow subject = subjectRow(dm, pevo, run, lookups);
    const QList<ReportRow> violations = violationRows(dm, run, lookups);

    // The reducible text exists only if some reducible violation started it. With fines reduced it
    // gets the reduce maximum; otherwise both texts give way to "Not reducible".
    if (!run.ReducibleText.isEmpty() && run.finesReduced) {
        run.ReducibleText += moneyText(double(run.reduceMax), 10) + kReportLineBreak;
    } else {
        run.ReducibleText = QStringLiteral("Not reducible");
        run.ReductionText.clear();
    }
    // Review type "E" uses the individual minimum calculated fine.
    const QString capLine = grossRevenueCapLine(
        pevo.boolean(QStringLiteral("GrUnknown")), pevo.number(QStringLiteral("ADJGROSS_S")),
        pevo.str(QStringLiteral("REVTYPE")) == QLatin1String("E") ? dm.state().settings.MinimumCalcFineIndividual
                                                                  : dm.state().settings.MinimumCalcFine);
    // The subject text is added last because the reduction texts exist only after every violation
    // row is built.
    subject.append(
        {M::SubjectText,
         subjectText(capLine, run.ReducibleText, run.ReductionText, double(dm.state().results.ProposedTotal))});

    // Old rows are deleted only here, so a failure while building leaves the last report's rows in
    // place.
    writeReportRows(dm, run.revKey, subject, violations);
}

void PrepareReportData(TfdmPevo& dm)
{
    // The calculation runs first and its own errors leave unwrapped; only a PevoError from the
    // tables step is reworded.
    CalculateAssessmentFines(dm);
    try {
        PrepareReportTables(dm);
    } catch (const PevoError& e) {
        // The calculation is saved by now: the message must not let the user think nothing was.
        throw PevoError(QStringLiteral("The fines of assessment %1 were calculated and saved, but its report tables "
                                       "were not rebuilt and keep the rows of its last report. %2")
                            .arg(dm.state().CurrentRevKey, e.message()));
    }
}

} // namespace pevo
