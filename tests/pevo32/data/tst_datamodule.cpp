#include "DataModuleFixture.h"
#include "errors/PevoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

using namespace pevo;

namespace {

struct Fixture : test::DataModuleFixture {
    // One named assessment, open as the program holds it: restricted to its key, in edit mode.
    void openAssessment(const QString& key)
    {
        store.exec(QStringLiteral("INSERT INTO Pevo (REVKEY, NAME, RESERVED4) VALUES (?, 'ACME', '0')"), {key});
        start();
        state.CurrentRevKey = key;
        dm.tPevo.setFilter({{QStringLiteral("REVKEY"), key}});
        dm.tPevo.open();
        dm.tPevo.edit();
        dm.tPevoViol.setFilter({{QStringLiteral("REVKEY"), key}});
        dm.tPevoViol.open();
    }
};

} // namespace

class TstDataModule : public QObject {
    Q_OBJECT
private slots:
    void violationSaveRules_data();
    void violationSaveRules();
    void typeAndKeyFilledOnSave();
    void newViolationFailureIsReported();
    void totalOnlyWhileFinePageOpen();
    void deleteRebuildsOffer();
    void emptyReductionChoiceReadsZero();
    void releaseSavesOnlyNamedAssessment_data();
    void releaseSavesOnlyNamedAssessment();
    void clearedSelectionShowsNoViolation();
    void criteriaPointsByteForByte();
    void criteriaPointsOfOneCriterion();
    void importedViolationRule_data();
    void importedViolationRule();
    void missingTableStopsStartNamingIt();
    void closeFailureIsReported();
    void closeTablesReleasesEveryFile_data();
    void closeTablesReleasesEveryFile();
};

void TstDataModule::violationSaveRules_data()
{
    QTest::addColumn<bool>("listOpen");
    QTest::addColumn<bool>("printing");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("charged");
    QTest::addColumn<double>("fines");
    QTest::addColumn<int>("wantFound");
    QTest::addColumn<int>("wantChecked");
    QTest::addColumn<int>("wantCharged");
    QTest::addColumn<double>("wantFines");
    QTest::addColumn<QStringList>("messages");
    const QString m1 = QStringLiteral("# Discovered cannot be 0 or greater than # Checked.");
    const QString m2 = QStringLiteral("# Discovered or Checked cannot be greater than 9999.");
    QTest::newRow("0 and 0 on the list") << true << false << 0 << 0 << 0 << 100.0 << 1 << 1 << 0 << -1.0
                                         << QStringList{m1};
    QTest::newRow("15000 of 12000") << true << false << 15000 << 12000 << 1 << 100.0 << 9999 << 9999 << 1 << -1.0
                                    << QStringList{m1, m2};
    QTest::newRow("6 charged of 5") << true << false << 5 << 7 << 6 << 100.0 << 5 << 7 << 5 << -1.0 << QStringList{};
    QTest::newRow("printing keeps fines")
        << true << true << 2 << 4 << 1 << 300.0 << 2 << 4 << 1 << 300.0 << QStringList{};
    QTest::newRow("import keeps counts") << false << false << 0 << 0 << 3 << 250.0 << 1 << 1 << 3 << 250.0
                                         << QStringList{};
    QTest::newRow("import 6 of 5 kept") << false << false << 5 << 7 << 6 << 250.0 << 5 << 7 << 6 << 250.0
                                        << QStringList{};
}

void TstDataModule::violationSaveRules()
{
    QFETCH(bool, listOpen);
    QFETCH(bool, printing);
    QFETCH(int, found);
    QFETCH(int, checked);
    QFETCH(int, charged);
    QFETCH(double, fines);
    QFETCH(int, wantFound);
    QFETCH(int, wantChecked);
    QFETCH(int, wantCharged);
    QFETCH(double, wantFines);
    QFETCH(QStringList, messages);
    Fixture f;
    f.openAssessment(QStringLiteral("KEY1"));
    f.state.pages.list = listOpen;
    f.state.reportPrinting = printing;
    Dataset& v = f.dm.tPevoViol;
    v.append();
    v.setValue(QStringLiteral("VKEY"), QStringLiteral("395.8(a)"));
    v.setValue(QStringLiteral("VIOLDSCV"), found);
    v.setValue(QStringLiteral("VIOLCHKD"), checked);
    v.setValue(QStringLiteral("DOCUMENTED"), charged);
    v.setValue(QStringLiteral("FINES"), fines);
    v.post();
    QCOMPARE(f.ui.texts(), messages);
    for (const auto& m : f.ui.messages)
        QCOMPARE(m.kind, QStringLiteral("E"));
    v.refresh();
    QCOMPARE(v.integer(QStringLiteral("VIOLDSCV")), wantFound);
    QCOMPARE(v.integer(QStringLiteral("VIOLCHKD")), wantChecked);
    QCOMPARE(v.integer(QStringLiteral("DOCUMENTED")), wantCharged);
    QCOMPARE(v.number(QStringLiteral("FINES")), wantFines);
}

void TstDataModule::typeAndKeyFilledOnSave()
{
    Fixture f;
    f.openAssessment(QStringLiteral("O'NEIL01"));
    Dataset& v = f.dm.tPevoViol;
    v.append();
    v.setValue(QStringLiteral("REVKEY"), QStringLiteral("   "));       // blank key takes the open one
    v.setValue(QStringLiteral("VKEY"), QStringLiteral("395.8(e)(1)")); // charged as RKDL
    v.post();
    QCOMPARE(v.str(QStringLiteral("REVKEY")), QStringLiteral("O'NEIL01"));
    QCOMPARE(v.str(QStringLiteral("VIOLTYPE")), QStringLiteral("RKDL"));
    QVERIFY(v.boolean(QStringLiteral("FTCChecked")));
    // A key without a cross-reference row keeps an empty type.
    v.append();
    v.setValue(QStringLiteral("VKEY"), QStringLiteral("393.95(f)"));
    v.post();
    QVERIFY(v.str(QStringLiteral("VIOLTYPE")).isEmpty());
    QVERIFY(!v.boolean(QStringLiteral("FTCChecked")));
}

void TstDataModule::newViolationFailureIsReported()
{
    Fixture f;
    f.openAssessment(QStringLiteral("KEY1"));
    f.dm.hooks.fillNewViolation = [](Dataset&) { return false; };
    f.dm.tPevoViol.append();
    QCOMPARE(f.ui.texts(), QStringList{QStringLiteral("Unable to create Pevo Violation record.")});
    QCOMPARE(f.dm.tPevoViol.state(), Dataset::State::Insert); // left open for editing
}

void TstDataModule::totalOnlyWhileFinePageOpen()
{
    Fixture f;
    f.openAssessment(QStringLiteral("KEY1"));
    Dataset& v = f.dm.tPevoViol;
    v.append();
    v.setValue(QStringLiteral("VKEY"), QStringLiteral("395.8(a)"));
    v.setValue(QStringLiteral("VIOLDSCV"), 5);
    v.setValue(QStringLiteral("VIOLCHKD"), 9);
    v.setValue(QStringLiteral("DOCUMENTED"), 3);
    v.setValue(QStringLiteral("FINES"), 1234.5678);
    v.post();
    QVERIFY(v.isNull(QStringLiteral("Total")));
    f.state.pages.fine = true;
    v.refresh();
    QCOMPARE(v.number(QStringLiteral("Total")), 3703.7034);
}

void TstDataModule::deleteRebuildsOffer()
{
    Fixture f;
    f.openAssessment(QStringLiteral("KEY1"));
    int rebuilt = 0;
    f.dm.hooks.rebuildCatalogueOffer = [&] { ++rebuilt; };
    Dataset& v = f.dm.tPevoViol;
    v.append();
    v.setValue(QStringLiteral("VKEY"), QStringLiteral("395.8(a)"));
    v.post();
    v.remove();
    QCOMPARE(rebuilt, 1);
    QVERIFY(v.isEmpty());
}

void TstDataModule::emptyReductionChoiceReadsZero()
{
    PEVO_FILES_ONLY();
    Fixture f;
    const QString pevo = f.file(QStringLiteral("Pevo.DB"));
    test::execOnFile(pevo, QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES ('A1', 'ALPHA')"));
    test::execOnFile(pevo, QStringLiteral("INSERT INTO Pevo (REVKEY, NAME, RESERVED4) VALUES ('B1', 'BETA', '1')"));
    f.start();
    f.store.detachAll();
    QCOMPARE(test::scalarOnFile(pevo, QStringLiteral("SELECT RESERVED4 FROM Pevo WHERE REVKEY = 'A1'")).toString(),
             QStringLiteral("0"));
    QCOMPARE(test::scalarOnFile(pevo, QStringLiteral("SELECT RESERVED4 FROM Pevo WHERE REVKEY = 'B1'")).toString(),
             QStringLiteral("1"));
    QVERIFY(!f.dm.tPevo.isOpen()); // the case tables are left closed
}

void TstDataModule::releaseSavesOnlyNamedAssessment_data()
{
    QTest::addColumn<bool>("subjectOpen");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<bool>("saved");
    QTest::newRow("name filled") << true << "ACME HAULING" << true;
    QTest::newRow("name emptied") << true << "" << false;
    QTest::newRow("no subject page") << false << "ACME HAULING" << false;
}

void TstDataModule::releaseSavesOnlyNamedAssessment()
{
    QFETCH(bool, subjectOpen);
    QFETCH(QString, nameField);
    QFETCH(bool, saved);
    Fixture f;
    f.openAssessment(QStringLiteral("KEY1"));
    f.state.pages.subject = subjectOpen;
    f.state.pages.subjectName = nameField;
    f.dm.tPevo.setValue(QStringLiteral("FED_NUM"), QStringLiteral("1234567"));
    f.dm.ReleaseCaseTables();
    QVERIFY(!f.dm.tPevo.isOpen() && !f.dm.tPevoViol.isOpen() && !f.dm.tOverFlow.isOpen());
    QVERIFY(f.dm.tPevo.filter().isEmpty() && f.dm.tPevoViol.filter().isEmpty());
    f.store.detachAll();
    QSqlQuery stored = f.store.exec(QStringLiteral("SELECT FED_NUM FROM Pevo"));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toString(), saved ? QStringLiteral("1234567") : QString());
}

void TstDataModule::clearedSelectionShowsNoViolation()
{
    Fixture f;
    f.openAssessment(QStringLiteral("KEY1"));
    f.dm.tPevoViol.append();
    f.dm.tPevoViol.setValue(QStringLiteral("VKEY"), QStringLiteral("395.8(a)"));
    f.dm.tPevoViol.post();
    f.dm.tPevo.cancel();
    f.dm.tPevo.close();
    f.dm.tPevo.clearFilter();
    f.dm.tPevoViol.close();
    f.dm.tPevoViol.clearFilter();
    f.dm.ClearViolationSelection();
    QVERIFY(f.dm.tPevo.isOpen() && f.dm.tOverFlow.isOpen());
    QVERIFY(f.dm.tPevoViol.isOpen());
    QVERIFY(f.dm.tPevoViol.isEmpty());
}

void TstDataModule::criteriaPointsByteForByte()
{
    PEVO_FILES_ONLY();
    Fixture f;
    const QString culp = f.file(QStringLiteral("CulpabilityLU.DB"));
    test::execOnFile(culp, QStringLiteral("DELETE FROM CulpabilityLU"));
    f.start();
    QCOMPARE(f.dm.BuildCriteriaPoints(QStringLiteral("CulpabilityLU")), QString());
    f.store.detachAll();
    test::execOnFile(
        culp, QStringLiteral("INSERT INTO CulpabilityLU (Score, Text) VALUES (0, 'Low'), (5, 'Severe'), (9, 'High')"));
    const QString want = QStringLiteral("\n\r0 Low (# violations discovered / # records checked < 10% OR if Single "
                                        "Incident or Individual case and 1 of 1)"
                                        "\n\r5 Severe"
                                        "\n\r9 High (# violations discovered / # records checked >= 10%)");
    QCOMPARE(f.dm.BuildCriteriaPoints(QStringLiteral("CulpabilityLU")), want);
    QVERIFY(!f.dm.qryCriteria.isOpen());
}

void TstDataModule::criteriaPointsOfOneCriterion()
{
    PEVO_FILES_ONLY();
    Fixture f;
    const QString crit = f.file(QStringLiteral("HHGCrit.DB"));
    test::execOnFile(crit, QStringLiteral("DELETE FROM HHGCrit"));
    test::execOnFile(crit,
                     QStringLiteral("INSERT INTO HHGCrit (CaseType, Criterion, Score, Text) VALUES "
                                    "('G', 'M', 10, 'Harm \"quoted\"'), ('G', 'P', 20, 'Paid back')"));
    f.start();
    QCOMPARE(f.dm.BuildCriteriaPoints(QStringLiteral("HHGCrit"), QStringLiteral("M")),
             QStringLiteral("\n\r10 Harm \"quoted\""));
    QCOMPARE(f.dm.BuildCriteriaPoints(QStringLiteral("HHGCrit"), QStringLiteral("P")),
             QStringLiteral("\n\r20 Paid back"));
    QCOMPARE(f.dm.BuildCriteriaPoints(QStringLiteral("HHGCrit"), QStringLiteral("\" or 1=1 --")), QString());
}

void TstDataModule::importedViolationRule_data()
{
    QTest::addColumn<bool>("pageOpen");
    QTest::addColumn<QString>("use");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("wantFound");
    QTest::addColumn<bool>("message");
    QTest::newRow("used, 5 of 2") << true << "1" << 5 << 2 << 2 << true;
    QTest::newRow("used, 0 checked") << true << "1" << 3 << 0 << 0 << true;
    QTest::newRow("not used") << true << "0" << 5 << 2 << 5 << false;
    QTest::newRow("page closed") << false << "1" << 5 << 2 << 5 << false;
    QTest::newRow("fine counts") << true << "1" << 2 << 5 << 2 << false;
}

void TstDataModule::importedViolationRule()
{
    QFETCH(bool, pageOpen);
    QFETCH(QString, use);
    QFETCH(int, found);
    QFETCH(int, checked);
    QFETCH(int, wantFound);
    QFETCH(bool, message);
    Fixture f;
    f.openAssessment(QStringLiteral("KEY1"));
    f.state.pages.tolvoList = pageOpen;
    Dataset& t = f.dm.tTolvoViol;
    t.open();
    t.append();
    t.setValue(QStringLiteral("VKEY"), QStringLiteral("395.8(a)"));
    t.setValue(QStringLiteral("USE"), use);
    t.setValue(QStringLiteral("VIOLDSCV"), found);
    t.setValue(QStringLiteral("VIOLCHKD"), checked);
    t.post();
    QCOMPARE(t.str(QStringLiteral("REVKEY")), QStringLiteral("KEY1"));
    QCOMPARE(t.integer(QStringLiteral("VIOLDSCV")), wantFound);
    const QStringList want = message
        ? QStringList{QStringLiteral("# Discovered cannot be 0 or greater than # Checked.\n\r"
                                     "To use this violation you must correct this error in TOLVO.")}
        : QStringList{};
    QCOMPARE(f.ui.texts(), want);
}

void TstDataModule::missingTableStopsStartNamingIt()
{
    PEVO_FILES_ONLY();
    Fixture f;
    QVERIFY(QFile::remove(f.file(QStringLiteral("PevoFines.db"))));
    try {
        f.start();
        QFAIL("start-up must fail");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QLatin1String("PevoFines.db")), qPrintable(e.message()));
    }
}

void TstDataModule::closeFailureIsReported()
{
    Fixture f;
    f.openAssessment(QStringLiteral("KEY1"));
    f.dm.tTolvoViol.open();
    f.dm.tTolvoViol.append(); // VKEY is required: saving it fails
    f.dm.tTolvoViol.setValue(QStringLiteral("USE"), QStringLiteral("0"));
    QVERIFY_THROWS_EXCEPTION(PevoError, f.dm.CloseTables());
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages[0].text, QStringLiteral("Unable to access database tables."));
    QCOMPARE(f.ui.messages[0].seconds, 1.5);
}

// Table files of the data folder this process holds open, as the system sees them.
static QStringList openTableFiles(const QString& folder)
{
    QStringList open;
    const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
    for (const QFileInfo& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(prefix) && !QFileInfo(target).fileName().startsWith(QLatin1String(".pevo-catalog")))
            open << QFileInfo(target).fileName();
    }
    return open;
}

void TstDataModule::closeTablesReleasesEveryFile_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::newRow("all well") << "";
    QTest::newRow("damaged PevoViol.DB") << "damaged";
    QTest::newRow("unsaved import row") << "unsaved";
}

void TstDataModule::closeTablesReleasesEveryFile()
{
    PEVO_FILES_ONLY();
    QFETCH(QString, trouble);
    Fixture f;
    f.openAssessment(QStringLiteral("KEY1"));
    f.dm.tTolvoViol.open();
    QVERIFY(!openTableFiles(f.home.dataFolder()).isEmpty());
    if (trouble == QLatin1String("damaged")) {
        f.dm.tPevoViol.close();
        f.store.detachAll();
        test::spoilFile(f.file(QStringLiteral("PevoViol.DB")));
    } else if (trouble == QLatin1String("unsaved")) {
        f.dm.tTolvoViol.append(); // VKEY is required: saving it fails
        f.dm.tTolvoViol.setValue(QStringLiteral("USE"), QStringLiteral("0"));
    }
    // A damaged table that is already closed is not read again; a save that fails is reported.
    if (trouble == QLatin1String("unsaved"))
        QVERIFY_THROWS_EXCEPTION(PevoError, f.dm.CloseTables());
    else
        f.dm.CloseTables();
    QCOMPARE(openTableFiles(f.home.dataFolder()), QStringList());
}

QTEST_GUILESS_MAIN(TstDataModule)
#include "tst_datamodule.moc"
