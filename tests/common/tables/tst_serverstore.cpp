#include "PrivatePostgres.h"

#include "errors/PevoError.h"
#include "server/ServerData.h"
#include "serverlink/ServerAddress.h"
#include "tables/TableStore.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace pevo;

// The table store over a database of a private server: what its errors say, and which changes
// it runs again.
class TstServerStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void errorsNameTableServerAndRemedy_data();
    void errorsNameTableServerAndRemedy();
    void collisionRunsTheChangeAgain_data();
    void collisionRunsTheChangeAgain();

private:
    // A database with the Pevo tables and a daily role "pevo_daily"; its name.
    QString madeDatabase();
    std::unique_ptr<test::PrivatePostgres> m_pg;
};

namespace {

int count(TableStore& store, const QString& sql)
{
    QSqlQuery q = store.exec(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

void TstServerStore::initTestCase()
{
    m_pg = std::make_unique<test::PrivatePostgres>();
    if (!m_pg->unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private PostgreSQL server: ") + m_pg->unavailable()));
}

void TstServerStore::cleanupTestCase() { m_pg.reset(); }

QString TstServerStore::madeDatabase()
{
    const QString name = m_pg->freshDatabase();
    createServerData(test::serverAddressOf(m_pg->uri(name)), QStringLiteral("pevo_daily"));
    return name;
}

void TstServerStore::errorsNameTableServerAndRemedy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("key taken") << "key" << QStringList{"Table Pevo on the server", "already holds a row"};
    QTest::newRow("table missing") << "missing" << QStringList{"missing from the server", "pevo-cli init-data"};
    QTest::newRow("daily role alters a table")
        << "daily" << QStringList{"may not", "Pevo on the server", "the role that owns them"};
    QTest::newRow("connection lost") << "lost" << QStringList{"connection to the server", "was lost"};
}

void TstServerStore::errorsNameTableServerAndRemedy()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, words);
    const QString database = madeDatabase();
    const QString owner = m_pg->uri(database);
    const QString uri = fault == QLatin1String("daily") ? m_pg->uri(database, QStringLiteral("pevo_daily")) : owner;
    TableStore admin(owner);
    TableStore store(uri);
    store.exec(QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES (?, ?)"), {"K1", "ACME"});
    QString statement = QStringLiteral("SELECT count(*) FROM Pevo");
    QVariantList values;
    if (fault == QLatin1String("key")) {
        statement = QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES (?, ?)");
        values = {"K1", "OTHER"};
    } else if (fault == QLatin1String("missing")) {
        admin.exec(QStringLiteral("DROP TABLE PevoViol"));
        statement = QStringLiteral("SELECT count(*) FROM PevoViol");
    } else if (fault == QLatin1String("daily")) {
        statement = QStringLiteral("ALTER TABLE Pevo ADD COLUMN extra integer");
    } else {
        QSqlQuery pid = store.exec(QStringLiteral("SELECT pg_backend_pid()"));
        QVERIFY(pid.next());
        admin.exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.value(0)});
    }
    try {
        store.exec(statement, values);
        QFAIL("the statement was not refused");
    } catch (const PevoError& e) {
        for (const QString& w : words)
            QVERIFY2(e.message().contains(w), qPrintable(e.message()));
        QVERIFY2(e.message().contains(shownDataLocation(uri)), qPrintable(e.message()));
    }
    // Nothing of the refused step is kept.
    QCOMPARE(count(admin, QStringLiteral("SELECT count(*) FROM Pevo WHERE NAME = 'OTHER'")), 0);
}

// `raise` is the SQLSTATE the first run of the change fails with; the conflicts are run again,
// other failures and a change inside another are not.
void TstServerStore::collisionRunsTheChangeAgain_data()
{
    QTest::addColumn<QString>("raise");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("rows");
    QTest::newRow("serialization failure") << "40001" << false << 2 << 1;
    QTest::newRow("deadlock") << "40P01" << false << 2 << 1;
    QTest::newRow("another failure") << "22012" << false << 1 << 0;
    QTest::newRow("inside another change") << "40001" << true << 1 << 0;
}

void TstServerStore::collisionRunsTheChangeAgain()
{
    QFETCH(QString, raise);
    QFETCH(bool, nested);
    TableStore store(m_pg->uri(madeDatabase()));
    int runs = 0;
    const auto change = [&] {
        ++runs;
        store.exec(QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES (?, ?)"), {"K1", "ACME"});
        if (runs == 1) // made here from a fixed table of codes
            store.exec(
                QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'collision' USING ERRCODE = '%1'; END $$").arg(raise));
    };
    try {
        if (nested) {
            TableStore::Transaction outer(store, {QStringLiteral("Pevo")});
            store.runChange({QStringLiteral("Pevo")}, change);
        } else {
            store.runChange({QStringLiteral("Pevo")}, change);
        }
    } catch (const PevoError&) {
        // reported, not run again
    }
    QTEST(runs, "runs");
    QTEST(count(store, QStringLiteral("SELECT count(*) FROM Pevo")), "rows");
    QVERIFY(!store.inTransaction());
}

QTEST_GUILESS_MAIN(TstServerStore)
#include "tst_serverstore.moc"
