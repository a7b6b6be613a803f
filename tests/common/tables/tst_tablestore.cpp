#include "TestHome.h"
#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace pevo;

class TstTableStore : public QObject {
    Q_OBJECT
private slots:
    void everyTableFileHoldsItsOneTable();
    void fieldTypesReadBack();
    void namesResolveInAnyCase_data();
    void namesResolveInAnyCase();
    void missingOrBrokenTableIsNamed_data();
    void missingOrBrokenTableIsNamed();
    void changeOverSeveralFilesRollsBackWhole();
    void committedChangeReachesEveryFile();
    void moreTablesThanAttachSlots();
    void readOnlyFileStaysBesideTheTables();
    void everyOrderIsServedByAnIndex();
    void statementsReadThroughIndexes_data();
    void statementsReadThroughIndexes();
    void twoFilesForOneTableRefused();
    void walFileSwitchedToRollbackJournal();
    void walFileInUseRefused();
    void changeHoldsItsFilesAtOnce_data();
    void changeHoldsItsFilesAtOnce();
    void foldersAtFaultAreNamed_data();
    void foldersAtFaultAreNamed();
    void tableReplacedWhileOpenIsNamed_data();
    void tableReplacedWhileOpenIsNamed();
};

void TstTableStore::everyTableFileHoldsItsOneTable()
{
    test::TestHome home;
    for (const TableDef& def : schema::tablesOf(TableFolder::Data)) {
        const QString file = QDir(home.dataFolder()).filePath(def.fileName);
        QVERIFY2(QFile::exists(file), qPrintable(def.fileName));
        const QString tables =
            test::scalarOnFile(
                file,
                QStringLiteral(
                    "SELECT group_concat(name) FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence'"))
                .toString();
        QCOMPARE(tables, def.tableName());
        const int columns =
            test::scalarOnFile(file,
                               QStringLiteral("SELECT count(*) FROM pragma_table_info('%1')").arg(def.tableName()))
                .toInt();
        QCOMPARE(columns, def.fields.size());
    }
}

void TstTableStore::fieldTypesReadBack()
{
    for (const TableDef& def : schema::allTables())
        for (const FieldDef& f : def.fields) {
            FieldType t;
            int size = -1;
            QVERIFY2(parseSqlType(sqlType(f), &t, &size), qPrintable(f.name));
            QCOMPARE(int(t), int(f.type));
            QCOMPARE(size, f.size);
        }
}

void TstTableStore::namesResolveInAnyCase_data()
{
    QTest::addColumn<QString>("fileOnDisk");
    QTest::addColumn<QString>("asked");
    QTest::newRow("upper file") << "PEVO.DB"
                                << "Pevo";
    QTest::newRow("lower file") << "pevo.db"
                                << "Pevo.DB";
    QTest::newRow("mixed ask") << "GravityLU.DB"
                               << "gravitylu.DB";
}

void TstTableStore::namesResolveInAnyCase()
{
    QFETCH(QString, fileOnDisk);
    QFETCH(QString, asked);
    test::TestHome home;
    const QDir dir(home.dataFolder());
    const TableDef* def = schema::findTable(asked);
    QVERIFY(def);
    QVERIFY(QFile::rename(dir.filePath(def->fileName), dir.filePath(fileOnDisk + QStringLiteral(".tmp"))));
    QVERIFY(QFile::rename(dir.filePath(fileOnDisk + QStringLiteral(".tmp")), dir.filePath(fileOnDisk)));
    TableStore store(home.dataFolder());
    QCOMPARE(QFileInfo(store.filePath(asked)).fileName(), fileOnDisk);
    Dataset ds(store, QStringLiteral("ds"));
    ds.setTableName(asked);
    ds.open(); // must find the file, not create a new one
    QVERIFY(!QFile::exists(dir.filePath(def->fileName)) || def->fileName == fileOnDisk);
}

void TstTableStore::missingOrBrokenTableIsNamed_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("told");
    QTest::newRow("missing") << "remove"
                             << "ExtentLU.DB";
    QTest::newRow("not a database") << "garbage"
                                    << "ExtentLU.DB";
    QTest::newRow("other table inside") << "wrongtable"
                                        << "holds no table ExtentLU";
    QTest::newRow("field of another kind") << "CREATE TABLE ExtentLU (Score DATE, Text VARCHAR(120), Extra INTEGER)"
                                           << "its field Score is declared as a date, not a number";
    QTest::newRow("field missing") << "CREATE TABLE ExtentLU (Score SMALLINT)"
                                   << "lacks the field Text";
}

void TstTableStore::missingOrBrokenTableIsNamed()
{
    QFETCH(QString, damage);
    QFETCH(QString, told);
    test::TestHome home;
    const QString file = QDir(home.dataFolder()).filePath(QStringLiteral("ExtentLU.DB"));
    QFile::remove(file);
    if (damage == QLatin1String("garbage")) {
        test::spoilFile(file);
    } else if (damage == QLatin1String("wrongtable")) {
        test::execOnFile(file, QStringLiteral("CREATE TABLE Something (a INTEGER)"));
    } else if (damage.startsWith(QLatin1String("CREATE"))) {
        test::execOnFile(file, damage);
    }
    TableStore store(home.dataFolder());
    Dataset ds(store, QStringLiteral("tExtentLU"));
    ds.setTableName(QStringLiteral("ExtentLU"));
    try {
        ds.open();
        QFAIL("opening a damaged table must fail");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QLatin1String("ExtentLU.DB")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(told), qPrintable(e.message()));
    }
    QVERIFY(!ds.isOpen());
    if (damage == QLatin1String("remove"))
        QVERIFY2(!QFile::exists(file), "a missing table must not be created by opening it");
}

void TstTableStore::changeOverSeveralFilesRollsBackWhole()
{
    test::TestHome home;
    TableStore store(home.dataFolder());
    try {
        TableStore::Transaction tx(store, {QStringLiteral("Pevo"), QStringLiteral("PevoViol")});
        store.exec(QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES (?, ?)"),
                   {QStringLiteral("K1"), QStringLiteral("ACME")});
        store.exec(QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY) VALUES (?, ?)"),
                   {QStringLiteral("K1"), QStringLiteral("395.8(a)")});
        store.exec(QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY) VALUES (NULL, 'x')")); // REVKEY is required
        tx.commit();
        QFAIL("the third statement must fail");
    } catch (const PevoError&) { }
    store.detachAll();
    QCOMPARE(
        test::scalarOnFile(store.filePath(QStringLiteral("Pevo")), QStringLiteral("SELECT count(*) FROM Pevo")).toInt(),
        0);
    QCOMPARE(
        test::scalarOnFile(store.filePath(QStringLiteral("PevoViol")), QStringLiteral("SELECT count(*) FROM PevoViol"))
            .toInt(),
        0);
}

void TstTableStore::committedChangeReachesEveryFile()
{
    test::TestHome home;
    {
        TableStore store(home.dataFolder());
        TableStore::Transaction tx(store, {QStringLiteral("Pevo"), QStringLiteral("OverFlows")});
        store.exec(QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES (?, ?)"),
                   {QStringLiteral("K1"), QStringLiteral("ACME")});
        store.exec(QStringLiteral("INSERT INTO OverFlows (Revkey) VALUES (?)"), {QStringLiteral("K1")});
        tx.commit();
    }
    QCOMPARE(test::scalarOnFile(QDir(home.dataFolder()).filePath(QStringLiteral("Pevo.DB")),
                                QStringLiteral("SELECT count(*) FROM Pevo"))
                 .toInt(),
             1);
    QCOMPARE(test::scalarOnFile(QDir(home.dataFolder()).filePath(QStringLiteral("OverFlows.db")),
                                QStringLiteral("SELECT count(*) FROM OverFlows"))
                 .toInt(),
             1);
}

void TstTableStore::moreTablesThanAttachSlots()
{
    test::TestHome home;
    TableStore store(home.dataFolder());
    QList<Dataset*> all;
    for (const TableDef& def : schema::tablesOf(TableFolder::Data)) {
        auto* ds = new Dataset(store, def.tableName(), this);
        ds->setTableName(def.tableName());
        ds->open();
        all << ds;
    }
    // Every dataset still writes after the others took the attach slots.
    Dataset& pevo = *all.first();
    pevo.append();
    pevo.setValue(QStringLiteral("REVKEY"), QStringLiteral("K9"));
    pevo.setValue(QStringLiteral("NAME"), QStringLiteral("LAST CARRIER"));
    pevo.post();
    QVERIFY(pevo.value(QStringLiteral("RESERVED5")).toInt() > 0);
    qDeleteAll(all);
}

// A file of another folder attached read-only is read beside the tables, never written, and not
// pushed out by the tables; it takes an attach slot only while one is free.
void TstTableStore::readOnlyFileStaysBesideTheTables()
{
    test::TestHome home;
    QTemporaryDir other;
    const QString file = other.filePath(QStringLiteral("Other.DB"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE Other (Name TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Other VALUES ('kept')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    TableStore store(home.dataFolder());
    const QString schema = store.attachReadOnly(file, {});
    QVERIFY(!schema.isEmpty());
    const QString read = QStringLiteral("SELECT Name FROM \"%1\".Other").arg(schema);
    QVERIFY_THROWS_EXCEPTION(PevoError,
                             store.exec(QStringLiteral("INSERT INTO \"%1\".Other VALUES ('x')").arg(schema)));
    QStringList tables;
    for (const TableDef& def : schema::tablesOf(TableFolder::Data))
        tables << def.tableName();
    for (const QString& t : tables)
        store.attach({t});
    store.attach({QStringLiteral("Pevo")});
    QCOMPARE(store.exec(read).next(), true);
    // The tables make room but those still needed; the ten slots are then full.
    const QStringList keep{QStringLiteral("Pevo")};
    QStringList more;
    for (QString s = store.attachReadOnly(file, keep); !s.isEmpty(); s = store.attachReadOnly(file, keep))
        more << s;
    QCOMPARE(more.size(), 8);
    store.attach({tables.last()}); // a table pushes out another table, not a read-only file
    QCOMPARE(store.exec(read).next(), true);
    for (const QString& s : more)
        store.releaseReadOnly(s);
    store.detachAll();
    QVERIFY_THROWS_EXCEPTION(PevoError, store.exec(read));
}

// Every order and detail link (a prefix of an order) is served by an index of the table file, so
// the cost of reading one assessment does not grow with the stored history.
void TstTableStore::everyOrderIsServedByAnIndex()
{
    test::TestHome home;
    for (const TableDef& def : schema::tablesOf(TableFolder::Data)) {
        if (def.indexFields.isEmpty())
            continue;
        const QString file = QDir(home.dataFolder()).filePath(def.fileName);
        const QString wanted = def.indexFields.join(QLatin1Char(','));
        const QString found =
            test::scalarOnFile(file,
                               QStringLiteral("SELECT group_concat(cols, '|') FROM (SELECT (SELECT group_concat(name) "
                                              "FROM pragma_index_info(l.name)) AS cols "
                                              "FROM pragma_index_list('%1') AS l)")
                                   .arg(def.tableName()))
                .toString();
        QVERIFY2(found.split(QLatin1Char('|')).contains(wanted, Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("%1: indexes %2, wanted %3").arg(def.fileName, found, wanted)));
    }
}

void TstTableStore::statementsReadThroughIndexes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    // The statement a violation dataset restricted to one assessment reads with.
    QTest::newRow("violations of one assessment") << "SELECT rowid, * FROM PevoViol.PevoViol WHERE \"REVKEY\" = ? "
                                                     "ORDER BY \"REVKEY\", \"VKEY\", \"Record\", rowid"
                                                  << "USING INDEX PevoViol_order (REVKEY=?)";
    // The start-up clean-ups, over indexes that hold only the rows they look for.
    QTest::newRow("orphan violations") << "DELETE FROM PevoViol WHERE " + schema::kBlankViolationKey
                                       << "USING INDEX PevoViol_blank_key";
    QTest::newRow("unset reduction choice")
        << "UPDATE Pevo SET RESERVED4 = ? WHERE " + schema::kUnsetReductionChoice << "USING INDEX Pevo_unset_reduction";
}

void TstTableStore::statementsReadThroughIndexes()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    test::TestHome home;
    TableStore store(home.dataFolder());
    QSqlQuery q = store.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql,
                             sql.count(QLatin1Char('?')) ? QVariantList{QStringLiteral("K1")} : QVariantList{});
    QStringList plan;
    while (q.next())
        plan << q.value(3).toString();
    const QString text = plan.join(QLatin1Char('\n'));
    QVERIFY2(text.contains(index), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("TEMP B-TREE")), qPrintable(text));
}

void TstTableStore::twoFilesForOneTableRefused()
{
    test::TestHome home;
    const QDir dir(home.dataFolder());
    test::execOnFile(dir.filePath(QStringLiteral("PevoViol.DB")),
                     QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY) VALUES ('K1', 'GOOD')"));
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("PevoViol.DB")), dir.filePath(QStringLiteral("pevoviol.db"))));
    test::execOnFile(dir.filePath(QStringLiteral("pevoviol.db")), QStringLiteral("UPDATE PevoViol SET VKEY = 'OTHER'"));
    const QByteArray upper = [&] {
        QFile f(dir.filePath(QStringLiteral("PevoViol.DB")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    try {
        // Refused when the folder is opened (its tables are checked then) or at the latest when used.
        TableStore store(home.dataFolder());
        TableStore::Transaction tx(store, {QStringLiteral("Pevo"), QStringLiteral("PevoViol")});
        store.exec(QStringLiteral("UPDATE PevoViol SET FINES = 0"));
        tx.commit();
        QFAIL("a table with two files must be refused");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QLatin1String("PevoViol.DB"))
                     && e.message().contains(QLatin1String("pevoviol.db")),
                 qPrintable(e.message()));
    }
    QFile f(dir.filePath(QStringLiteral("PevoViol.DB")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), upper);
    QCOMPARE(
        test::scalarOnFile(dir.filePath(QStringLiteral("pevoviol.db")), QStringLiteral("SELECT VKEY FROM PevoViol"))
            .toString(),
        QStringLiteral("OTHER"));
}

void TstTableStore::walFileSwitchedToRollbackJournal()
{
    test::TestHome home;
    const QString file = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
    QCOMPARE(test::scalarOnFile(file, QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
    {
        TableStore store(home.dataFolder());
        try {
            TableStore::Transaction tx(store, {QStringLiteral("Pevo"), QStringLiteral("PevoViol")});
            store.exec(QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES ('K1', 'ACME')"));
            store.exec(QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY) VALUES ('K1', 'x')"));
            store.exec(QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY) VALUES (NULL, 'x')")); // REVKEY is required
            tx.commit();
        } catch (const PevoError&) { }
    }
    // The file says so itself: format bytes 1 and 1 mean a rollback journal, 2 and 2 a WAL.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.read(20);
    QCOMPARE(int(header[18]), 1);
    QCOMPARE(int(header[19]), 1);
    QCOMPARE(test::scalarOnFile(file, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    QCOMPARE(test::scalarOnFile(file, QStringLiteral("SELECT count(*) FROM PevoViol")).toInt(), 0);
}

void TstTableStore::walFileInUseRefused()
{
    test::TestHome home;
    const QString file = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
    test::scalarOnFile(file, QStringLiteral("PRAGMA journal_mode=WAL"));
    test::HeldFile other(file, test::HeldFile::Lock::Read);
    TableStore store(home.dataFolder());
    store.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    try {
        store.exec(QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY) VALUES ('K1', 'x')"));
        QFAIL("a WAL file that cannot be switched must be refused");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QLatin1String("PevoViol.DB")) && e.message().contains(QLatin1String("WAL")),
                 qPrintable(e.message()));
    }
    other.release();
    QCOMPARE(test::scalarOnFile(file, QStringLiteral("SELECT count(*) FROM PevoViol")).toInt(), 0);
}

void TstTableStore::changeHoldsItsFilesAtOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("othersMayWrite");
    QTest::newRow("change") << int(TableStore::Transaction::Kind::Change) << false;
    QTest::newRow("read") << int(TableStore::Transaction::Kind::Read) << true;
}

// Before anything is read or written, a change holds the write lock of each attached table file;
// a read leaves other programs free to write.
void TstTableStore::changeHoldsItsFilesAtOnce()
{
    QFETCH(int, kind);
    QFETCH(bool, othersMayWrite);
    test::TestHome home;
    TableStore store(home.dataFolder());
    TableStore::Transaction tx(store, {QStringLiteral("Pevo"), QStringLiteral("PevoViol")},
                               TableStore::Transaction::Kind(kind));
    for (const char* name : {"Pevo.DB", "PevoViol.DB"}) {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(QDir(home.dataFolder()).filePath(QString::fromLatin1(name)));
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(other.open());
        QSqlQuery q(other);
        QCOMPARE(q.exec(QStringLiteral("BEGIN IMMEDIATE")), othersMayWrite);
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
}

void TstTableStore::foldersAtFaultAreNamed_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("remedy");
    QTest::newRow("damaged catalog") << "catalog"
                                     << ".pevo-catalog.sqlite"
                                     << "delete it";
    QTest::newRow("a file given as the folder") << "file"
                                                << "Pevo.DB"
                                                << "is a file, not a data folder";
}

void TstTableStore::foldersAtFaultAreNamed()
{
    QFETCH(QString, damage);
    QFETCH(QString, named);
    QFETCH(QString, remedy);
    test::TestHome home;
    QString folder = home.dataFolder();
    if (damage == QLatin1String("catalog")) {
        test::spoilFile(QDir(folder).filePath(QStringLiteral(".pevo-catalog.sqlite")));
    } else {
        folder = QDir(folder).filePath(QStringLiteral("Pevo.DB"));
    }
    try {
        TableStore store(folder);
        Dataset ds(store, QStringLiteral("tPevo"));
        ds.setTableName(QStringLiteral("Pevo"));
        ds.open();
        QFAIL("the fault must be reported");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(named) && e.message().contains(remedy, Qt::CaseInsensitive),
                 qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QLatin1String("Table Pevo.DB cannot be opened")), qPrintable(e.message()));
    }
}

void TstTableStore::tableReplacedWhileOpenIsNamed_data()
{
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("bulk"); // the statement kept on the engine
    QTest::newRow("replaced by a copy") << false << false;
    QTest::newRow("removed") << true << false;
    QTest::newRow("replaced by a copy, bulk") << false << true;
    QTest::newRow("removed, bulk") << true << true;
}

// Another program replaces a table file the store holds open: a write then fails, and the message
// says so instead of calling the folder read-only.
void TstTableStore::tableReplacedWhileOpenIsNamed()
{
    QFETCH(bool, removed);
    QFETCH(bool, bulk);
    test::TestHome home;
    TableStore store(home.dataFolder());
    const QString insert = QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES (?, ?) ON CONFLICT DO NOTHING");
    const auto run = [&](const QString& key) {
        if (bulk)
            return store.execBulk(insert, {key, QStringLiteral("ACME")}, {});
        store.exec(insert, {key, QStringLiteral("ACME")});
        return 1;
    };
    QCOMPARE(run(QStringLiteral("K1")), 1);
    // A row already there is left alone, and the bulk run tells so.
    QCOMPARE(store.execBulk(insert, {QStringLiteral("K1"), QStringLiteral("ACME")}, {}), 0);
    const QString path = store.filePath(QStringLiteral("Pevo"));
    const QString copy = path + QStringLiteral(".copy");
    QVERIFY(QFile::copy(path, copy));
    QVERIFY(QFile::remove(path));
    if (!removed)
        QVERIFY(QFile::rename(copy, path));
    try {
        run(QStringLiteral("K2"));
        QFAIL("the write must fail");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QLatin1String("Pevo.DB")) && e.message().contains(QLatin1String("was replaced"))
                     && !e.message().contains(QLatin1String("read-only")),
                 qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TstTableStore)
#include "tst_tablestore.moc"
