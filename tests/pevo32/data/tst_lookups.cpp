// Reference lookups and the type a catalogue key is charged under, over a real data folder
// made from the shipped tables (rows a case needs beyond those are added to the test's own copy).

#include "DataModuleFixture.h"
#include "TableRows.h"

#include "data/Lookups.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QTest>
#include <optional>

using namespace pevo;

namespace {

// One program run over a fresh data folder. Arrange rows first, then start().
struct Run : test::DataModuleFixture {
    Lookups lookups{dm};

    // Adds a row through a dataset of its own, as the criteria editor would.
    void addRow(const QString& table, const QVariantMap& values) { test::addRow(store, table, values); }

    // Deletes the rows whose `field` is null.
    void removeRowsWithNull(const QString& table, const QString& field)
    {
        Dataset ds(store, QStringLiteral("arrange"));
        ds.setTableName(table);
        ds.open();
        ds.setFilter({{field, QVariant()}});
        while (!ds.isEmpty())
            ds.remove();
    }

    // Catalogue cross-reference rows the shipped data does not have.
    void addCrossReferenceRows()
    {
        const auto row = [this](const char* key, const char* vcat, const char* hhgcat, const char* empcat) {
            addRow(QStringLiteral("PevoViolUSLU"),
                   {{QStringLiteral("VKEY"), QString::fromLatin1(key)},
                    {QStringLiteral("VCAT"), QString::fromLatin1(vcat)},
                    {QStringLiteral("HHGCAT"), QString::fromLatin1(hhgcat)},
                    {QStringLiteral("EMPCAT"), QString::fromLatin1(empcat)},
                    {QStringLiteral("SECTION1"), QString::fromLatin1(key)}});
        };
        row("390.901(a)", "NDRV", "GDOC", "EDRV"); // every code, each different
        row("390.902(a)", "", "GEST", "EDRK");     // no ordinary code
        row("390.903(a)", "", "", "EDRV");         // individual code only
        row("390.904(a)", "", "", "");             // no code at all
    }
};

QList<int> scoresOf(Dataset& query)
{
    QList<int> scores;
    for (query.first(); !query.eof(); query.next())
        scores << query.integer(QStringLiteral("Score"));
    return scores;
}

} // namespace

class TstLookups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void violationTypeForKey_data();
    void violationTypeForKey();
    void violationPostedWithoutType_data();
    void violationPostedWithoutType();
    void gravityLevels_data();
    void gravityLevels();
    void fatalGravityScore_data();
    void fatalGravityScore();
    void typeFlags_data();
    void typeFlags();
    void amount_data();
    void amount();
    void criterionText_data();
    void criterionText();
    void extentScore_data();
    void extentScore();
    void hhgLevels_data();
    void hhgLevels();
    void partNumber_data();
    void partNumber();
    void partNumberValid_data();
    void partNumberValid();

private:
    // One run for the cases that only read; cases that change reference rows make their own.
    std::unique_ptr<Run> m_shared;
    Run& shared();
};

void TstLookups::initTestCase()
{
    m_shared = std::make_unique<Run>();
    Run& run = *m_shared;
    run.addCrossReferenceRows();
    run.addRow(QStringLiteral("Pevoviocat"),
               {{QStringLiteral("VIOLTYPE"), QStringLiteral("XALL")},
                {QStringLiteral("MinFine"), true},
                {QStringLiteral("EgregiousHOS"), true},
                {QStringLiteral("Single"), true},
                {QStringLiteral("HMSevere"), true}});
    run.addRow(QStringLiteral("Pevoviocat"), {{QStringLiteral("VIOLTYPE"), QStringLiteral("XNUL")}});
    const auto fine = [&](const char* l, double money) {
        run.addRow(QStringLiteral("PevoFines"),
                   {{QStringLiteral("ViolType"), QStringLiteral("XCNT")},
                    {QStringLiteral("Kind"), QStringLiteral("PERREG")},
                    {QStringLiteral("Limit"), QString::fromLatin1(l)},
                    {QStringLiteral("Money"), money}});
    };
    fine("L", 582.2575);
    fine("H", 0.0);
    run.start(); // opens the cross-reference query on household-goods rows only
}

void TstLookups::cleanupTestCase() { m_shared.reset(); }

Run& TstLookups::shared()
{
    Run& run = *m_shared;
    run.state.flags = CaseFlags{};
    run.state.pages = OpenPages{};
    return run;
}

void TstLookups::violationTypeForKey_data()
{
    QTest::addColumn<bool>("individual");
    QTest::addColumn<bool>("hhg");       // case type "G"
    QTest::addColumn<bool>("hhgSafety"); // case type "X"
    QTest::addColumn<bool>("subjectPage");
    QTest::addColumn<QString>("subjectCaseType");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Shipped keys: 382.115(a) NDAT only; 395.8(a) RKCL/-/EDRK; 387.303(c) NINS/GCLM/-.
    const QString none;
    QTest::newRow("ordinary: VCAT") << false << false << false << false << none << "382.115(a)"
                                    << "NDAT";
    QTest::newRow("ordinary: VCAT before the others") << false << false << false << false << none << "390.901(a)"
                                                      << "NDRV";
    QTest::newRow("ordinary: no VCAT, HHGCAT") << false << false << false << false << none << "390.902(a)"
                                               << "GEST";
    QTest::newRow("ordinary: only EMPCAT") << false << false << false << false << none << "390.903(a)"
                                           << "EDRV";
    QTest::newRow("ordinary: no codes") << false << false << false << false << none << "390.904(a)"
                                        << "";
    QTest::newRow("ordinary: subject page F") << false << false << false << true << "F"
                                              << "395.8(a)"
                                              << "RKCL";

    QTest::newRow("individual: EMPCAT") << true << false << false << false << none << "395.8(a)"
                                        << "EDRK";
    QTest::newRow("individual: no EMPCAT, VCAT") << true << false << false << false << none << "382.115(a)"
                                                 << "NDAT";
    QTest::newRow("individual: HHGCAT not used") << true << false << false << false << none << "387.303(c)"
                                                 << "NINS";
    QTest::newRow("individual: no VCAT, EMPCAT") << true << false << false << false << none << "390.902(a)"
                                                 << "EDRK";
    QTest::newRow("individual: subject page E, no flag") << false << false << false << true << "E"
                                                         << "395.8(a)"
                                                         << "EDRK";
    QTest::newRow("individual: subject page E, no EMPCAT") << false << false << false << true << "E"
                                                           << "382.115(a)"
                                                           << "NDAT";

    QTest::newRow("HHG G: HHGCAT") << false << true << false << false << none << "387.303(c)"
                                   << "GCLM";
    QTest::newRow("HHG G: empty HHGCAT charges VCAT") << false << true << false << false << none << "395.8(a)"
                                                      << "RKCL";
    QTest::newRow("HHG G: no VCAT, HHGCAT") << false << true << false << false << none << "390.902(a)"
                                            << "GEST";
    QTest::newRow("HHG X: HHGCAT") << false << false << true << false << none << "387.303(c)"
                                   << "GCLM";
    QTest::newRow("HHG X: empty HHGCAT charges VCAT") << false << false << true << false << none << "382.115(a)"
                                                      << "NDAT";
    QTest::newRow("HHG G: subject page G") << false << true << false << true << "G"
                                           << "387.303(c)"
                                           << "GCLM";
    QTest::newRow("HHG X: subject page X") << false << false << true << true << "X"
                                           << "387.303(c)"
                                           << "GCLM";
    QTest::newRow("HHG G: subject page changed to F") << false << true << false << true << "F"
                                                      << "387.303(c)"
                                                      << "NINS";
    QTest::newRow("HHG G: subject page changed to X") << false << true << false << true << "X"
                                                      << "387.303(c)"
                                                      << "NINS";
    QTest::newRow("HHG X: subject page changed to G") << false << false << true << true << "G"
                                                      << "387.303(c)"
                                                      << "NINS";
    QTest::newRow("HHG G: subject page has no case type") << false << true << false << true << ""
                                                          << "387.303(c)"
                                                          << "NINS";

    QTest::newRow("individual and HHG: EMPCAT") << true << true << false << false << none << "390.901(a)"
                                                << "EDRV";
    QTest::newRow("individual and HHG: no EMPCAT, VCAT") << true << true << false << false << none << "387.303(c)"
                                                         << "NINS";
    QTest::newRow("HHG flag, subject page E") << false << true << false << true << "E"
                                              << "390.901(a)"
                                              << "EDRV";

    QTest::newRow("no cross-reference row: ordinary") << false << false << false << false << none << "393.95(f)"
                                                      << "";
    QTest::newRow("no cross-reference row: individual") << true << false << false << false << none << "393.95(f)"
                                                        << "";
    QTest::newRow("no cross-reference row: HHG") << false << true << false << false << none << "393.95(f)"
                                                 << "";
    QTest::newRow("unknown key") << false << false << false << false << none << "999.999"
                                 << "";
    QTest::newRow("key longer than any key")
        << false << false << false << false << none << "395.8(a) and a great deal more text"
        << "";
}

void TstLookups::violationTypeForKey()
{
    QFETCH(bool, individual);
    QFETCH(bool, hhg);
    QFETCH(bool, hhgSafety);
    QFETCH(bool, subjectPage);
    QFETCH(QString, subjectCaseType);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    Run& run = shared();
    run.state.flags.IndividualCase = individual;
    run.state.flags.HHGCase = hhg;
    run.state.flags.HHGSafetyCase = hhgSafety;
    run.state.pages.subject = subjectPage;
    run.state.pages.subjectCaseType = subjectCaseType;

    QCOMPARE(run.dm.ViolationTypeForKey(key), expected);
}

void TstLookups::violationPostedWithoutType_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expectedType");
    QTest::addColumn<bool>("falseToConceal");

    QTest::newRow("key without cross-reference row") << "393.95(f)"
                                                     << "" << false;
    QTest::newRow("ordinary key") << "382.115(a)"
                                  << "NDAT" << false;
    QTest::newRow("false-to-conceal type") << "395.8(e)(1)"
                                           << "RKDL" << true;
}

void TstLookups::violationPostedWithoutType()
{
    QFETCH(QString, key);
    QFETCH(QString, expectedType);
    QFETCH(bool, falseToConceal);

    Run run;
    run.start();
    const QString revkey = QStringLiteral("K0000000001");
    run.state.CurrentRevKey = revkey;
    run.dm.tPevo.open();
    run.dm.tPevo.append();
    run.dm.tPevo.setValue(QStringLiteral("REVKEY"), revkey);
    run.dm.tPevo.setValue(QStringLiteral("NAME"), QStringLiteral("Harlan Freight Lines"));
    run.dm.tPevo.post();
    run.dm.tPevoViol.open();
    run.dm.tPevoViol.append();
    run.dm.tPevoViol.setValue(QStringLiteral("VKEY"), key);
    run.dm.tPevoViol.setValue(QStringLiteral("SECTION1_F"), key);
    run.dm.tPevoViol.post();

    // Read back from the file, not from the dataset that wrote it.
    Dataset stored(run.store, QStringLiteral("stored"));
    stored.setTableName(QStringLiteral("PevoViol"));
    stored.open();
    QVERIFY(stored.locate({QStringLiteral("REVKEY"), QStringLiteral("VKEY")}, {revkey, key}));
    QCOMPARE(stored.str(QStringLiteral("VIOLTYPE")), expectedType);
    QCOMPARE(stored.isNull(QStringLiteral("VIOLTYPE")), expectedType.isEmpty());
    QCOMPARE(stored.boolean(QStringLiteral("FTCChecked")), falseToConceal);
    QCOMPARE(stored.str(QStringLiteral("REVKEY")), revkey);
}

void TstLookups::gravityLevels_data()
{
    QTest::addColumn<QString>("critical");
    QTest::addColumn<QList<int>>("expected");

    // Shipped: unmarked 0, 60; "N" 10, 20; "Y" 30, 45, 70.
    QTest::newRow("critical Y") << "Y" << QList<int>{0, 30, 45, 60, 70};
    QTest::newRow("empty") << "" << QList<int>{0, 10, 20, 60};
    QTest::newRow("null") << QString() << QList<int>{0, 10, 20, 60};
    QTest::newRow("critical N") << "N" << QList<int>{0, 10, 20, 60};
    QTest::newRow("a mark no level has") << "Q" << QList<int>{0, 60};
    QTest::newRow("mark in another case") << "y" << QList<int>{0, 60};
}

void TstLookups::gravityLevels()
{
    QFETCH(QString, critical);
    QFETCH(QList<int>, expected);

    Run& run = shared();
    Dataset gravity(run.store, QStringLiteral("qGravity"));
    // Rebuilt from one violation to the next: the earlier rows must not linger.
    run.lookups.openGravityLevels(gravity, QStringLiteral("Y"));
    run.lookups.openGravityLevels(gravity, critical);
    QCOMPARE(scoresOf(gravity), expected);
    for (gravity.first(); !gravity.eof(); gravity.next()) {
        const QString mark = gravity.str(QStringLiteral("critical"));
        QVERIFY2(mark.isEmpty() || mark == critical || (critical.isEmpty() && mark == QLatin1String("N")),
                 qPrintable(mark));
        QVERIFY(!gravity.str(QStringLiteral("Text")).isEmpty());
    }
}

void TstLookups::fatalGravityScore_data()
{
    QTest::addColumn<bool>("addLevel");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("critical");
    QTest::addColumn<bool>("removeUnmarked");
    QTest::addColumn<int>("expected");

    QTest::newRow("shipped: 60, not the Y level 70") << false << 0 << "" << false << 60;
    QTest::newRow("higher level marked Y") << true << 90 << "Y" << false << 60;
    QTest::newRow("higher level marked N") << true << 90 << "N" << false << 60;
    QTest::newRow("higher unmarked level") << true << 80 << "" << false << 80;
    QTest::newRow("lower unmarked level") << true << 55 << "" << false << 60;
    QTest::newRow("no unmarked level") << false << 0 << "" << true << 0;
    QTest::newRow("only unmarked level negative") << true << -5 << "" << true << -5;
}

void TstLookups::fatalGravityScore()
{
    QFETCH(bool, addLevel);
    QFETCH(int, score);
    QFETCH(QString, critical);
    QFETCH(bool, removeUnmarked);
    QFETCH(int, expected);

    Run run;
    if (removeUnmarked)
        run.removeRowsWithNull(QStringLiteral("GravityLU"), QStringLiteral("critical"));
    if (addLevel)
        run.addRow(QStringLiteral("GravityLU"),
                   {{QStringLiteral("Score"), score},
                    {QStringLiteral("Text"), QStringLiteral("Added level")},
                    {QStringLiteral("critical"), critical}});
    run.start();
    QCOMPARE(run.lookups.fatalGravityScore(), expected);
}

void TstLookups::typeFlags_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("statutory");
    QTest::addColumn<bool>("egregious");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("hmSevere");

    QTest::newRow("NDRV: none") << "NDRV" << false << false << false << false;
    QTest::newRow("NINS: statutory") << "NINS" << true << false << false << false;
    QTest::newRow("NHOS: egregious") << "NHOS" << false << true << false << false;
    QTest::newRow("ONOO: single") << "ONOO" << false << false << true << false;
    QTest::newRow("HPKG: HM severe") << "HPKG" << false << false << false << true;
    QTest::newRow("XALL: every flag") << "XALL" << true << true << true << true;
    QTest::newRow("XNUL: flags not set") << "XNUL" << false << false << false << false;
    QTest::newRow("unknown type") << "ZZZZ" << false << false << false << false;
    QTest::newRow("empty type") << "" << false << false << false << false;
    QTest::newRow("type longer than a code") << "NINSX" << false << false << false << false;
    QTest::newRow("type in another case") << "nins" << false << false << false << false;
}

void TstLookups::typeFlags()
{
    QFETCH(QString, type);
    QFETCH(bool, statutory);
    QFETCH(bool, egregious);
    QFETCH(bool, single);
    QFETCH(bool, hmSevere);

    Run& run = shared();
    QCOMPARE(run.lookups.isStatutory(type), statutory);
    QCOMPARE(run.lookups.isEgregious(type), egregious);
    QCOMPARE(run.lookups.isSingleCount(type), single);
    QCOMPARE(run.lookups.isHMSevere(type), hmSevere);
}

void TstLookups::amount_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("expected");

    QTest::newRow("PERREG L") << "NHOS"
                              << "PERREG"
                              << "L" << true << 1000.0;
    QTest::newRow("PERREG H") << "NHOS"
                              << "PERREG"
                              << "H" << true << 16864.0;
    QTest::newRow("PERREG U") << "NHOS"
                              << "PERREG"
                              << "U" << true << 500.0;
    QTest::newRow("PERGRV L") << "NHOS"
                              << "PERGRV"
                              << "L" << true << 8000.0;
    QTest::newRow("CAPREG H") << "RKCL"
                              << "CAPREG"
                              << "H" << true << 12695.0;
    QTest::newRow("cents kept") << "NOOS"
                                << "PERREG"
                                << "H" << true << 30124.5;
    QTest::newRow("four decimals kept") << "XCNT"
                                        << "PERREG"
                                        << "L" << true << 582.2575;
    QTest::newRow("zero amount is an amount") << "XCNT"
                                              << "PERREG"
                                              << "H" << true << 0.0;
    QTest::newRow("type without rows") << "CR"
                                       << "PERREG"
                                       << "L" << false << 0.0;
    QTest::newRow("no PERGRV range") << "RKCL"
                                     << "PERGRV"
                                     << "H" << false << 0.0;
    QTest::newRow("no CAPREG row") << "NHOS"
                                   << "CAPREG"
                                   << "H" << false << 0.0;
    QTest::newRow("CAPREG has no L") << "RKCL"
                                     << "CAPREG"
                                     << "L" << false << 0.0;
    QTest::newRow("unknown type") << "ZZZZ"
                                  << "PERREG"
                                  << "L" << false << 0.0;
    QTest::newRow("empty type") << ""
                                << "PERREG"
                                << "L" << false << 0.0;
    QTest::newRow("unknown kind") << "NHOS"
                                  << "PERXXX"
                                  << "L" << false << 0.0;
    QTest::newRow("kind longer than any kind") << "NHOS"
                                               << "PERREGULAR"
                                               << "L" << false << 0.0;
    QTest::newRow("limit in another case") << "NHOS"
                                           << "PERREG"
                                           << "l" << false << 0.0;
}

void TstLookups::amount()
{
    QFETCH(QString, type);
    QFETCH(QString, kind);
    QFETCH(QString, limit);
    QFETCH(bool, found);
    QFETCH(double, expected);

    Run& run = shared();
    const std::optional<double> a = run.lookups.amount(type, kind, limit);
    QCOMPARE(a.has_value(), found);
    if (found)
        QCOMPARE(*a, expected);

    // The whole table at once, as a calculation run reads it, answers the same.
    const QHash<QString, double> all = run.lookups.amounts();
    const auto it = all.constFind(Lookups::amountKey(type, kind, limit));
    QCOMPARE(it != all.cend(), found);
    if (found)
        QCOMPARE(*it, expected);
}

void TstLookups::criterionText_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("expected");

    QTest::newRow("HistoryLU") << "HistoryLU" << 10 << "One prior enforcement action for a similar violation";
    QTest::newRow("CulpabilityLU") << "CulpabilityLU" << 50
                                   << "Willful: deliberate or reckless disregard of the requirement";
    QTest::newRow("OtherMattersLU negative")
        << "OtherMattersLU" << -20 << "Corrective action completed and documented before the review";
    QTest::newRow("SINType") << "SINType" << 3 << "HM Package Inspection Program";
    QTest::newRow("SINType by file name") << "SINType.db" << 3 << "HM Package Inspection Program";
    QTest::newRow("GravityLU")
        << "GravityLU" << 60
        << "Fatal: the violation contributed to a crash or incident causing death or serious injury";
    QTest::newRow("gravitylu.DB spelling") << "gravitylu.DB" << 0 << "Minimal: no realistic effect on safety";
    QTest::newRow("CircumstancesLU")
        << "CircumstancesLU" << -10
        << "Mitigating: the violation arose from conditions largely outside the subject's control";
    QTest::newRow("CircumstancesHHGLU") << "CircumstancesHHGLU" << 10
                                        << "Aggravating: the same practice affected several shippers";
    QTest::newRow("HHGCrit") << "HHGCrit" << 40
                             << "Serious harm: goods held until an excess charge was paid, or goods lost";
    QTest::newRow("ExtentLU") << "ExtentLU" << 15 << "High";
    QTest::newRow("PredatorScore") << "PredatorScore" << 20 << "Clear pattern of predatory practices toward shippers";
    QTest::newRow("PevoCrit") << "PevoCrit" << 20 << "Hazardous materials violation, critical";
    QTest::newRow("score not in table") << "HistoryLU" << 11 << "";
    QTest::newRow("score outside the field's range") << "GravityLU" << 100000 << "";
    QTest::newRow("unknown table") << "NoSuchTable" << 0 << "";
    QTest::newRow("table without scores") << "PevoFines" << 0 << "";
}

void TstLookups::criterionText()
{
    QFETCH(QString, table);
    QFETCH(int, score);
    QFETCH(QString, expected);

    Run& run = shared();
    QCOMPARE(run.lookups.criterionText(table, score), expected);
}

void TstLookups::extentScore_data()
{
    QTest::addColumn<bool>("removeHigh");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("expected");

    QTest::newRow("Low") << false << "Low" << 5;
    QTest::newRow("High") << false << "High" << 15;
    QTest::newRow("other case") << false << "high" << 0;
    QTest::newRow("other word") << false << "Medium" << 0;
    QTest::newRow("empty") << false << "" << 0;
    QTest::newRow("High row missing") << true << "High" << 0;
    QTest::newRow("Low with High missing") << true << "Low" << 5;
}

void TstLookups::extentScore()
{
    QFETCH(bool, removeHigh);
    QFETCH(QString, word);
    QFETCH(int, expected);

    Run run;
    if (removeHigh) {
        Dataset extent(run.store, QStringLiteral("arrange"));
        extent.setTableName(QStringLiteral("ExtentLU"));
        extent.open();
        QVERIFY(extent.locate(QStringLiteral("Text"), QStringLiteral("High")));
        extent.remove();
    }
    run.start();
    QCOMPARE(run.lookups.extentScore(word), expected);
}

void TstLookups::hhgLevels_data()
{
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("harm") << "M" << QList<int>{0, 10, 25, 40};
    QTest::newRow("compensation") << "P" << QList<int>{-10, 0, 15};
    QTest::newRow("other criterion") << "Q" << QList<int>{};
}

void TstLookups::hhgLevels()
{
    QFETCH(QString, criterion);
    QFETCH(QList<int>, expected);

    Run& run = shared();
    Dataset levels(run.store, QStringLiteral("qHHG"));
    run.lookups.openHHGLevels(levels, QStringLiteral("M"));
    run.lookups.openHHGLevels(levels, criterion);
    QCOMPARE(scoresOf(levels), expected);
    for (levels.first(); !levels.eof(); levels.next())
        QCOMPARE(levels.str(QStringLiteral("CRITERION")), criterion);
}

void TstLookups::partNumber_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected");

    QTest::newRow("three-digit part") << "395.8(a)"
                                      << "395";
    QTest::newRow("part without dot") << "3958"
                                      << "395";
    QTest::newRow("dot first") << ".5(a)"
                               << "0";
    QTest::newRow("dot at position 2") << "4.12"
                                       << "4";
    QTest::newRow("dot at position 3") << "49.1"
                                       << "49";
    QTest::newRow("typed 4 with a space") << " 4.1"
                                          << " 4";
    QTest::newRow("short text") << "39"
                                << "39";
}

void TstLookups::partNumber()
{
    QFETCH(QString, section);
    QFETCH(QString, expected);
    QCOMPARE(Lookups::partNumber(section), expected);
}

void TstLookups::partNumberValid_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("valid");

    QTest::newRow("first part in the catalogue") << "107.1" << true;
    QTest::newRow("part inside the catalogue") << "172.999" << true;
    QTest::newRow("hours of service") << "395.99" << true;
    QTest::newRow("hazardous materials section") << "177.804" << true;
    QTest::newRow("last part") << "397.1" << true;
    QTest::newRow("part below every key") << "100.1" << false;
    QTest::newRow("part between keys") << "384.1" << false;
    QTest::newRow("part above every key") << "999.1" << false;
    QTest::newRow("short part") << "49.1" << false;
    QTest::newRow("dot first") << ".5" << false;
    QTest::newRow("not a number") << "abc.1" << false;
    // Household-goods parts are not in the catalogue query the module starts with.
    QTest::newRow("household-goods part") << "375.401(a)" << false;
}

void TstLookups::partNumberValid()
{
    QFETCH(QString, section);
    QFETCH(bool, valid);

    Run& run = shared();
    QCOMPARE(run.lookups.partNumberValid(section), valid);
}

QTEST_GUILESS_MAIN(TstLookups)
#include "tst_lookups.moc"
