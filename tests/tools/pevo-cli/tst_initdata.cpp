#include "CliRun.h"
#include "TestHome.h"
#include "paths/DataFolder.h"
#include "schema/SchemaRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

class TstInitData : public QObject {
    Q_OBJECT
private slots:
    void makesValidDataFolder();
    void refusesFolderWithTables();
    void usageWithoutFolder();
    void killedPartWayThenRunAgain_data();
    void killedPartWayThenRunAgain();
};

namespace {
int run(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(PEVO_CLI), args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}
} // namespace

void TstInitData::makesValidDataFolder()
{
    pevo::test::TestHome home(false);
    const QString folder = home.path(QStringLiteral("new place/Data"));
    QCOMPARE(run({QStringLiteral("init-data"), folder}), 0);
    QVERIFY(pevo::isValidDataFolder(folder));
    QVERIFY(pevo::test::scalarOnFile(QDir(folder).filePath(QStringLiteral("PevoViolUS.DB")),
                                     QStringLiteral("SELECT count(*) FROM PevoViolUS"))
                .toInt()
            > 0);
    QCOMPARE(pevo::test::scalarOnFile(QDir(folder).filePath(QStringLiteral("Pevo.DB")),
                                      QStringLiteral("SELECT count(*) FROM Pevo"))
                 .toInt(),
             0);
}

void TstInitData::refusesFolderWithTables()
{
    pevo::test::TestHome home;
    const QString pevo = QDir(home.dataFolder()).filePath(QStringLiteral("Pevo.DB"));
    pevo::test::execOnFile(pevo, QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES ('K', 'KEEP ME')"));
    QString out;
    QCOMPARE(run({QStringLiteral("init-data"), home.dataFolder()}, &out), 2);
    QVERIFY2(out.contains(QLatin1String("already holds")), qPrintable(out));
    QCOMPARE(pevo::test::scalarOnFile(pevo, QStringLiteral("SELECT NAME FROM Pevo")).toString(),
             QStringLiteral("KEEP ME"));
}

void TstInitData::usageWithoutFolder()
{
    QString out;
    QCOMPARE(run({QStringLiteral("init-data")}, &out), 2);
    QVERIFY(out.contains(QLatin1String("usage")));
}

void TstInitData::killedPartWayThenRunAgain_data()
{
    QTest::addColumn<int>("tablesMade"); // before the kill
    QTest::newRow("after the first table") << 1;
    QTest::newRow("half way") << 12;
    QTest::newRow("before the last table") << int(pevo::schema::tablesOf(pevo::TableFolder::Data).size()) - 1;
}

void TstInitData::killedPartWayThenRunAgain()
{
    QFETCH(int, tablesMade);
    pevo::test::TestHome home(false);
    const QString folder = home.path(QStringLiteral("place/Data"));
    QVERIFY(pevo::test::killAfterLines({QStringLiteral("init-data"), folder}, "Made table ", tablesMade));

    // Whole or not at all: a folder that is there is a complete data folder.
    if (QFileInfo::exists(folder))
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), pevo::schema::tablesOf(pevo::TableFolder::Data).size());
    const int expected = QFileInfo::exists(folder) ? 2 : 0; // 2: already whole, so refused
    QString out;
    QCOMPARE(run({QStringLiteral("init-data"), folder}, &out), expected);
    QVERIFY(pevo::isValidDataFolder(folder));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), pevo::schema::tablesOf(pevo::TableFolder::Data).size());
    QVERIFY(pevo::test::scalarOnFile(QDir(folder).filePath(QStringLiteral("PevoViolUS.DB")),
                                     QStringLiteral("SELECT count(*) FROM PevoViolUS"))
                .toInt()
            > 0);
    // Nothing of the cut-short run is left beside it.
    QCOMPARE(QDir(home.path(QStringLiteral("place"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Data")});
}

QTEST_GUILESS_MAIN(TstInitData)
#include "tst_initdata.moc"
