#include "CliRun.h"
#include "PrivatePostgres.h"
#include "TestHome.h"
#include "paths/DataFolder.h"
#include "schema/SchemaRegistry.h"
#include "serverlink/ServerAddress.h"
#include "serverlink/ServerConnection.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

using namespace pevo;

// copy-data between a data folder and a database of a private PostgreSQL server, as a child
// process: every row comes back equal, refusals and faults leave nothing, a kill leaves nothing.
class TstCopyData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyRowComesBack_data();
    void everyRowComesBack();
    void valuesKeptExactly_data();
    void valuesKeptExactly();
    void newRowsTakeTheNextNumber_data();
    void newRowsTakeTheNextNumber();
    void refusedChangesNothing_data();
    void refusedChangesNothing();
    void refusedRowLeavesNoTable();
    void killedLeavesNothing_data();
    void killedLeavesNothing();

private:
    std::unique_ptr<test::TestHome> m_home;
    std::unique_ptr<test::PrivatePostgres> m_pg;
    QString m_source; // a data folder with rows of every kind
    QString m_server; // the database the source was copied into
    QString m_back;   // the folder copied back from it
    QString m_output; // of the copy into the server
};

namespace {

const QString kLong = QStringLiteral("substr(replace(hex(zeroblob(50000)), '00', 'aé'), 1, 100000)");

test::CliResult copy(const QString& from, const QString& to, const QString& configDir)
{
    return test::runCli({QStringLiteral("copy-data"), from, to}, configDir);
}

int serverTables(const QString& uri)
{
    QSqlQuery q = test::openServer(uri)->exec(
        QStringLiteral("select count(*) from information_schema.tables where table_schema = current_schema()"));
    return q.next() ? q.value(0).toInt() : -1;
}

QString tableFile(const QString& folder, const QString& table)
{
    return QDir(folder).filePath(schema::findTable(table)->fileName);
}

// Every row of a table file with its rowid, each value with SQLite's own type, so that an empty
// text and null, or 1 and 1.0, differ.
QStringList storedRows(const QString& file, const QString& table)
{
    QStringList rows;
    const QString connection = QStringLiteral("stored-rows");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery names(db);
        names.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
        QStringList columns{QStringLiteral("typeof(rowid) || ':' || quote(rowid)")};
        while (names.next())
            columns << QStringLiteral("typeof(\"%1\") || ':' || quote(\"%1\")").arg(names.value(0).toString());
        QSqlQuery q(db);
        if (!q.exec(
                QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(columns.join(QLatin1String(", ")), table)))
            qFatal("%s", qPrintable(file));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

} // namespace

void TstCopyData::initTestCase()
{
    m_pg = std::make_unique<test::PrivatePostgres>();
    if (!m_pg->unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no PostgreSQL server: ") + m_pg->unavailable()));
    m_home = std::make_unique<test::TestHome>(false);
    m_source = m_home->path(QStringLiteral("Source"));
    createDataFolder(m_source);
    // Accents and quotes, empty text against null, a long memo, dates, money with cents, logical,
    // 64-bit numbers and autoincrement numbers with gaps.
    test::execOnFile(tableFile(m_source, QStringLiteral("Pevo")),
                     QStringLiteral("INSERT INTO Pevo (RESERVED5, REVKEY, NAME, REVDATE, NOTE, ASSESSED, GrUnknown, "
                                    "HasOOS, CALC_FINE, RESERVED3, RESERVED4, MILETOT, SIZE) VALUES "
                                    "(3, 'K1', 'Café \"Zoë\" l''été; DROP', '2024-02-29', %1, 1234.56, 1, 0, "
                                    "9007199254740991, '', NULL, 0.1, -7), "
                                    "(7, 'K2', 'N', NULL, '', 0.01, NULL, NULL, NULL, NULL, '', NULL, NULL), "
                                    "(1000, 'K3', 'Ω', '1899-12-30', NULL, -5.25, 0, 1, -42, ' ', 'N', 1e300, 0)")
                         .arg(kLong));
    test::execOnFile(tableFile(m_source, QStringLiteral("PevoViol")),
                     QStringLiteral("INSERT INTO PevoViol (Record, REVKEY, VKEY, DESCRIPTN, EXAMPLE, FINES, BACKDATE) "
                                    "VALUES (5, 'K1', 'V1', '', NULL, 99.99, '2000-01-01'), "
                                    "(6, 'K1', 'V2', 'Tab\there\nand a line', 'x', 0, NULL), "
                                    "(90, 'K3', '', NULL, '', NULL, NULL)"));
    // A table of its own, not Pevo's.
    test::execOnFile(QDir(m_source).filePath(QStringLiteral("Extra.DB")), QStringLiteral("CREATE TABLE Extra (a)"));
    m_server = m_pg->uri(m_pg->freshDatabase());
    const test::CliResult in = copy(m_source, m_server, m_home->configDir());
    m_output = QString::fromUtf8(in.out);
    QVERIFY2(in.exitCode == 0, qPrintable(in.err));
    QVERIFY2(m_output.contains(QLatin1String("Not copied: Extra.DB")), qPrintable(m_output));
    test::openServer(m_server)->exec(QStringLiteral("create table mine (a integer)"));
    m_back = m_home->path(QStringLiteral("Back"));
    const test::CliResult out = copy(m_server, m_back, m_home->configDir());
    QVERIFY2(out.exitCode == 0, qPrintable(out.err));
    QVERIFY2(out.out.contains("Not copied: mine"), out.out.constData());
}

void TstCopyData::cleanupTestCase()
{
    m_home.reset();
    m_pg.reset();
}

void TstCopyData::everyRowComesBack_data()
{
    QTest::addColumn<QString>("table");
    for (const TableDef& def : schema::tablesOf(TableFolder::Data))
        QTest::newRow(qPrintable(def.tableName())) << def.tableName();
}

void TstCopyData::everyRowComesBack()
{
    QFETCH(QString, table);
    const QStringList source = storedRows(tableFile(m_source, table), table);
    const QStringList back = storedRows(tableFile(m_back, table), table);
    QCOMPARE(back, source);
    const QString line = QStringLiteral("Copied %1 %2 of %3.")
                             .arg(QLocale(QLocale::English).toString(source.size()),
                                  source.size() == 1 ? QStringLiteral("row") : QStringLiteral("rows"), table);
    QVERIFY2(m_output.contains(line), qPrintable(m_output));
}

void TstCopyData::valuesKeptExactly_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("select"); // over the folder copied back
    QTest::addColumn<QString>("expected");
    QTest::newRow("accents and quotes") << "Pevo"
                                        << "NAME FROM Pevo WHERE RESERVED5 = 3"
                                        << "Café \"Zoë\" l'été; DROP";
    QTest::newRow("empty text") << "Pevo"
                                << "quote(RESERVED3) FROM Pevo WHERE RESERVED5 = 3"
                                << "''";
    QTest::newRow("null text") << "Pevo"
                               << "quote(RESERVED4) FROM Pevo WHERE RESERVED5 = 3"
                               << "NULL";
    QTest::newRow("empty memo") << "PevoViol"
                                << "quote(DESCRIPTN) FROM PevoViol WHERE Record = 5"
                                << "''";
    QTest::newRow("long memo") << "Pevo"
                               << "length(NOTE) || ':' || (NOTE = " + kLong + ") FROM Pevo WHERE RESERVED5 = 3"
                               << "100000:1";
    QTest::newRow("date") << "Pevo"
                          << "REVDATE FROM Pevo WHERE RESERVED5 = 1000"
                          << "1899-12-30";
    QTest::newRow("money with cents") << "Pevo"
                                      << "quote(ASSESSED) FROM Pevo WHERE RESERVED5 = 3"
                                      << "1234.56";
    QTest::newRow("logical") << "Pevo"
                             << "typeof(GrUnknown) || quote(GrUnknown) FROM Pevo WHERE RESERVED5 = 3"
                             << "integer1";
    QTest::newRow("64-bit") << "Pevo"
                            << "CALC_FINE FROM Pevo WHERE RESERVED5 = 3"
                            << "9007199254740991";
    QTest::newRow("autoincrement gaps") << "PevoViol"
                                        << "group_concat(Record) FROM PevoViol WHERE REVKEY LIKE 'K%'"
                                        << "5,6,90";
    QTest::newRow("tab and line") << "PevoViol"
                                  << "DESCRIPTN FROM PevoViol WHERE Record = 6"
                                  << "Tab\there\nand a line";
}

void TstCopyData::valuesKeptExactly()
{
    QFETCH(QString, table);
    QFETCH(QString, select);
    QFETCH(QString, expected);
    QCOMPARE(test::scalarOnFile(tableFile(m_back, table), QStringLiteral("SELECT ") + select).toString(), expected);
}

void TstCopyData::newRowsTakeTheNextNumber_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert"); // a new row without numbers
    QTest::addColumn<QString>("number"); // the autoincrement field
    QTest::addColumn<int>("expected");
    QTest::newRow("Pevo") << "Pevo"
                          << "INSERT INTO Pevo (REVKEY, NAME) VALUES ('NEW', 'New')"
                          << "RESERVED5" << 1001;
    QTest::newRow("PevoViol") << "PevoViol"
                              << "INSERT INTO PevoViol (REVKEY) VALUES ('NEW')"
                              << "Record" << 91;
}

void TstCopyData::newRowsTakeTheNextNumber()
{
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(QString, number);
    QFETCH(int, expected);
    // On the server, the row identity continues too; the order of the source is kept.
    const auto server = test::openServer(m_server);
    server->exec(insert);
    QSqlQuery q = server->exec(QStringLiteral("select %1, pevo_rowid from %2 where revkey = 'NEW'").arg(number, table));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), expected);
    QCOMPARE(q.value(1).toInt(), expected);
    // In the folder copied back.
    test::execOnFile(tableFile(m_back, table), insert);
    QCOMPARE(test::scalarOnFile(tableFile(m_back, table),
                                QStringLiteral("SELECT %1 FROM %2 WHERE REVKEY = 'NEW'").arg(number, table))
                 .toInt(),
             expected);
}

void TstCopyData::refusedChangesNothing_data()
{
    QTest::addColumn<QString>("arrange"); // what is wrong
    QTest::addColumn<bool>("intoServer");
    QTest::addColumn<QString>("said");
    QTest::newRow("database holds a Pevo table") << "table on server" << true << "already holds Pevo tables (Pevo)";
    QTest::newRow("source lacks a table") << "missing file" << true << "lacks the table files OverFlows.db";
    QTest::newRow("source table damaged") << "damaged file" << true << "PevoFines.db";
    QTest::newRow("source of an older field set") << "older fields" << true << "ReduceMax";
    QTest::newRow("source is no data folder") << "no data folder" << true << "holds no Pevo.db";
    QTest::newRow("two folders") << "two folders" << true << "are both folders";
    QTest::newRow("two servers") << "two servers" << false << "are both server connections";
    QTest::newRow("target folder exists") << "target exists" << false << "already exists";
    QTest::newRow("server without the tables") << "empty server" << false << "lacks the Pevo tables";
}

void TstCopyData::refusedChangesNothing()
{
    QFETCH(QString, arrange);
    QFETCH(bool, intoServer);
    QFETCH(QString, said);
    static int run = 0;
    const QString folder = m_home->path(QStringLiteral("Refused%1").arg(++run));
    QString database = m_pg->uri(m_pg->freshDatabase());
    QString target = m_home->path(QStringLiteral("Target%1").arg(run));
    if (arrange != QLatin1String("no data folder"))
        createDataFolder(folder);
    else
        QDir().mkpath(folder);
    if (arrange == QLatin1String("table on server"))
        test::openServer(database)->exec(QStringLiteral("create table \"PEVO\" (a integer)"));
    else if (arrange == QLatin1String("missing file"))
        QFile::remove(tableFile(folder, QStringLiteral("OverFlows")));
    else if (arrange == QLatin1String("damaged file"))
        test::spoilFile(tableFile(folder, QStringLiteral("PevoFines")));
    else if (arrange == QLatin1String("older fields"))
        test::execOnFile(tableFile(folder, QStringLiteral("Pevo")),
                         QStringLiteral("ALTER TABLE Pevo DROP COLUMN ReduceMax"));
    else if (arrange == QLatin1String("target exists"))
        QDir().mkpath(target);
    if (arrange == QLatin1String("two folders"))
        database = m_home->path(QStringLiteral("Other%1").arg(run));
    const QString source = intoServer ? folder : (arrange == QLatin1String("empty server") ? database : m_server);
    if (arrange == QLatin1String("two servers"))
        target = database;
    const QByteArray before = test::fingerprint(folder);
    const test::CliResult r = copy(source, intoServer ? database : target, m_home->configDir());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QCOMPARE(test::fingerprint(folder), before);
    if (intoServer && isServerAddress(database))
        QCOMPARE(serverTables(database), arrange == QLatin1String("table on server") ? 1 : 0);
    if (!intoServer && arrange != QLatin1String("target exists") && !isServerAddress(target))
        QVERIFY(!QFileInfo::exists(target));
}

void TstCopyData::refusedRowLeavesNoTable()
{
    // A text longer than its field, written past the table layer: the server refuses the row.
    const QString folder = m_home->path(QStringLiteral("Overlong"));
    createDataFolder(folder);
    test::execOnFile(tableFile(folder, QStringLiteral("PevoViol")),
                     QStringLiteral("INSERT INTO PevoViol (Record, REVKEY, VKEY) VALUES (17, 'K', '%1')")
                         .arg(QString(40, QLatin1Char('v'))));
    const QString database = m_pg->uri(m_pg->freshDatabase());
    const test::CliResult r = copy(folder, database, m_home->configDir());
    QCOMPARE(r.exitCode, 2);
    for (const char* part :
         {"PevoViol", "row 17", "VKEY holds 40 characters, the field takes 26", "Nothing was copied"})
        QVERIFY2(r.err.contains(QLatin1String(part)), qPrintable(r.err));
    QCOMPARE(serverTables(database), 0);
}

void TstCopyData::killedLeavesNothing_data()
{
    QTest::addColumn<bool>("intoServer");
    QTest::addColumn<int>("tablesCopied"); // before the kill
    const int tables = int(schema::tablesOf(TableFolder::Data).size());
    QTest::newRow("into the server, after the first table") << true << 1;
    QTest::newRow("into the server, before the last table") << true << tables - 1;
    QTest::newRow("into a folder, after the first table") << false << 1;
    QTest::newRow("into a folder, before the last table") << false << tables - 1;
}

void TstCopyData::killedLeavesNothing()
{
    QFETCH(bool, intoServer);
    QFETCH(int, tablesCopied);
    static int run = 0;
    const QString database = m_pg->uri(m_pg->freshDatabase());
    const QString target = m_home->path(QStringLiteral("Killed%1").arg(++run));
    const QStringList args{QStringLiteral("copy-data"), intoServer ? m_source : m_server,
                           intoServer ? database : target};
    QVERIFY(test::killAfterLines(args, "Copied ", tablesCopied));
    if (intoServer) {
        QCOMPARE(serverTables(database), 0);
        return;
    }
    QVERIFY(!QFileInfo::exists(target));
    // The next run takes the place the killed one left.
    const test::CliResult r = copy(m_server, target, m_home->configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(storedRows(tableFile(target, QStringLiteral("PevoViol")), QStringLiteral("PevoViol")),
             storedRows(tableFile(m_back, QStringLiteral("PevoViol")), QStringLiteral("PevoViol")));
}

QTEST_GUILESS_MAIN(TstCopyData)
#include "tst_copydata.moc"
