#include "CliRun.h"
#include "PrivatePostgres.h"
#include "TestHome.h"
#include "errors/PevoError.h"
#include "paths/DataFolder.h"
#include "schema/SchemaRegistry.h"
#include "schema/ServerTableSql.h"
#include "server/AssessmentHold.h"
#include "serverlink/ServerAddress.h"
#include "serverlink/ServerConnection.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace pevo;

class TstInitDataServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tablesAsTheRegistryDefines();
    void shippedRowsAsInAFolder();
    void secondRunRefusedChangesNothing();
    void killedMidwayLeavesNoTable_data();
    void killedMidwayLeavesNoTable();
    void dailyRoleWritesRowsNotTables_data();
    void dailyRoleWritesRowsNotTables();
    void passwordRefusedNeverShown();

private:
    std::unique_ptr<test::PrivatePostgres> m_pg;
    QString m_made; // a database init-data made, for the cases that only read it
};

namespace {

int run(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(PEVO_CLI), args);
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}

QVariant scalar(ServerConnection& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = db.exec(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

// The tables init-data makes: the registry's and the holders table.
int pevoTables() { return int(schema::tablesOf(TableFolder::Data).size()) + 1; }

int tableCount(ServerConnection& db)
{
    return scalar(db, QStringLiteral("select count(*) from information_schema.tables where table_schema = 'public'"))
        .toInt();
}

// information_schema's data_type for each kind, as the server should hold it.
QString expectedDataType(FieldType t)
{
    switch (t) {
    case FieldType::Text:
        return QStringLiteral("character varying");
    case FieldType::Int16:
        return QStringLiteral("smallint");
    case FieldType::Int32:
    case FieldType::AutoInc:
        return QStringLiteral("integer");
    case FieldType::Int64:
        return QStringLiteral("bigint");
    case FieldType::Float:
    case FieldType::Money:
        return QStringLiteral("double precision");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time without time zone");
    case FieldType::Logical:
        return QStringLiteral("boolean");
    case FieldType::Memo:
        return QStringLiteral("text");
    }
    return {};
}

} // namespace

void TstInitDataServer::initTestCase()
{
    m_pg = std::make_unique<test::PrivatePostgres>();
    if (!m_pg->unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private PostgreSQL server: ") + m_pg->unavailable()));
    m_made = m_pg->uri(m_pg->freshDatabase());
    QString out;
    QVERIFY2(run({QStringLiteral("init-data"), m_made}, &out) == 0, qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("Created the Pevo tables in")), qPrintable(out));
}

void TstInitDataServer::cleanupTestCase() { m_pg.reset(); }

void TstInitDataServer::tablesAsTheRegistryDefines()
{
    const auto db = test::openServer(m_made);
    const QList<TableDef> tables = schema::tablesOf(TableFolder::Data);
    QCOMPARE(tableCount(*db), pevoTables());
    for (const TableDef& def : tables) {
        QSqlQuery q = db->exec(QStringLiteral("select column_name, data_type, character_maximum_length, is_nullable, "
                                              "is_identity from information_schema.columns where table_schema = "
                                              "'public' and table_name = ? order by ordinal_position"),
                               {def.tableName().toLower()});
        QVERIFY2(q.next(), qPrintable(def.tableName()));
        QCOMPARE(q.value(0).toString(), QStringLiteral("pevo_rowid"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("bigint"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("YES"));
        for (const FieldDef& f : def.fields) {
            QVERIFY2(q.next(), qPrintable(def.tableName() + QLatin1Char('.') + f.name));
            QCOMPARE(q.value(0).toString(), f.name.toLower());
            QCOMPARE(q.value(1).toString(), expectedDataType(f.type));
            if (f.type == FieldType::Text)
                QCOMPARE(q.value(2).toInt(), f.size);
            QCOMPARE(q.value(3).toString() == QLatin1String("NO"), f.required || f.type == FieldType::AutoInc);
            QCOMPARE(q.value(4).toString() == QLatin1String("YES"), f.type == FieldType::AutoInc);
        }
        QVERIFY2(!q.next(), qPrintable(def.tableName()));
        const QString key = scalar(*db,
                                   QStringLiteral("select string_agg(k.column_name, ',' order by k.ordinal_position) "
                                                  "from information_schema.table_constraints c join "
                                                  "information_schema.key_column_usage k using (constraint_name) "
                                                  "where c.table_name = ? and c.constraint_type = 'UNIQUE' and "
                                                  "k.column_name <> all (select f.column_name from "
                                                  "information_schema.columns f where f.table_name = c.table_name "
                                                  "and f.is_identity = 'YES')"),
                                   {def.tableName().toLower()})
                                .toString();
        QCOMPARE(key, def.uniqueKey.join(QLatin1Char(',')).toLower());
        if (!def.indexFields.isEmpty() && def.indexFields != def.uniqueKey)
            QCOMPARE(scalar(*db,
                            QStringLiteral("select count(*) from pg_indexes where tablename = ? and indexname = ?"),
                            {def.tableName().toLower(), def.tableName().toLower() + QStringLiteral("_order")})
                         .toInt(),
                     1);
    }
    // A condition index serves its statement as the file store's does.
    QCOMPARE(
        scalar(*db,
               QStringLiteral("select count(*) from PevoViol where ") + serverCondition(schema::kBlankViolationKey))
            .toInt(),
        0);
}

void TstInitDataServer::shippedRowsAsInAFolder()
{
    test::TestHome home(false);
    const QString folder = home.path(QStringLiteral("Data"));
    createDataFolder(folder);
    const auto db = test::openServer(m_made);
    int shipped = 0;
    for (const TableDef& def : schema::tablesOf(TableFolder::Data)) {
        const int inFolder = test::scalarOnFile(QDir(folder).filePath(def.fileName),
                                                QStringLiteral("SELECT count(*) FROM %1").arg(quoted(def.tableName())))
                                 .toInt();
        const int onServer = scalar(*db, QStringLiteral("select count(*) from %1").arg(def.tableName())).toInt();
        QVERIFY2(onServer == inFolder,
                 qPrintable(QStringLiteral("%1: %2 on the server, %3 in the folder")
                                .arg(def.tableName())
                                .arg(onServer)
                                .arg(inFolder)));
        shipped += onServer;
    }
    QVERIFY(shipped > 0);
}

void TstInitDataServer::secondRunRefusedChangesNothing()
{
    const QString uri = m_pg->uri(m_pg->freshDatabase());
    QCOMPARE(run({QStringLiteral("init-data"), uri}), 0);
    const auto db = test::openServer(uri);
    db->exec(QStringLiteral("insert into Pevo (REVKEY, NAME) values (?, ?)"),
             {QStringLiteral("K"), QStringLiteral("KEEP ME")});
    db->exec(QStringLiteral("drop table PevoViolUS"));
    QString out;
    QCOMPARE(run({QStringLiteral("init-data"), uri}, &out), 2);
    QVERIFY2(out.contains(QLatin1String("already holds Pevo tables")), qPrintable(out));
    QCOMPARE(tableCount(*db), pevoTables() - 1);
    QCOMPARE(scalar(*db, QStringLiteral("select NAME from Pevo")).toString(), QStringLiteral("KEEP ME"));
}

void TstInitDataServer::killedMidwayLeavesNoTable_data()
{
    QTest::addColumn<int>("tablesMade"); // before the kill
    QTest::addColumn<bool>("runAgain");
    QTest::newRow("after the first table") << 1 << true;
    QTest::newRow("before the last table") << int(schema::tablesOf(TableFolder::Data).size()) - 1 << false;
}

void TstInitDataServer::killedMidwayLeavesNoTable()
{
    QFETCH(int, tablesMade);
    const QString uri = m_pg->uri(m_pg->freshDatabase());
    QVERIFY(test::killAfterLines({QStringLiteral("init-data"), uri}, "Made table ", tablesMade));
    {
        const auto db = test::openServer(uri);
        QCOMPARE(tableCount(*db), 0);
    }
    QFETCH(bool, runAgain);
    if (!runAgain)
        return;
    // And the database takes a whole run afterwards.
    QString out;
    QCOMPARE(run({QStringLiteral("init-data"), uri}, &out), 0);
    const auto db = test::openServer(uri);
    QCOMPARE(tableCount(*db), pevoTables());
}

void TstInitDataServer::dailyRoleWritesRowsNotTables_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("mixed case and quotes") << "Daily \"Use\" drop table \"Pevo\"";
}

void TstInitDataServer::dailyRoleWritesRowsNotTables()
{
    QFETCH(QString, role);
    const QString database = m_pg->freshDatabase();
    QString out;
    QCOMPARE(run({QStringLiteral("init-data"), m_pg->uri(database), QStringLiteral("--daily-role"), role}, &out), 0);
    const auto daily = test::openServer(m_pg->uri(database, QString::fromUtf8(QUrl::toPercentEncoding(role))));
    QCOMPARE(scalar(*daily, QStringLiteral("select current_user")).toString(), role);
    daily->exec(QStringLiteral("insert into Pevo (REVKEY, NAME) values (?, ?)"),
                {QStringLiteral("K1"), QStringLiteral("A")});
    daily->exec(QStringLiteral("insert into PevoViol (REVKEY, VKEY) values (?, ?)"),
                {QStringLiteral("K1"), QStringLiteral("V")});
    daily->exec(QStringLiteral("update Pevo set NAME = ? where REVKEY = ?"),
                {QStringLiteral("B"), QStringLiteral("K1")});
    QCOMPARE(scalar(*daily, QStringLiteral("select NAME from Pevo")).toString(), QStringLiteral("B"));
    QVERIFY(scalar(*daily, QStringLiteral("select count(*) from PevoViolUS")).toInt() > 0);
    daily->exec(QStringLiteral("delete from PevoViol"));
    // It holds and lets go of an assessment.
    {
        AssessmentHold hold(daily->database(), Holder::here(QStringLiteral("tst_initdataserver")));
        hold.take(QStringLiteral("K1"));
        QVERIFY(AssessmentHold::holderOf(daily->database(), QStringLiteral("K1")));
        hold.release();
    }
    for (const QString& change :
         {QStringLiteral("alter table Pevo add column X integer"), QStringLiteral("drop table PevoViol"),
          QStringLiteral("create table \"Mine\" (\"X\" integer)")}) {
        bool refused = false;
        try {
            daily->exec(change);
        } catch (const PevoError&) {
            refused = true;
        }
        QVERIFY2(refused, qPrintable(change));
    }
    QCOMPARE(tableCount(*test::openServer(m_pg->uri(database))), pevoTables());
}

void TstInitDataServer::passwordRefusedNeverShown()
{
    const QString database = m_pg->freshDatabase();
    QString uri = m_pg->uri(database);
    uri.replace(QLatin1String("postgresql://"), QLatin1String("postgresql://%1:secret@").arg(m_pg->superuser()));
    QString out;
    QCOMPARE(run({QStringLiteral("init-data"), uri}, &out), 2);
    QVERIFY2(out.contains(QLatin1String("holds a password")), qPrintable(out));
    QVERIFY2(!out.contains(QLatin1String("secret")), qPrintable(out));
    QCOMPARE(tableCount(*test::openServer(m_pg->uri(database))), 0);
}

QTEST_GUILESS_MAIN(TstInitDataServer)
#include "tst_initdataserver.moc"
