#include "CalcFixture.h"

#include "calc/CaseFlagsFromRecord.h"
#include "calc/FineCalculation.h"
#include "calc/Precision.h"
#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/Dataset.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cmath>

using namespace pevo;
using namespace pevo::test;

Q_DECLARE_METATYPE(pevo::test::Subject)
Q_DECLARE_METATYPE(QList<pevo::test::Violation>)

namespace {

const QString kKey = QStringLiteral("CASE-1");
const QString kUser = QStringLiteral("(Reduced to zero by user)");
const QString kPevo = QStringLiteral("(Reduced to zero by Pevo)");

// An office's edits of the criterion tables, for the arithmetic the shipped scores cannot reach
// (points of 13, 37, 39 or above 100, subject factors down to -150).
const QList<CriterionScore> kEditedCriteria{
    {"CircumstancesLU", 8},   {"CircumstancesLU", 32},  {"CircumstancesLU", 34},  {"CircumstancesLU", 95},
    {"CircumstancesLU", 145}, {"CircumstancesLU", 165}, {"CircumstancesLU", 195}, {"CircumstancesLU", 200},
    {"HHGCrit", 9, "P"},      {"HistoryLU", -30},       {"HistoryLU", -50},       {"HistoryLU", -55},
    {"HistoryLU", -80},       {"HistoryLU", -100},      {"HistoryLU", -150},
};

using V = Violation;
using Vs = QList<Violation>;
using E = QVariantMap;

// Two safety violations of 4 counts at 3,379 (1,000..16,864 at 15 points) against the least
// cap of 10,000: reducible total 27,032, capacity (3,379 - 500) x 8 = 23,032, excess 17,032.
Vs reductionPair()
{
    return {V{.type = "NDRV", .gravity = 10, .documented = 4}, V{.type = "NVEH", .gravity = 10, .documented = 4}};
}

void addRow(const char* name, const Subject& s, const Vs& v, const E& expected, const QStringList& tweaks = {})
{
    QTest::newRow(name) << s << v << tweaks << expected;
}

} // namespace

class TstFineCalculation : public QObject {
    Q_OBJECT
private slots:
    void precisionHelpers_data();
    void precisionHelpers();
    void caseFlags_data();
    void caseFlags();
    void perCountPenalty_data();
    void perCountPenalty();
    void extent_data();
    void extent();
    void revenueCap_data();
    void revenueCap();
    void reduction_data();
    void reduction();
    void reductionMarkerAcrossRuns();
    void runIsAllOrNothing_data();
    void runIsAllOrNothing();
    void pendingEditIsKeptAndResumed();
    void otherAssessmentsUntouched();
    void secondRunChangesNothing();
    void editCommittedBeforeTheRunIsKept();
    void noCommitComesBetweenReadAndWrite();
    void unreadableValueStopsTheRun_data();
    void unreadableValueStopsTheRun();
    void largestAcceptedInputsCalculate();

private:
    void runCase();
};

void TstFineCalculation::precisionHelpers_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("rounded");
    QTest::addColumn<double>("truncated");
    QTest::newRow("half down to even") << 2.5 << 2.0 << 2.0;
    QTest::newRow("half up to even") << 1.5 << 2.0 << 1.0;
    QTest::newRow("half to zero") << 0.5 << 0.0 << 0.0;
    QTest::newRow("negative half to even") << -2.5 << -2.0 << -2.0;
    QTest::newRow("negative half up to even") << -1.5 << -2.0 << -1.0;
    QTest::newRow("below half") << 7.4999 << 7.0 << 7.0;
    QTest::newRow("above half") << 7.5001 << 8.0 << 7.0;
    QTest::newRow("negative truncates toward zero") << -7.9 << -8.0 << -7.0;
    QTest::newRow("whole") << 12345.0 << 12345.0 << 12345.0;
}

void TstFineCalculation::precisionHelpers()
{
    QFETCH(double, x);
    QFETCH(double, rounded);
    QFETCH(double, truncated);
    QCOMPARE(double(calc::RoundHalfEven(x)), rounded);
    QCOMPARE(double(calc::Trunc(x)), truncated);
}

void TstFineCalculation::caseFlags_data()
{
    QTest::addColumn<QString>("revType");
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<QVariant>("sbrefa");
    QTest::addColumn<QString>("flags"); // I individual, S single incident, G HHG, X HHG and safety, B small business
    QTest::addColumn<double>("revenuePercent");
    QTest::newRow("investigation") << "C"
                                   << "F" << QVariant(false) << "" << 0.04;
    QTest::newRow("small business") << "C"
                                    << "F" << QVariant(true) << "B" << 0.032;
    QTest::newRow("no small-business choice stored") << "N"
                                                     << "H" << QVariant() << "B" << 0.032;
    QTest::newRow("non-ratable without choice") << "X"
                                                << "F" << QVariant() << "" << 0.04;
    QTest::newRow("no review type without choice") << ""
                                                   << "" << QVariant() << "" << 0.04;
    QTest::newRow("individual review clears small business") << "E"
                                                             << "E" << QVariant(true) << "I" << 0.04;
    QTest::newRow("individual case type") << "C"
                                          << "E" << QVariant(false) << "I" << 0.04;
    QTest::newRow("single incident") << "R"
                                     << "H" << QVariant(true) << "SB" << 0.032;
    QTest::newRow("household goods") << "G"
                                     << "G" << QVariant(false) << "G" << 0.04;
    QTest::newRow("household goods and safety") << "C"
                                                << "X" << QVariant(false) << "X" << 0.04;
    QTest::newRow("all case types") << "C"
                                    << "A" << QVariant(false) << "" << 0.04;
}

void TstFineCalculation::caseFlags()
{
    QFETCH(QString, revType);
    QFETCH(QString, caseType);
    QFETCH(QVariant, sbrefa);
    QFETCH(QString, flags);
    QFETCH(double, revenuePercent);
    CalcFolder folder;
    folder.addAssessment(kKey, Subject{.revType = revType, .caseType = caseType, .sbrefa = sbrefa}, {});
    Session session(folder.folder(), kKey);
    const CaseFlags f = caseFlagsFromRecord(session.dm.tPevo, session.state.settings);
    QCOMPARE(f.IndividualCase, flags.contains(QLatin1Char('I')));
    QCOMPARE(f.SingleIncident, flags.contains(QLatin1Char('S')));
    QCOMPARE(f.HHGCase, flags.contains(QLatin1Char('G')));
    QCOMPARE(f.HHGSafetyCase, flags.contains(QLatin1Char('X')));
    QCOMPARE(f.SmallBusiness, flags.contains(QLatin1Char('B')));
    QCOMPARE(f.RevenuePercent, revenuePercent);
}

// Every table-driven case: one assessment, one run, then the stored values and run results.
void TstFineCalculation::runCase()
{
    QFETCH(Subject, subject);
    QFETCH(Vs, violations);
    QFETCH(QStringList, tweaks);
    QFETCH(E, expected);
    CalcFolder folder(kEditedCriteria);
    folder.apply(tweaks);
    folder.addAssessment(kKey, subject, violations);
    RunResults results;
    {
        Session session(folder.folder(), kKey);
        results = session.calculate();
    }
    checkExpected(expected, folder.assessment(kKey), folder.violations(kKey), results);
}

static void caseColumns()
{
    QTest::addColumn<Subject>("subject");
    QTest::addColumn<Vs>("violations");
    QTest::addColumn<QStringList>("tweaks");
    QTest::addColumn<E>("expected");
}

void TstFineCalculation::perCountPenalty_data()
{
    caseColumns();
    const Subject plain;
    // Points are circumstances + extent (5 here) + gravity; household goods: circumstances + harm + compensation.
    addRow("range 1,000 at 39 points gives 389 above L", plain, {V{.type = "TR01", .circumstances = 34}},
           E{{"v0.FINES", 1389},
             {"v0.InitFine", 1389},
             {"v0.EXTENT", 5},
             {"v0.MinFine", 1000},
             {"v0.MaxFine", 2000},
             {"v0.PevoMin", 500},
             {"v0.Statutory", false},
             {"v0.DOCUMENTED", 1}});
    addRow("household goods points", plain,
           {V{.type = "GEST", .circumstances = 20, .gravity = 50, .harm = 10, .compensation = 9}},
           E{{"v0.FINES", 1389}});
    addRow("range 100 at 13 points gives 12 above L", plain, {V{.type = "TR02", .circumstances = 8}},
           E{{"v0.FINES", 1012}});
    addRow("range 10,000 at 37 points gives 3,700 above L", plain, {V{.type = "TW01", .circumstances = 32}},
           E{{"v0.FINES", 4700}});
    addRow("worked example", Subject{.history = 10}, {V{.type = "TW01", .circumstances = 32}},
           E{{"v0.FINES", 5170},
             {"v0.InitFine", 5170},
             {"SCAS_S", 10},
             {"ADJGROSS_S", 400000},
             {"CALC_FINE", 5170},
             {"ASSESSED", 5170},
             {"Unreduced", 5170},
             {"ReduceMax", 77},
             {"run.UnreducedTotal", 5170},
             {"run.ReducibleTotal", 5170},
             {"run.ProposedTotal", 5170},
             {"run.FinesReduced", false},
             {"run.NotReducible", false}});
    addRow("negative points count as 0", plain, {V{.type = "TR01", .circumstances = -10}}, E{{"v0.FINES", 1000}});
    addRow("points above 100 come back to H", plain, {V{.type = "TR01", .circumstances = 195}}, E{{"v0.FINES", 2000}});
    addRow("the ceiling applies after the subject factor", Subject{.history = -50},
           {V{.type = "TR01", .circumstances = 145}}, E{{"v0.FINES", 1250}});
    addRow("negative subject factor lowers the penalty", Subject{.history = -30}, {V{.type = "TR01", .gravity = 45}},
           E{{"v0.FINES", 1050}, {"SCAS_S", -30}});
    addRow("subject factor -100 is raised to the minimum fine", Subject{.history = -80, .goodFaith = -20},
           {V{.type = "TR01", .gravity = 45}}, E{{"v0.FINES", 400}, {"SCAS_S", -100}});
    addRow("large subject factor is held at H", Subject{.history = 50, .goodFaith = 20, .culpability = 50},
           {V{.type = "TR01", .gravity = 45}}, E{{"v0.FINES", 2000}});
    addRow("statutory violation is floored at L", Subject{.history = -150},
           {V{.type = "NINS", .gravity = 45, .statutory = true}}, E{{"v0.FINES", 2000}, {"v0.Statutory", true}});
    addRow("the floor follows the statutory mark stored before the run", Subject{.history = -150},
           {V{.type = "NINS", .gravity = 45, .statutory = false}}, E{{"v0.FINES", 400}, {"v0.Statutory", true}});
    addRow("minimum fine applies even above a lower L", Subject{.history = -50},
           {V{.type = "RKCL", .circumstances = -10}}, E{{"v0.FINES", 400}, {"v0.MinFine", 500}});
    addRow("statutory floor with cents is cut to whole dollars", Subject{.history = -50},
           {V{.type = "HTRN", .circumstances = -10, .statutory = true}},
           E{{"v0.FINES", 582}, {"v0.InitFine", 582}, {"v0.MinFine", 582.25}, {"v0.PevoMin", 582.25}});
    addRow("177.804 as primary section doubles L and H, not U", plain, {V{.type = "HPKG", .section1 = "177.804"}},
           E{{"v0.FINES", 10867}, {"v0.MinFine", 2000}, {"v0.MaxFine", 179356}, {"v0.PevoMin", 1000}});
    addRow("177.804 as secondary section doubles L and H", plain, {V{.type = "HPKG", .section2 = "177.804"}},
           E{{"v0.FINES", 10867}, {"v0.MinFine", 2000}, {"v0.MaxFine", 179356}});
    addRow("177.804 in an individual case is not doubled", Subject{.revType = "E", .caseType = "E"},
           {V{.type = "EHMI", .section1 = "177.804"}},
           E{{"v0.FINES", 975}, {"v0.MinFine", 500}, {"v0.MaxFine", 10000}});
    addRow("a longer section is not 177.804", plain, {V{.type = "HPKG", .section1 = "177.804(a)"}},
           E{{"v0.FINES", 5433}, {"v0.MinFine", 1000}});
    addRow("Section 222 takes H per count without the ceiling", plain,
           {V{.type = "RKCL", .documented = 20, .s222 = true}},
           E{{"v0.FINES", 1270},
             {"v0.InitFine", 1270},
             {"v0.MinFine", 1270},
             {"v0.DOCUMENTED", 20},
             {"Unreduced", 25400},
             {"ASSESSED", 25400},
             {"run.ReducibleTotal", 0}});
    addRow("Section 222 with 177.804 takes twice H", plain, {V{.type = "NDRV", .section1 = "177.804", .s222 = true}},
           E{{"v0.FINES", 33728}, {"v0.MinFine", 33728}, {"v0.MaxFine", 33728}, {"v0.PevoMin", 500}});
    addRow("violation ceiling is shared by the counts", plain,
           {V{.type = "RKCL", .circumstances = 200, .documented = 20}},
           E{{"v0.FINES", 634}, {"v0.InitFine", 634}, {"Unreduced", 12680}});
    addRow("CAPREG 9,000 with 4 counts at 3,000", plain, {V{.type = "TC01", .gravity = 45, .documented = 4}},
           E{{"v0.FINES", 2250}, {"v0.InitFine", 2250}, {"ASSESSED", 9000}});
    addRow("no counts charged never triggers the ceiling", plain, {V{.type = "TC01", .gravity = 45, .documented = 0}},
           E{{"v0.FINES", 3000}, {"v0.InitFine", 3000}, {"Unreduced", 0}, {"ASSESSED", 0}});
    addRow("fatal gravity of an egregious type takes H", plain, {V{.type = "NHOS", .gravity = 60, .fatal = true}},
           E{{"v0.FINES", 16864}, {"v0.MinFine", 16864}, {"v0.MaxFine", 16864}, {"run.ReducibleTotal", 0}});
    addRow("fatal gravity of another type stays within its fatal range", plain,
           {V{.type = "NDRV", .gravity = 60, .fatal = true}},
           E{{"v0.FINES", 13761}, {"v0.MinFine", 8000}, {"v0.MaxFine", 16864}, {"v0.PevoMin", 500}});
    addRow("fatal gravity without a fatal range uses the regular one", plain,
           {V{.type = "RKCL", .circumstances = 10, .gravity = 60, .fatal = true}},
           E{{"v0.FINES", 1077}, {"v0.MinFine", 500}, {"v0.MaxFine", 1270}});
    addRow("small business factor applies before the clamps", Subject{.sbrefa = true},
           {V{.type = "TR01", .gravity = 45}}, E{{"v0.FINES", 1200}, {"ADJGROSS_S", 320000}});
    addRow("small business value above H is held at H", Subject{.sbrefa = true},
           {V{.type = "TR01", .circumstances = 165}}, E{{"v0.FINES", 2000}});
    addRow("small business value below the minimum fine is raised", Subject{.history = -55, .sbrefa = true},
           {V{.type = "TR01", .circumstances = -10}}, E{{"v0.FINES", 400}});
    addRow("small business factor from the settings", Subject{.sbrefa = true}, {V{.type = "TR01", .gravity = 45}},
           E{{"v0.FINES", 750}}, {"set:PEVOCFG:CFGKEY=SMBUS:VALUE=50"});
    addRow("settings row missing: small business defaults", Subject{.sbrefa = true}, {V{.type = "TR01", .gravity = 45}},
           E{{"v0.FINES", 1200}, {"ADJGROSS_S", 320000}}, {"drop:PEVOCFG:CFGKEY=SMBUS"});
    addRow("minimum fine from the settings", Subject{.history = -100}, {V{.type = "TR01", .gravity = 45}},
           E{{"v0.FINES", 600}}, {"set:PEVOCFG:CFGKEY=MFINE:CFGINFO=600"});
    addRow("type without penalty amounts gets the minimum fine", plain, {V{.type = "OMCS", .gravity = 45}},
           E{{"v0.FINES", 400}, {"v0.MinFine", 400}, {"v0.MaxFine", 400}, {"v0.PevoMin", 400}});
    addRow("unknown type is not statutory", plain, {V{.type = "ZZZZ", .gravity = 45, .statutory = true}},
           E{{"v0.FINES", 400}, {"v0.Statutory", false}});
    addRow("violation without a type", plain, {V{.type = "", .gravity = 45}},
           E{{"v0.FINES", 400}, {"v0.VIOLTYPE", QVariant()}});
    addRow("zero penalty", plain, {V{.type = "TR01", .gravity = 45, .documented = 5, .zero = true}},
           E{{"v0.FINES", 0},
             {"v0.InitFine", 0},
             {"v0.DOCUMENTED", 1},
             {"v0.ViolNotes", kUser},
             {"v0.MinFine", 1000},
             {"v0.MaxFine", 2000},
             {"ASSESSED", 0},
             {"CALC_FINE", 0}});
    addRow("zero penalty keeps the user's notes", plain, {V{.type = "TR01", .zero = true, .notes = "Paid at roadside"}},
           E{{"v0.ViolNotes", "Paid at roadside"}});
    addRow("zero penalty with blank notes", plain, {V{.type = "TR01", .zero = true, .notes = " \r\n\t "}},
           E{{"v0.ViolNotes", kUser}});
    addRow("zero penalty replaces a lone reduction marker", plain, {V{.type = "TR01", .zero = true, .notes = kPevo}},
           E{{"v0.ViolNotes", kUser}});
    addRow("the reduction marker is cut from the notes", plain, {V{.type = "TR01", .notes = "Seen" + kPevo + " twice"}},
           E{{"v0.ViolNotes", "Seen twice"}});
    addRow("only the first reduction marker is cut", plain, {V{.type = "TR01", .notes = "A" + kPevo + "B" + kPevo}},
           E{{"v0.ViolNotes", "AB" + kPevo}});
}

void TstFineCalculation::perCountPenalty() { runCase(); }

void TstFineCalculation::extent_data()
{
    caseColumns();
    const auto one = [](int found, int checked) {
        return Vs{V{.type = "TR01", .discovered = found, .checked = checked}};
    };
    addRow("1 of 1 in a single incident is Low", Subject{.revType = "R"}, one(1, 1), E{{"v0.EXTENT", 5}});
    addRow("1 of 1 in an individual review is Low", Subject{.revType = "E", .caseType = "E"}, one(1, 1),
           E{{"v0.EXTENT", 5}});
    addRow("1 of 1 in an individual case type is Low", Subject{.revType = "C", .caseType = "E"}, one(1, 1),
           E{{"v0.EXTENT", 5}});
    addRow("1 of 1 otherwise is High", Subject{}, one(1, 1), E{{"v0.EXTENT", 15}, {"v0.FINES", 1150}});
    addRow("2 of 2 in a single incident is High", Subject{.revType = "R"}, one(2, 2), E{{"v0.EXTENT", 15}});
    addRow("1 of 10 is High", Subject{}, one(1, 10), E{{"v0.EXTENT", 15}});
    addRow("1 of 11 is Low", Subject{}, one(1, 11), E{{"v0.EXTENT", 5}});
    addRow("19 of 200 rounds to 10 percent", Subject{}, one(19, 200), E{{"v0.EXTENT", 15}});
    // The save rules store such a record as 1 of 1, and the run works on what they store.
    addRow("nothing counted is taken as 1 of 1", Subject{}, one(0, 0),
           E{{"v0.EXTENT", 15}, {"v0.VIOLDSCV", 1}, {"v0.VIOLCHKD", 1}});
    addRow("missing extent row scores 0", Subject{}, Vs{V{.type = "TR01", .circumstances = 34, .checked = 1}},
           E{{"v0.EXTENT", 0}, {"v0.FINES", 1340}}, {"drop:ExtentLU:Text=High"});
}

void TstFineCalculation::extent() { runCase(); }

void TstFineCalculation::revenueCap_data()
{
    caseColumns();
    addRow("revenue is rounded half to even", Subject{.revenue = 12512.5}, {V{.type = "TR01", .gravity = 45}},
           E{{"ADJGROSS_S", 500}, {"CALC_FINE", 1500}, {"ASSESSED", 1500}});
    addRow("least cap for other cases", Subject{.revenue = 0, .grUnknown = true},
           {V{.type = "TR01", .gravity = 45, .documented = 10}},
           E{{"ADJGROSS_S", 0}, {"CALC_FINE", 10000}, {"ASSESSED", 15000}});
    addRow("least cap for individual cases",
           Subject{.revType = "E", .caseType = "E", .revenue = 50000, .grUnknown = true},
           {V{.type = "EHMI", .circumstances = 95}}, E{{"ADJGROSS_S", 2000}, {"CALC_FINE", 2500}, {"ASSESSED", 10000}});
    addRow("small business revenue percentage", Subject{.revenue = 500000, .sbrefa = true, .grUnknown = true},
           {V{.type = "TR01", .gravity = 45, .documented = 20}},
           E{{"ADJGROSS_S", 16000}, {"CALC_FINE", 16000}, {"ASSESSED", 24000}});
    addRow("a total of 12,345 is stored as 12,340", Subject{}, {V{.type = "TT01", .circumstances = -10}},
           E{{"v0.FINES", 12345},
             {"ASSESSED", 12340},
             {"Unreduced", 12345},
             {"CALC_FINE", 12345},
             {"run.ProposedTotal", 12345},
             {"run.FinesReduced", false},
             {"run.NotReducible", false},
             {"ReduceMax", 77}});
}

void TstFineCalculation::revenueCap() { runCase(); }

void TstFineCalculation::reduction_data()
{
    caseColumns();
    const Subject noRevenue{.revenue = 0};
    addRow("reducible penalties give up the same share of their room", noRevenue, reductionPair(),
           E{{"v0.InitFine", 3379},
             {"v0.FINES", 1176},
             {"v1.FINES", 1176},
             {"v0.DOCUMENTED", 4},
             {"ADJGROSS_S", 0},
             {"CALC_FINE", 10000},
             {"Unreduced", 27032},
             {"ReduceMax", 23032},
             {"ASSESSED", 9400},
             {"run.ReducibleTotal", 27032},
             {"run.UnreducedTotal", 27032},
             {"run.ProposedTotal", 9408},
             {"run.FinesReduced", true},
             {"run.NotReducible", false}});
    addRow("statutory penalties are reduced down to U at most", noRevenue,
           {V{.type = "NINS", .gravity = 10, .documented = 2, .statutory = true},
            V{.type = "NDRV", .gravity = 10, .documented = 2}},
           E{{"v0.InitFine", 4591},
             {"v0.FINES", 3184},
             {"v1.FINES", 1761},
             {"ReduceMax", 10940},
             {"ASSESSED", 9890},
             {"run.ProposedTotal", 9890},
             {"run.FinesReduced", true}});
    addRow("Section 222 and fatal penalties are never reduced", noRevenue,
           reductionPair() + Vs{V{.type = "RKCL", .s222 = true}, V{.type = "NHOS", .gravity = 60, .fatal = true}},
           E{{"v0.FINES", 1176},
             {"v1.FINES", 1176},
             {"v2.FINES", 1270},
             {"v3.FINES", 16864},
             {"run.ReducibleTotal", 27032},
             {"Unreduced", 45166},
             {"ReduceMax", 23032},
             {"ASSESSED", 27540},
             {"run.ProposedTotal", 27542},
             {"run.FinesReduced", true}});
    addRow("unknown revenue: no reduction", Subject{.revenue = 0, .grUnknown = true}, reductionPair(),
           E{{"v0.FINES", 3379},
             {"v1.FINES", 3379},
             {"ASSESSED", 27030},
             {"ReduceMax", 77},
             {"CALC_FINE", 10000},
             {"run.ProposedTotal", 27032},
             {"run.FinesReduced", false},
             {"run.NotReducible", false}});
    addRow("no room to reduce: not reducible", Subject{.history = -150, .revenue = 0},
           {V{.type = "NINS", .circumstances = -10, .documented = 10, .statutory = true}},
           E{{"v0.FINES", 2000},
             {"ReduceMax", 0},
             {"ASSESSED", 20000},
             {"run.ProposedTotal", 20000},
             {"run.FinesReduced", false},
             {"run.NotReducible", true}});
    addRow("reduced to zero: one count and the marker", noRevenue,
           {V{.type = "TZ01", .gravity = 45, .documented = 4, .statutory = true, .notes = "Checked twice"}},
           E{{"v0.InitFine", 3000},
             {"v0.FINES", 0},
             {"v0.DOCUMENTED", 1},
             {"v0.ViolNotes", "Checked twice" + kPevo},
             {"ReduceMax", 12000},
             {"CALC_FINE", 0},
             {"ASSESSED", 0},
             {"run.FinesReduced", true}},
           {"set:PEVOCFG:CFGKEY=ADMIN:VALUE=0"});
    // Mended: a zero penalty set by the user is not part of the reduction (unmended it would
    // count -500 of room and then be given 302).
    addRow("zero penalty stays zero through the reduction", noRevenue,
           reductionPair() + Vs{V{.type = "TR01", .gravity = 45, .documented = 3, .zero = true}},
           E{{"v2.FINES", 0},
             {"v2.InitFine", 0},
             {"v2.DOCUMENTED", 1},
             {"v2.ViolNotes", kUser},
             {"v0.FINES", 1176},
             {"ReduceMax", 23032},
             {"ASSESSED", 9400},
             {"run.ReducibleTotal", 27032}});
    // Mended: a violation whose range has equal ends is left out of the reducible total and so is
    // not lowered (unmended it would drop from 800 to 504).
    addRow("equal range ends are not reduced", noRevenue,
           reductionPair() + Vs{V{.type = "OMCS", .section1 = "177.804"}},
           E{{"v2.FINES", 800},
             {"v2.InitFine", 800},
             {"v2.MinFine", 800},
             {"v2.MaxFine", 800},
             {"v2.PevoMin", 400},
             {"v0.FINES", 1176},
             {"run.ReducibleTotal", 27032},
             {"Unreduced", 27832},
             {"ReduceMax", 23032},
             {"run.ProposedTotal", 10208},
             {"ASSESSED", 10200}});
}

void TstFineCalculation::reduction() { runCase(); }

void TstFineCalculation::reductionMarkerAcrossRuns()
{
    CalcFolder folder(kEditedCriteria);
    folder.apply({QStringLiteral("set:PEVOCFG:CFGKEY=ADMIN:VALUE=0")});
    folder.addAssessment(kKey, Subject{.revenue = 0},
                         {V{.type = "TZ01", .gravity = 45, .documented = 4, .statutory = true, .notes = "Checked"}});
    {
        Session session(folder.folder(), kKey);
        session.calculate();
        const QVariantMap v = folder.violations(kKey).value(0);
        QCOMPARE(v.value("ViolNotes").toString(), "Checked" + kPevo);
        QCOMPARE(v.value("DOCUMENTED").toInt(), 1);
        QCOMPARE(v.value("FINES").toDouble(), 0.0);

        // The next run takes the marker out before recomputing, then puts it back once.
        const RunResults again = session.calculate();
        const QVariantMap w = folder.violations(kKey).value(0);
        QCOMPARE(w.value("ViolNotes").toString(), "Checked" + kPevo);
        QCOMPARE(w.value("DOCUMENTED").toInt(), 1);
        QCOMPARE(w.value("InitFine").toInt(), 3000);
        QCOMPARE(w.value("FINES").toDouble(), 0.0);
        QCOMPARE(folder.assessment(kKey).value("ReduceMax").toInt(), 3000);
        QVERIFY(again.FinesReduced);
    }
    // With revenue the cap no longer bites: the marker goes, the penalty comes back, one count stays.
    folder.setAssessmentField(kKey, QStringLiteral("REVENUE"), 10'000'000.0);
    Session session(folder.folder(), kKey);
    const RunResults last = session.calculate();
    const QVariantMap v = folder.violations(kKey).value(0);
    QCOMPARE(v.value("ViolNotes").toString(), QStringLiteral("Checked"));
    QCOMPARE(v.value("FINES").toDouble(), 3000.0);
    QCOMPARE(v.value("DOCUMENTED").toInt(), 1);
    QCOMPARE(folder.assessment(kKey).value("ASSESSED").toDouble(), 3000.0);
    QVERIFY(!last.FinesReduced);
    QVERIFY(!last.NotReducible);
}

void TstFineCalculation::runIsAllOrNothing_data()
{
    QTest::addColumn<QString>("trap");
    QTest::addColumn<Vs>("violations");
    const Vs tagged{V{.type = "TR01", .gravity = 45}, V{.type = "TR01", .tag = "X"}, V{.type = "TR01", .gravity = 45}};
    QTest::newRow("a violation write refused midway") << "violation" << tagged;
    QTest::newRow("the assessment total write refused after all violations") << "assessment" << tagged;
    QTest::newRow("a penalty too large for its field midway")
        << "" << Vs{V{.type = "TR01", .gravity = 45}, V{.type = "TH01"}, V{.type = "TR01"}};
}

void TstFineCalculation::runIsAllOrNothing()
{
    PEVO_FILES_ONLY();
    QFETCH(QString, trap);
    QFETCH(Vs, violations);
    CalcFolder folder(kEditedCriteria);
    folder.addAssessment(kKey, Subject{.history = 10, .revenue = 0}, violations);
    if (trap == QLatin1String("violation"))
        execOnFile(folder.file(QStringLiteral("PevoViol")),
                   QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON PevoViol WHEN NEW.TAG IS NOT NULL "
                                  "BEGIN SELECT RAISE(ABORT, 'write refused'); END"));
    else if (trap == QLatin1String("assessment"))
        execOnFile(folder.file(QStringLiteral("Pevo")),
                   QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Pevo WHEN NEW.ASSESSED IS NOT NULL "
                                  "BEGIN SELECT RAISE(ABORT, 'write refused'); END"));
    const QVariantMap pevoBefore = folder.assessment(kKey);
    const QList<QVariantMap> violBefore = folder.violations(kKey);

    Session session(folder.folder(), kKey);
    QVERIFY_THROWS_EXCEPTION(PevoError, session.calculate());

    QCOMPARE(folder.assessment(kKey), pevoBefore);
    QCOMPARE(folder.violations(kKey), violBefore);
    // The open datasets show what is stored, not the values of the failed run.
    QCOMPARE(session.dm.tPevoViol.state(), Dataset::State::Browse);
    QCOMPARE(session.dm.tPevo.state(), Dataset::State::Browse);
    QVERIFY(session.dm.tPevo.isNull(QStringLiteral("SCAS_S")));
    for (session.dm.tPevoViol.first(); !session.dm.tPevoViol.eof(); session.dm.tPevoViol.next()) {
        QCOMPARE(session.dm.tPevoViol.number(QStringLiteral("FINES")), -1.0);
        QCOMPARE(session.dm.tPevoViol.integer(QStringLiteral("EXTENT")), -1);
    }
    QVERIFY(!session.state.results.FinesReduced);
    QCOMPARE(double(session.state.results.UnreducedTotal), 0.0);
}

void TstFineCalculation::pendingEditIsKeptAndResumed()
{
    CalcFolder folder(kEditedCriteria);
    folder.addAssessment(kKey, Subject{}, {V{.type = "TW01", .circumstances = 32}});
    Session session(folder.folder(), kKey);
    session.dm.tPevo.edit();
    session.dm.tPevo.setValue(QStringLiteral("HISTORYS"), 10);
    session.calculate();
    QCOMPARE(session.dm.tPevo.state(), Dataset::State::Edit);
    const QVariantMap stored = folder.assessment(kKey);
    QCOMPARE(stored.value("HISTORYS").toInt(), 10);
    QCOMPARE(stored.value("SCAS_S").toInt(), 10);
    QCOMPARE(folder.violations(kKey).value(0).value("FINES").toDouble(), 5170.0);
}

void TstFineCalculation::otherAssessmentsUntouched()
{
    CalcFolder folder(kEditedCriteria);
    folder.addAssessment(kKey, Subject{}, {V{.type = "TR01", .gravity = 45}});
    folder.addAssessment(QStringLiteral("CASE-2"), Subject{}, {V{.type = "TR01", .gravity = 45}});
    const QVariantMap otherBefore = folder.assessment(QStringLiteral("CASE-2"));
    const QList<QVariantMap> otherViolations = folder.violations(QStringLiteral("CASE-2"));
    Session session(folder.folder(), kKey);
    session.calculate();
    QCOMPARE(folder.violations(kKey).value(0).value("FINES").toDouble(), 1500.0);
    QCOMPARE(folder.assessment(QStringLiteral("CASE-2")), otherBefore);
    QCOMPARE(folder.violations(QStringLiteral("CASE-2")), otherViolations);
}

void TstFineCalculation::secondRunChangesNothing()
{
    PEVO_FILES_ONLY();
    CalcFolder folder(kEditedCriteria);
    // Stored without its type and with no count discovered: the save rules fill both.
    folder.addAssessment(kKey, Subject{},
                         {V{.gravity = 45, .discovered = 0, .vkey = "382.115(a)"}, V{.type = "TR01", .gravity = 45}});
    const auto bytes = [&](const char* table) {
        QFile f(folder.file(QString::fromLatin1(table)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    Session session(folder.folder(), kKey);
    session.calculate();
    const QVariantMap first = folder.violations(kKey).value(0);
    QCOMPARE(first.value("VIOLTYPE").toString(), QStringLiteral("NDAT"));
    QCOMPARE(first.value("VIOLDSCV").toInt(), 1);
    // The type's own range, not the program minimum a violation without a type falls back to.
    QVERIFY(first.value("FINES").toDouble() > 1000.0);
    QCOMPARE(first.value("MaxFine").toDouble(), 16864.0);
    const QByteArray pevo = bytes("Pevo"), viol = bytes("PevoViol");
    const RunResults firstResults = session.state.results;

    const RunResults second = session.calculate();
    QCOMPARE(bytes("Pevo"), pevo);
    QCOMPARE(bytes("PevoViol"), viol);
    QCOMPARE(double(second.ProposedTotal), double(firstResults.ProposedTotal));
    QCOMPARE(double(second.UnreducedTotal), double(firstResults.UnreducedTotal));
}

void TstFineCalculation::editCommittedBeforeTheRunIsKept()
{
    PEVO_FILES_ONLY();
    CalcFolder folder(kEditedCriteria);
    folder.addAssessment(kKey, Subject{}, {V{.type = "TW01", .circumstances = 32, .documented = 2, .notes = "mine"}});
    Session session(folder.folder(), kKey); // the datasets have read the violation
    // Another program changes the counts and the notes after that, before the run.
    execOnFile(folder.file(QStringLiteral("PevoViol")),
               QStringLiteral("UPDATE PevoViol SET DOCUMENTED = 3, ViolNotes = 'edited elsewhere'"));
    session.calculate();
    const QVariantMap v = folder.violations(kKey).value(0);
    QCOMPARE(v.value("ViolNotes").toString(), QStringLiteral("edited elsewhere"));
    QCOMPARE(v.value("DOCUMENTED").toInt(), 3);
    QCOMPARE(folder.assessment(kKey).value("Unreduced").toDouble(), 3 * v.value("FINES").toDouble());
    QCOMPARE(session.dm.tPevoViol.str(QStringLiteral("ViolNotes")), QStringLiteral("edited elsewhere"));
}

void TstFineCalculation::noCommitComesBetweenReadAndWrite()
{
    PEVO_FILES_ONLY();
    CalcFolder folder(kEditedCriteria);
    folder.addAssessment(kKey, Subject{}, {V{.type = "TW01", .circumstances = 32, .notes = "mine"}});
    Session session(folder.folder(), kKey);
    FineCalculation run(session.dm);
    QString refusal;
    const QString connection = QStringLiteral("second program");
    run.afterRead = [&] {
        // A second connection that does not wait: its change must be refused while the run holds what it read.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        other.setDatabaseName(folder.file(QStringLiteral("PevoViol")));
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        if (!q.exec(QStringLiteral("UPDATE PevoViol SET ViolNotes = 'edited elsewhere'"))
            || !q.exec(QStringLiteral("COMMIT"))) {
            refusal = q.lastError().text();
            q.exec(QStringLiteral("ROLLBACK"));
        }
        q.finish();
        other.close();
    };
    run.CalculateAssessmentFines();
    QSqlDatabase::removeDatabase(connection);
    QVERIFY2(refusal.contains(QLatin1String("locked")), qPrintable(refusal));
    QCOMPARE(folder.violations(kKey).value(0).value("ViolNotes").toString(), QStringLiteral("mine"));
    QVERIFY(folder.violations(kKey).value(0).value("FINES").toDouble() > 0);
}

void TstFineCalculation::unreadableValueStopsTheRun_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("text in DOCUMENTED") << "PevoViol"
                                        << "DOCUMENTED"
                                        << "three";
    QTest::newRow("text in CIRCUMSTANCES") << "PevoViol"
                                           << "CIRCUMSTANCES"
                                           << "n/a";
    QTest::newRow("word in Zero") << "PevoViol"
                                  << "Zero"
                                  << "maybe";
    QTest::newRow("text in REVENUE") << "Pevo"
                                     << "REVENUE"
                                     << "$1,000,000";
    QTest::newRow("text in HISTORYS") << "Pevo"
                                      << "HISTORYS"
                                      << "ten";
    QTest::newRow("history score no row offers") << "Pevo"
                                                 << "HISTORYS"
                                                 << "5";
    QTest::newRow("circumstances score no row offers") << "PevoViol"
                                                       << "CIRCUMSTANCES"
                                                       << "45";
}

void TstFineCalculation::unreadableValueStopsTheRun()
{
    PEVO_FILES_ONLY();
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, value);
    CalcFolder folder(kEditedCriteria);
    folder.addAssessment(kKey, Subject{}, {V{.type = "TW01", .circumstances = 32}, V{.type = "TR01"}});
    const QString file = folder.file(table);
    execOnFile(file,
               QStringLiteral("UPDATE %1 SET \"%2\" = '%3' WHERE rowid = (SELECT max(rowid) FROM %1)")
                   .arg(table, field, value));
    const QVariantMap pevoBefore = folder.assessment(kKey);
    const QList<QVariantMap> violBefore = folder.violations(kKey);

    Session session(folder.folder(), kKey);
    try {
        session.calculate();
        QFAIL("the run took the value as 0");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(schema::findTable(table)->fileName), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("field %1 of assessment %2").arg(field, kKey)),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(value), qPrintable(e.message()));
    }
    QCOMPARE(folder.assessment(kKey), pevoBefore);
    QCOMPARE(folder.violations(kKey), violBefore);
    QCOMPARE(
        scalarOnFile(
            file, QStringLiteral("SELECT \"%1\" FROM %2 WHERE rowid = (SELECT max(rowid) FROM %2)").arg(field, table))
            .toString(),
        value);
}

void TstFineCalculation::largestAcceptedInputsCalculate()
{
    // The most the Subject page takes as revenue, and 9,999 counts (the most the pages take) of
    // the dearest shipped penalty, in as many violations as push every total past 32 bits.
    CalcFolder folder(kEditedCriteria);
    const V dear{.type = "HTRN", .gravity = 60, .discovered = 9999, .checked = 9999, .documented = 9999, .fatal = true};
    folder.addAssessment(kKey, Subject{.caseType = "B", .revenue = 65'000'000'000.0}, Vs(3, dear));
    Session session(folder.folder(), kKey);
    const RunResults r = session.calculate();
    const QVariantMap a = folder.assessment(kKey);
    const double fine = folder.violations(kKey).value(0).value("InitFine").toDouble();
    QVERIFY(fine > 0);
    QCOMPARE(a.value("ADJGROSS_S").toLongLong(), 2'600'000'000LL); // 4% of the revenue
    QCOMPARE(a.value("Unreduced").toDouble(), 3 * 9999 * fine);
    QVERIFY(a.value("Unreduced").toDouble() > 2147483647.0);
    QCOMPARE(double(r.UnreducedTotal), 3 * 9999 * fine);
    QCOMPARE(a.value("CALC_FINE").toLongLong(), 2'600'000'000LL);
    // Fatal violations are not reducible, so the total stands above the cap.
    QCOMPARE(a.value("ASSESSED").toDouble(), std::trunc(3 * 9999 * fine / 10) * 10);
}

QTEST_GUILESS_MAIN(TstFineCalculation)
#include "tst_finecalculation.moc"
