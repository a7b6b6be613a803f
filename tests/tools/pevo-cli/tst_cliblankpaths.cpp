// An empty path argument is refused by every command, never taken as the current folder.
#include "CliRun.h"
#include "TableRows.h"
#include "TestHome.h"

#include "tables/TableStore.h"

#include <QDir>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

class TstCliBlankPaths : public QObject {
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
};

// Placeholders: {data} the data folder, {home} the test home.
void TstCliBlankPaths::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");
    QTest::newRow("init-data DIR") << QStringList{"init-data", ""} << "DIR";
    QTest::newRow("init-data DIR blank") << QStringList{"init-data", "  "} << "DIR";
    QTest::newRow("calc --data") << QStringList{"calc", "K1", "--data", ""} << "--data FOLDER";
    QTest::newRow("report-data --data") << QStringList{"report-data", "K1", "--data", " "} << "--data FOLDER";
    QTest::newRow("report --pdf") << QStringList{"report", "K1", "--pdf", "", "--data", "{data}"} << "--pdf FILE";
    QTest::newRow("report --data") << QStringList{"report", "K1", "--pdf", "{home}/r.pdf", "--data", ""}
                                   << "--data FOLDER";
    QTest::newRow("import-review --review-db")
        << QStringList{"import-review", "1234567", "--review-db", "", "--data", "{data}"} << "--review-db FILE";
    QTest::newRow("import-review --data") << QStringList{"import-review", "1234567", "--data", ""} << "--data FOLDER";
    QTest::newRow("load-inspection-xml FILE") << QStringList{"load-inspection-xml", ""} << "FILE";
    QTest::newRow("import-inspection --data")
        << QStringList{"import-inspection", "R1", "--data", ""} << "--data FOLDER";
    QTest::newRow("backup DEST") << QStringList{"backup", "", "K1", "--data", "{data}"} << "DEST";
    QTest::newRow("backup DEST after an option")
        << QStringList{"backup", "--archive", "", "K1", "--data", "{data}"} << "DEST";
    QTest::newRow("backup --data") << QStringList{"backup", "{home}/set", "K1", "--data", ""} << "--data FOLDER";
    QTest::newRow("restore SOURCE") << QStringList{"restore", "", "--data", "{data}"} << "SOURCE";
    QTest::newRow("restore --data") << QStringList{"restore", "{home}/set", "--data", ""} << "--data FOLDER";
    QTest::newRow("backup-list SOURCE") << QStringList{"backup-list", ""} << "SOURCE";
    QTest::newRow("copy-data FROM") << QStringList{"copy-data", " ", "{home}/set"} << "FROM";
    QTest::newRow("copy-data TO") << QStringList{"copy-data", "{data}", ""} << "TO";
}

void TstCliBlankPaths::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    TestHome home;
    {
        TableStore store(home.dataFolder());
        addRow(store, QStringLiteral("Pevo"),
               {{QStringLiteral("REVKEY"), QStringLiteral("K1")}, {QStringLiteral("NAME"), QStringLiteral("CARRIER")}});
    }
    args.replaceInStrings(QStringLiteral("{data}"), home.dataFolder());
    args.replaceInStrings(QStringLiteral("{home}"), home.path(QStringLiteral("home")));
    const QString cwd = home.path(QStringLiteral("cwd"));
    QVERIFY(QDir().mkpath(cwd));
    const QByteArray before = fingerprint(home.dataFolder());

    const CliResult r = runCli(args, home.configDir(), false, cwd);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(named + QStringLiteral(" is empty")), qPrintable(r.err));
    QCOMPARE(QDir(cwd).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(fingerprint(home.dataFolder()), before);
    QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("home/set"))));
}

QTEST_GUILESS_MAIN(TstCliBlankPaths)
#include "tst_cliblankpaths.moc"
