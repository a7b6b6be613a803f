#include "CalcFixture.h"
#include "CliRun.h"
#include "PrivatePostgres.h"

#include "server/DataCopy.h"
#include "serverlink/ServerAddress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace pevo;
using namespace pevo::test;

// pevo-cli calc over the same assessments in a data folder and in a database of a private server:
// the same figures printed and stored, also with two runs of one assessment at once.
class TstCliCalcServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameFiguresInBothHomes_data();
    void sameFiguresInBothHomes();
    void twoRunsOfOneAssessmentAtOnce();
    void missingTablesNameInitData();

private:
    // A folder with the assessments, and a database holding the same rows.
    QString copyToServer(const CalcFolder& folder);
    std::unique_ptr<PrivatePostgres> m_pg;
};

namespace {

void addCases(CalcFolder& folder)
{
    folder.addAssessment(QStringLiteral("CASE-1"), Subject{.revenue = 0},
                         {Violation{.type = "NDRV", .gravity = 10, .documented = 4},
                          Violation{.type = "NVEH", .gravity = 10, .documented = 4},
                          Violation{.type = "TR01", .gravity = 45, .documented = 3, .zero = true}});
    folder.addAssessment(QStringLiteral("CASE-2"), Subject{.caseType = "B", .revenue = 65'000'000.0},
                         {Violation{.type = "TR01", .gravity = 45}, Violation{.type = "TC01", .gravity = 30},
                          Violation{.type = "TZ01", .gravity = 20, .statutory = true}});
}

QJsonObject printed(const CliResult& r)
{
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
    if (error.error != QJsonParseError::NoError)
        qWarning("%s\n%s", r.out.constData(), qPrintable(r.err));
    return o;
}

} // namespace

void TstCliCalcServer::initTestCase()
{
    m_pg = std::make_unique<PrivatePostgres>();
    if (!m_pg->unavailable().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private PostgreSQL server: ") + m_pg->unavailable()));
}

void TstCliCalcServer::cleanupTestCase() { m_pg.reset(); }

QString TstCliCalcServer::copyToServer(const CalcFolder& folder)
{
    const QString uri = m_pg->uri(m_pg->freshDatabase());
    copyData(folder.home.dataFolder(), uri);
    return uri;
}

void TstCliCalcServer::sameFiguresInBothHomes_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("cap reached, one set to zero") << "CASE-1";
    QTest::newRow("business, statutory minimum") << "CASE-2";
}

void TstCliCalcServer::sameFiguresInBothHomes()
{
    QFETCH(QString, key);
    CalcFolder folder;
    addCases(folder);
    const QString server = copyToServer(folder);

    const CliResult inFolder = runCli({"calc", key, "--data", folder.home.dataFolder()}, folder.home.configDir());
    QVERIFY2(inFolder.exitCode == 0, qPrintable(inFolder.err));
    const CliResult onServer = runCli({"calc", key, "--data", server}, folder.home.configDir());
    QVERIFY2(onServer.exitCode == 0, qPrintable(onServer.err));
    QVERIFY(!printed(inFolder).isEmpty());
    QCOMPARE(printed(onServer), printed(inFolder));

    // What each stored, read back through the dataset layer, is the same row for row.
    QCOMPARE(storedViolations(server, key), folder.violations(key));
}

void TstCliCalcServer::twoRunsOfOneAssessmentAtOnce()
{
    CalcFolder folder;
    addCases(folder);
    const QString server = copyToServer(folder);
    const CliResult alone = runCli({"calc", "CASE-2", "--data", folder.home.dataFolder()}, folder.home.configDir());
    QVERIFY2(alone.exitCode == 0, qPrintable(alone.err));

    const QStringList run{"calc", "CASE-2", "--data", server};
    const QList<CliResult> both = runCliAtOnce({run, run, run}, folder.home.configDir());
    for (const CliResult& r : both) {
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(printed(r), printed(alone));
    }
}

void TstCliCalcServer::missingTablesNameInitData()
{
    TestHome home(false);
    const QString empty = m_pg->uri(m_pg->freshDatabase());
    const CliResult r = runCli({"calc", "CASE-1", "--data", empty}, home.configDir());
    QCOMPARE(r.exitCode == 0, false);
    QVERIFY2(r.err.contains(QLatin1String("init-data")), qPrintable(r.err));
    QVERIFY2(r.err.contains(shownDataLocation(empty)), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TstCliCalcServer)
#include "tst_clicalcserver.moc"
