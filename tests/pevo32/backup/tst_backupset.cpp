#include "TableRows.h"
#include "TestHome.h"

#include "backup/BackupSet.h"
#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/TableFile.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace pevo;

namespace {

BraConfig config()
{
    BraConfig c;
    c.table = QStringLiteral("Pevo.DB");
    c.childTables = {QStringLiteral("PevoViol.DB"), QStringLiteral("RepMain2.DB")};
    return c;
}

void makeSet(const QString& folder, const BraConfig& c)
{
    for (const QString& f : c.tableFiles())
        createSetTables(folder, {backupSetTableDef(f, schema::findTable(f)->fields)});
}

} // namespace

class TestBackupSet : public QObject {
    Q_OBJECT
private slots:
    void setTableHasLiveFieldsAndStamps();
    void setTableHasNoIndexOrKey();
    void recognisesASet_data();
    void recognisesASet();
    void copyRecordsRules();
    void copyRecordsLeavesOutNamedFields();
    void copyGoesByFieldName_data();
    void copyGoesByFieldName();
    void identityPicksOneCopy();
    void transactionIsWholeOverEveryTable();
    void connectionNamesMissingMainTable();
    void comparisonFindsEveryDifference_data();
    void comparisonFindsEveryDifference();
};

void TestBackupSet::setTableHasLiveFieldsAndStamps()
{
    QTemporaryDir dir;
    const TableDef* live = schema::findTable("PevoViol.DB");
    createSetTables(dir.path(), {backupSetTableDef("PevoViol.DB", liveTableFields(dir.path(), "PevoViol.DB"))});
    TableFile file(QDir(dir.path()).filePath("PevoViol.DB"));
    const QList<FieldDef> fields = declaredFields(file.database(), "main", "PevoViol");
    QCOMPARE(fields.size(), live->fields.size() + 2);
    for (int i = 0; i < live->fields.size(); ++i) {
        QCOMPARE(fields[i].name, live->fields[i].name);
        QCOMPARE(int(fields[i].type), int(live->fields[i].type));
        QCOMPARE(fields[i].size, live->fields[i].size);
    }
    QCOMPARE(fields[live->fields.size()].name, kTimeBack);
    QCOMPARE(int(fields[live->fields.size()].type), int(FieldType::Text));
    QCOMPARE(fields[live->fields.size()].size, 5);
    QCOMPARE(fields.last().name, kDateBack);
    QCOMPARE(int(fields.last().type), int(FieldType::Date));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1); // nothing left beside it
}

void TestBackupSet::setTableHasNoIndexOrKey()
{
    QTemporaryDir dir;
    createSetTables(dir.path(), {backupSetTableDef("Pevo.DB", schema::findTable("Pevo")->fields)});
    const QString file = QDir(dir.path()).filePath("Pevo.DB");
    QCOMPARE(test::scalarOnFile(file, "SELECT count(*) FROM sqlite_master WHERE type = 'index'").toInt(), 0);
    // The same subject may be held twice.
    test::execOnFile(file,
                     "INSERT INTO Pevo (REVKEY, NAME, TimeBack, DateBack) VALUES ('K1', 'N', '10:00', '2026-01-01')");
    test::execOnFile(file,
                     "INSERT INTO Pevo (REVKEY, NAME, TimeBack, DateBack) VALUES ('K1', 'N', '10:01', '2026-01-01')");
    QCOMPARE(test::scalarOnFile(file, "SELECT count(*) FROM Pevo").toInt(), 2);
}

void TestBackupSet::recognisesASet_data()
{
    QTest::addColumn<QString>("createSql");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("isSet");
    QTest::newRow("TimeBack") << "CREATE TABLE Pevo (REVKEY VARCHAR(13), TimeBack VARCHAR(5))"
                              << "Pevo.DB" << true;
    QTest::newRow("datebback only, other case") << "CREATE TABLE PEVO (REVKEY VARCHAR(13), dateback DATE)"
                                                << "PEVO.db" << true;
    QTest::newRow("live table") << "CREATE TABLE Pevo (REVKEY VARCHAR(13))"
                                << "Pevo.DB" << false;
    QTest::newRow("no main table") << "CREATE TABLE Other (TimeBack VARCHAR(5))"
                                   << "Other.DB" << false;
}

void TestBackupSet::recognisesASet()
{
    QFETCH(QString, createSql);
    QFETCH(QString, fileName);
    QFETCH(bool, isSet);
    QTemporaryDir dir;
    test::execOnFile(QDir(dir.path()).filePath(fileName), createSql);
    QCOMPARE(holdsBackupSet(dir.path(), config()), isSet);
}

void TestBackupSet::copyRecordsRules()
{
    test::TestHome home;
    TableStore store(home.dataFolder());
    test::addRow(store, "PevoViol", {{"REVKEY", "K1"}, {"VKEY", "A"}, {"DESCRIPTN", "007"}});
    test::addRow(store, "PevoViol", {{"REVKEY", "K2"}, {"VKEY", "B"}});
    test::addRow(store, "PevoViol", {{"REVKEY", "K1"}, {"VKEY", "C"}});
    QTemporaryDir dir;
    const BraConfig c = config();
    makeSet(dir.path(), c);
    // An earlier copy in the set numbers the set's rows on.
    test::execOnFile(QDir(dir.path()).filePath("PevoViol.DB"), "INSERT INTO PevoViol (REVKEY) VALUES ('K0')");
    BackupSetConnection set(dir.path(), c);
    store.attach({"PevoViol"});
    const TableSide live{store.database(), "\"PevoViol\".\"PevoViol\"", schema::findTable("PevoViol")->fields};
    BackupSetConnection::Transaction tx(set);
    RecordCopier copier(live, "\"REVKEY\" = ?", set.side("PevoViol.DB"), {}, {kTimeBack, kDateBack});
    const int copied = copier.copy({"K1"}, {"10:00", "2026-01-02"});
    tx.commit();
    QCOMPARE(copied, 2);
    QSqlQuery q = set.run("SELECT REVKEY, VKEY, DESCRIPTN, TimeBack, DateBack, Record FROM PevoViol.PevoViol "
                          "ORDER BY rowid");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("K0"));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("A"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("007"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("10:00"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("2026-01-02"));
    QCOMPARE(q.value(5).toInt(), 2); // the autoinc is the set's own
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("C"));
    QVERIFY(!q.next());
}

void TestBackupSet::copyRecordsLeavesOutNamedFields()
{
    QTemporaryDir dir;
    const BraConfig c = config();
    makeSet(dir.path(), c);
    const QString file = QDir(dir.path()).filePath("Pevo.DB");
    test::execOnFile(file,
                     "INSERT INTO Pevo (REVKEY, NAME, TimeBack, DateBack) VALUES ('K1', 'Acme', '10:00', "
                     "'2026-01-02')");
    test::execOnFile(file, "CREATE TABLE Target (REVKEY VARCHAR(13), NAME VARCHAR(40), Other VARCHAR(2))");
    BackupSetConnection set(dir.path(), c);
    const TableSide target{set.database(), "\"main\".\"Target\"", declaredFields(set.database(), "main", "Target")};
    QCOMPARE(RecordCopier(set.side("Pevo.DB"), {}, target, {"name"}).copy({}), 1);
    QSqlQuery q = set.run("SELECT REVKEY, NAME FROM Target");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("K1"));
    QVERIFY(q.value(1).isNull());
}

void TestBackupSet::copyGoesByFieldName_data()
{
    QTest::addColumn<bool>("oneConnection");
    QTest::newRow("row by row across connections") << false;
    QTest::newRow("in one statement on the set's connection") << true;
}

// A set table whose fields stand in another order than the live table's: each value still lands
// in the field of its name.
void TestBackupSet::copyGoesByFieldName()
{
    QFETCH(bool, oneConnection);
    test::TestHome home;
    TableStore store(home.dataFolder());
    test::addRow(store, "PevoViol", {{"REVKEY", "K1"}, {"VKEY", "A"}, {"DESCRIPTN", "first"}, {"TAG", "T"}});
    QTemporaryDir dir;
    const BraConfig c = config();
    makeSet(dir.path(), c);
    TableDef reversed = backupSetTableDef("PevoViol.DB", schema::findTable("PevoViol")->fields);
    std::reverse(reversed.fields.begin(), reversed.fields.end());
    QVERIFY(QFile::remove(QDir(dir.path()).filePath("PevoViol.DB")));
    createSetTables(dir.path(), {reversed});
    BackupSetConnection set(dir.path(), c);
    store.attach({"PevoViol"});
    TableSide live{store.database(), "\"PevoViol\".\"PevoViol\"", schema::findTable("PevoViol")->fields};
    if (oneConnection) {
        const QString source = set.attachSource(store.filePath("PevoViol"));
        QVERIFY(!source.isEmpty());
        live.db = set.database();
        live.table = quoted(source) + ".\"PevoViol\"";
    }
    BackupSetConnection::Transaction tx(set);
    RecordCopier copier(live, "\"REVKEY\" = ?", set.side("PevoViol.DB"), {}, {kTimeBack, kDateBack});
    QCOMPARE(copier.copy({"K1"}, {"10:00", "2026-01-02"}), 1);
    tx.commit();
    QSqlQuery q = set.run("SELECT REVKEY, VKEY, DESCRIPTN, TAG, TimeBack, DateBack FROM PevoViol.PevoViol");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("K1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("A"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("first"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("T"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("10:00"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("2026-01-02"));
    QVERIFY(!q.next());
}

void TestBackupSet::identityPicksOneCopy()
{
    QTemporaryDir dir;
    const BraConfig c = config();
    makeSet(dir.path(), c);
    const QString file = QDir(dir.path()).filePath("Pevo.DB");
    test::execOnFile(file,
                     "INSERT INTO Pevo (REVKEY, NAME, TimeBack, DateBack) VALUES ('K1', 'N', '10:00', '2026-01-02')");
    test::execOnFile(file,
                     "INSERT INTO Pevo (REVKEY, NAME, TimeBack, DateBack) VALUES ('K1', 'N', '10:01', '2026-01-02')");
    BackupSetConnection set(dir.path(), c);
    QCOMPARE(runTimeText(QTime(9, 5, 59)), QStringLiteral("09:05"));
    QSqlQuery q = set.run("SELECT count(*) FROM " + set.qualified("Pevo.DB") + " WHERE " + identityCondition(c),
                          identityValues({"K1", "10:01", QDate(2026, 1, 2)}));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestBackupSet::transactionIsWholeOverEveryTable()
{
    QTemporaryDir dir;
    const BraConfig c = config();
    makeSet(dir.path(), c);
    {
        BackupSetConnection set(dir.path(), c);
        QCOMPARE(set.tables(), c.tableFiles());
        BackupSetConnection::Transaction tx(set);
        set.run("INSERT INTO " + set.qualified("Pevo.DB") + " (REVKEY, NAME) VALUES ('K1', 'N')");
        set.run("INSERT INTO " + set.qualified("RepMain2.DB") + " (Revkey) VALUES ('K1')");
    } // not committed
    QCOMPARE(test::scalarOnFile(QDir(dir.path()).filePath("Pevo.DB"), "SELECT count(*) FROM Pevo").toInt(), 0);
    QCOMPARE(test::scalarOnFile(QDir(dir.path()).filePath("RepMain2.DB"), "SELECT count(*) FROM RepMain2").toInt(), 0);
}

void TestBackupSet::connectionNamesMissingMainTable()
{
    QTemporaryDir dir;
    try {
        BackupSetConnection set(dir.path(), config());
        QFAIL("no error");
    } catch (const PevoError& e) {
        QVERIFY(e.message().contains(QDir::toNativeSeparators(dir.path())));
        QVERIFY(e.message().contains("Pevo.DB"));
    }
}

void TestBackupSet::comparisonFindsEveryDifference_data()
{
    QTest::addColumn<QString>("change"); // run on the set after it was filled as a true copy
    QTest::addColumn<QString>("found");  // what the comparison says; empty: nothing differs
    const QString k2 = QStringLiteral("REVKEY = 'K2' AND TimeBack = '10:30'");
    QTest::newRow("a true copy") << QString() << QString();
    QTest::newRow("another copy of the subject differs")
        << "INSERT INTO PevoViol VALUES ('K1', 'other', 1, '09:00', '2026-12-01')" << QString();
    QTest::newRow("a value") << "UPDATE PevoViol SET VKEY = '395.8(b)' WHERE " + k2 << "K2: the field VKEY differs";
    QTest::newRow("integer against real")
        << "UPDATE PevoViol SET FINES = 100.0 WHERE " + k2 << "K2: the field FINES differs";
    QTest::newRow("number against text") << "UPDATE PevoViol SET FINES = '100' WHERE " + k2
                                         << "K2: the field FINES differs";
    QTest::newRow("empty against null") << "UPDATE PevoViol SET VKEY = '' WHERE REVKEY = 'K1' AND VKEY IS NULL"
                                        << "K1: the field VKEY differs";
    QTest::newRow("a row missing") << "DELETE FROM PevoViol WHERE rowid = 1"
                                   << "K1: holds 1 of its 2 rows";
    QTest::newRow("a row more") << "INSERT INTO PevoViol VALUES ('K2', 'x', 1, '10:30', '2026-12-01')"
                                << "K2: holds 2 of its 1 rows";
    QTest::newRow("a subject missing") << "DELETE FROM PevoViol WHERE " + k2 << "K2: holds 0 of its 1 rows";
    QTest::newRow("rows in another order") << "UPDATE PevoViol SET VKEY = CASE WHEN VKEY IS NULL THEN '395.8(a)' "
                                              "ELSE NULL END WHERE REVKEY = 'K1'"
                                           << "K1: the field VKEY differs";
}

// The read-back before a subject leaves the live tables: rows match one for one in row order,
// every field of the same kind and byte for byte; copies of other runs do not count.
void TestBackupSet::comparisonFindsEveryDifference()
{
    QFETCH(QString, change);
    QFETCH(QString, found);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("live"));
    QDir().mkpath(dir.filePath("set"));
    const QString liveFile = dir.filePath("live/PevoViol.DB");
    const QString setFile = dir.filePath("set/PevoViol.DB");
    const QString rows = QStringLiteral("('K1', '395.8(a)', 100%1), ('K1', NULL, 2.5%1), ('K2', '390.35', 100%1)");
    {
        TableFile live(liveFile);
        live.run("CREATE TABLE PevoViol (REVKEY TEXT, VKEY TEXT, FINES)");
        live.run("INSERT INTO PevoViol VALUES " + rows.arg(QString()));
        TableFile set(setFile);
        set.run("CREATE TABLE PevoViol (REVKEY TEXT, VKEY TEXT, FINES, TimeBack TEXT, DateBack TEXT)");
        set.run("INSERT INTO PevoViol VALUES " + rows.arg(QStringLiteral(", '10:30', '2026-12-01'")));
        if (!change.isEmpty())
            set.run(change);
    }
    const QList<CopyIdentity> copies{{"K1", "10:30", QDate(2026, 12, 1)}, {"K2", "10:30", QDate(2026, 12, 1)}};
    const QString said = differenceFromLive(setFile, liveFile, config(), {"VKEY", "FINES"}, copies);
    if (found.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.endsWith(found) && said.contains(QDir::toNativeSeparators(setFile)), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestBackupSet)
#include "tst_backupset.moc"
