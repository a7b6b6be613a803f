#include "PrivatePostgres.h"
#include "errors/PevoError.h"
#include "server/AssessmentHold.h"
#include "serverlink/ServerAddress.h"
#include "serverlink/ServerConnection.h"

#include <QProcess>
#include <QTest>

#include <memory>

using namespace pevo;

namespace {

// One investigator's Pevo32: a session of its own on the server and its hold.
struct Investigator {
    ServerConnection server;
    AssessmentHold hold;

    Investigator(const ServerAddress& address, const QString& user, const QString& program)
        : server(address), hold(server.database(), {user, QStringLiteral("pc-07"), program, {}})
    {
        // A take that waited for the lock would fail here instead of hanging the test.
        server.exec(QStringLiteral("set lock_timeout = '10s'"));
    }
    int sessionProcess() { return scalar(QStringLiteral("select pg_backend_pid()")).toInt(); }
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = server.exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
};

// The user named as holding `key`; empty for none.
QString heldBy(Investigator& asker, const QString& key)
{
    const std::optional<Holder> holder = AssessmentHold::holderOf(asker.server.database(), key);
    return holder ? holder->user : QString();
}

// The refusal `take` throws; empty when it took the hold.
QString refusalOf(AssessmentHold& hold, const QString& key)
{
    try {
        hold.take(key);
    } catch (const AssessmentHeld& held) {
        return held.message();
    }
    return {};
}

const QString kQuotedKey = QStringLiteral("O'Brien \"Ü\" Straße; 東京 ☃");

} // namespace

class TstAssessmentHold : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondRefusedNamingFirst_data();
    void secondRefusedNamingFirst();
    void releaseLetsSecondIn();
    void sameKeyTwiceReleasedOnce();
    void movingToAnotherKeyLetsGoOfTheFirst();
    void differentKeysNeverWait();
    void keySharingTheLockReportedAsHeld();
    void lockKeyStaysTheSame();
    void killedHolderLeavesNoHold_data();
    void killedHolderLeavesNoHold();
    void noHoldersTableLeavesNoLock();

private:
    std::unique_ptr<test::PrivatePostgres> m_server;
    ServerAddress m_address;
};

void TstAssessmentHold::initTestCase()
{
    m_server = std::make_unique<test::PrivatePostgres>();
    if (!m_server->unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no PostgreSQL server: ") + m_server->unavailable()));
    m_address = test::serverAddressOf(m_server->uri(m_server->freshDatabase()));
    ServerConnection(m_address).exec(holdersTableSql());
}

void TstAssessmentHold::cleanupTestCase() { m_server.reset(); }

void TstAssessmentHold::secondRefusedNamingFirst_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QStringLiteral("K-123");
    QTest::newRow("quotes and unicode") << kQuotedKey;
}

void TstAssessmentHold::secondRefusedNamingFirst()
{
    QFETCH(QString, key);
    Investigator anna(m_address, QStringLiteral("anna"), QStringLiteral("Pevo32"));
    Investigator ben(m_address, QStringLiteral("ben"), QStringLiteral("Pevo32"));
    anna.hold.take(key);
    const std::optional<Holder> holder = AssessmentHold::holderOf(ben.server.database(), key);
    QVERIFY(holder);
    QCOMPARE(holder->user, QStringLiteral("anna"));
    QCOMPARE(holder->host, QStringLiteral("pc-07"));
    QVERIFY(qAbs(holder->since.secsTo(QDateTime::currentDateTimeUtc())) < 3600);

    const QString message = refusalOf(ben.hold, key);
    QVERIFY2(message.startsWith(QStringLiteral("Assessment %1 is open in Pevo32 of anna on pc-07 since ").arg(key)),
             qPrintable(message));
    QVERIFY2(message.contains(holder->since.toLocalTime().toString(QStringLiteral("HH:mm"))), qPrintable(message));
    QVERIFY2(message.endsWith(QLatin1String(". Ask them to close it, or wait.")), qPrintable(message));
    // The refusal left everything as it was.
    QVERIFY(ben.hold.key().isEmpty());
    QCOMPARE(heldBy(ben, key), QStringLiteral("anna"));
    QCOMPARE(ben.scalar(QStringLiteral("select count(*) from pevo_holders where assessment = ?"), {key}).toInt(), 1);
}

void TstAssessmentHold::releaseLetsSecondIn()
{
    const QString key = QStringLiteral("K-released");
    Investigator anna(m_address, QStringLiteral("anna"), QStringLiteral("Pevo32"));
    Investigator ben(m_address, QStringLiteral("ben"), QStringLiteral("Pevo32"));
    anna.hold.take(key);
    QVERIFY(!refusalOf(ben.hold, key).isEmpty());
    anna.hold.release();
    QVERIFY(anna.hold.key().isEmpty());
    QCOMPARE(heldBy(ben, key), QString());
    QCOMPARE(refusalOf(ben.hold, key), QString());
    QCOMPARE(ben.hold.key(), key);
    QCOMPARE(heldBy(anna, key), QStringLiteral("ben"));
    QVERIFY(refusalOf(anna.hold, key).contains(QLatin1String("of ben on pc-07")));
}

void TstAssessmentHold::sameKeyTwiceReleasedOnce()
{
    // The server counts a session's takes of one lock: a second take must not need a second release.
    const QString key = QStringLiteral("K-twice");
    Investigator anna(m_address, QStringLiteral("anna"), QStringLiteral("Pevo32"));
    Investigator ben(m_address, QStringLiteral("ben"), QStringLiteral("Pevo32"));
    anna.hold.take(key);
    anna.hold.take(key);
    QCOMPARE(heldBy(ben, key), QStringLiteral("anna"));
    anna.hold.release();
    QCOMPARE(refusalOf(ben.hold, key), QString());
}

void TstAssessmentHold::movingToAnotherKeyLetsGoOfTheFirst()
{
    Investigator anna(m_address, QStringLiteral("anna"), QStringLiteral("Pevo32"));
    Investigator ben(m_address, QStringLiteral("ben"), QStringLiteral("Pevo32"));
    anna.hold.take(QStringLiteral("K-first"));
    anna.hold.take(QStringLiteral("K-second"));
    QCOMPARE(anna.hold.key(), QStringLiteral("K-second"));
    QCOMPARE(refusalOf(ben.hold, QStringLiteral("K-first")), QString());
    QVERIFY(!refusalOf(ben.hold, QStringLiteral("K-second")).isEmpty());
    // Refused, ben keeps what he held.
    QCOMPARE(ben.hold.key(), QStringLiteral("K-first"));
}

void TstAssessmentHold::differentKeysNeverWait()
{
    Investigator anna(m_address, QStringLiteral("anna"), QStringLiteral("Pevo32"));
    Investigator ben(m_address, QStringLiteral("ben"), QStringLiteral("Pevo32"));
    anna.hold.take(QStringLiteral("K-anna"));
    QCOMPARE(refusalOf(ben.hold, QStringLiteral("K-ben")), QString());
    QCOMPARE(anna.hold.key(), QStringLiteral("K-anna"));
    QCOMPARE(ben.hold.key(), QStringLiteral("K-ben"));
    // Refused at once rather than after a wait: a wait would end in lock_timeout's error instead.
    QVERIFY_THROWS_EXCEPTION(AssessmentHeld, ben.hold.take(QStringLiteral("K-anna")));
}

void TstAssessmentHold::keySharingTheLockReportedAsHeld()
{
    const QString first = QStringLiteral("K-47158");
    const QString second = QStringLiteral("K-74455");
    QCOMPARE(AssessmentHold::lockKeyOf(first), AssessmentHold::lockKeyOf(second));
    Investigator anna(m_address, QStringLiteral("anna"), QStringLiteral("Pevo32"));
    Investigator ben(m_address, QStringLiteral("ben"), QStringLiteral("Pevo32"));
    anna.hold.take(first);
    const std::optional<Holder> holder = AssessmentHold::holderOf(ben.server.database(), first);
    QVERIFY(holder);
    QCOMPARE(refusalOf(ben.hold, second),
             QStringLiteral("Assessment K-74455 shares its lock on the server with assessment K-47158, which is open "
                            "in Pevo32 of anna on pc-07 since %1. Ask them to close it, or wait.")
                 .arg(holder->since.toLocalTime().toString(QStringLiteral("HH:mm"))));
    QCOMPARE(heldBy(ben, second), QString());
    // Nor does the holder's own session take it again unseen.
    QVERIFY(refusalOf(anna.hold, second).contains(QLatin1String("shares its lock")));
    QCOMPARE(anna.hold.key(), first);
    QVERIFY(!refusalOf(ben.hold, first).isEmpty());
}

void TstAssessmentHold::lockKeyStaysTheSame()
{
    // Programs of different versions in one office must find the same lock for a key.
    QCOMPARE(AssessmentHold::lockKeyOf(QStringLiteral("K-47158")), 1247691029);
    QVERIFY(AssessmentHold::lockKeyOf(kQuotedKey) >= 0);
}

void TstAssessmentHold::killedHolderLeavesNoHold_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QStringLiteral("K-killed");
    QTest::newRow("quotes and unicode") << kQuotedKey + QStringLiteral(" killed");
}

void TstAssessmentHold::killedHolderLeavesNoHold()
{
    QFETCH(QString, key);
    QProcess helper;
    helper.start(QStringLiteral(HOLD_HELPER), {m_address.uri, key, QStringLiteral("Helper32")});
    QVERIFY(helper.waitForStarted());
    QVERIFY2(helper.waitForReadyRead(60000), qPrintable(QString::fromLocal8Bit(helper.readAllStandardError())));
    const QString line = QString::fromLatin1(helper.readLine()).trimmed();
    QVERIFY2(line.startsWith(QLatin1String("held ")), qPrintable(line));
    const int helperSession = line.mid(5).toInt();

    Investigator ben(m_address, QStringLiteral("ben"), QStringLiteral("Pevo32"));
    QVERIFY2(refusalOf(ben.hold, key).contains(QLatin1String("open in Helper32 of helper on helper-pc")),
             qPrintable(refusalOf(ben.hold, key)));

    helper.kill(); // SIGKILL: no release, no goodbye to the server
    QVERIFY(helper.waitForFinished(30000));
    QTRY_VERIFY_WITH_TIMEOUT(
        ben.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), {helperSession}).toInt() == 0,
        60000);
    // Its row stays, stale, and names no one.
    QCOMPARE(ben.scalar(QStringLiteral("select count(*) from pevo_holders where assessment = ?"), {key}).toInt(), 1);
    QCOMPARE(heldBy(ben, key), QString());

    QCOMPARE(refusalOf(ben.hold, key), QString());
    QCOMPARE(ben.scalar(QStringLiteral("select program from pevo_holders where assessment = ?"), {key}).toString(),
             QStringLiteral("Pevo32"));
    Investigator cleo(m_address, QStringLiteral("cleo"), QStringLiteral("Pevo32"));
    const QString message = refusalOf(cleo.hold, key);
    QVERIFY2(message.contains(QLatin1String("of ben on pc-07")), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("helper")), qPrintable(message));
}

void TstAssessmentHold::noHoldersTableLeavesNoLock()
{
    const ServerAddress bare = test::serverAddressOf(m_server->uri(m_server->freshDatabase()));
    Investigator anna(bare, QStringLiteral("anna"), QStringLiteral("Pevo32"));
    Investigator ben(bare, QStringLiteral("ben"), QStringLiteral("Pevo32"));
    const QString key = QStringLiteral("K-nowhere");
    bool failed = false;
    try {
        anna.hold.take(key);
    } catch (const AssessmentHeld&) {
        QFAIL("refused as held");
    } catch (const PevoError& e) {
        failed = true;
        QVERIFY2(e.message().contains(QLatin1String("pevo_holders")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(key), qPrintable(e.message()));
    }
    QVERIFY(failed);
    QVERIFY(anna.hold.key().isEmpty());
    QCOMPARE(ben.scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and pid = ?"),
                        {anna.sessionProcess()})
                 .toInt(),
             0);
}

QTEST_GUILESS_MAIN(TstAssessmentHold)
#include "tst_assessmenthold.moc"
