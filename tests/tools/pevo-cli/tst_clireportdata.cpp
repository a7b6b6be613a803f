/*
 * Runs pevo-cli report-data on a CalcFolder holding one assessment and checks the JSON it prints.
 * The RepMain2 object and the RepViols2 array must match the rows the tables then hold. Refusals
 * exit with 2, print nothing and leave the folder's fingerprint unchanged. A table that aborts its
 * inserts makes the command exit with 1 and leaves no rows in RepMain2 or OverFlows.
 */
#include "CalcFixture.h"
#include "CliRun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace pevo::test;

namespace {

// One violation of 1,000..2,000 at 5 points (1 of 20, Low): 1,050 per count, 3 counts.
void addCase(CalcFolder& folder)
{
    folder.addAssessment(QStringLiteral("CASE-1"), Subject{}, {Violation{.type = "TR01", .documented = 3}});
}

} // namespace

class TstCliReportData : public QObject {
    Q_OBJECT
private slots:
    void printsTheStoredRows();
    void refuses_data();
    void refuses();
    void failurePartWay();
};

void TstCliReportData::printsTheStoredRows()
{
    CalcFolder folder;
    addCase(folder);
    const CliResult r = runCli({"report-data", "CASE-1", "--data", folder.folder()}, folder.home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
    // On a parse error the raw output is shown, to tell what was printed instead of JSON.
    QVERIFY2(error.error == QJsonParseError::NoError, r.out.constData());

    const QJsonObject main = o.value("RepMain2").toObject();
    QCOMPARE(main.value("Revkey").toString(), QStringLiteral("CASE-1"));
    // Three counts at $1,050 give $3,150; the stored text begins with a space.
    QCOMPARE(main.value("AssPenalty_S").toString(), QStringLiteral(" $3,150"));
    QCOMPARE(main.value("CaseType2").toString(), QStringLiteral("Investigation"));
    QVERIFY(main.value("PevoVersion").toString().size() > 0);
    QVERIFY(main.contains("HMHistory") && main.value("HMHistory").isNull()); // every field, as stored
    // The lines of this text are separated by "\n\r" pairs.
    QCOMPARE(main.value("SubjectText").toString(),
             QStringLiteral("\n\rGross Revenue Cap =    $400,000\n\r\n\rNot reducible\n\r\n\r\n\rTotal Penalty "
                            "Proposed =  $3,150\n\r"));

    const QJsonArray viols = o.value("RepViols2").toArray();
    QCOMPARE(viols.size(), 1);
    const QJsonObject v = viols[0].toObject();
    QCOMPARE(v.value("VKEY").toString(), QStringLiteral("390.001"));
    QCOMPARE(v.value("RecFine").toString(), QStringLiteral("$1,050"));
    QCOMPARE(v.value("DocFine").toString(), QStringLiteral("$3,150"));
    QCOMPARE(v.value("Category").toString(), QStringLiteral("Test range"));
    QCOMPARE(v.value("222").toBool(), false);
    QCOMPARE(v.value("CapReg"), QJsonValue(QJsonValue::Null));

    // What it printed is what the tables hold.
    QCOMPARE(scalarOnFile(folder.file("RepViols2"), "SELECT DocFine FROM RepViols2 WHERE REVKEY = 'CASE-1'").toString(),
             QStringLiteral("$3,150"));
    // The version printed in RepMain2 must equal the R7A column stored in OverFlows for the key.
    QCOMPARE(scalarOnFile(folder.file("OverFlows"), "SELECT R7A FROM OverFlows WHERE Revkey = 'CASE-1'").toString(),
             main.value("PevoVersion").toString());
}

void TstCliReportData::refuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown key") << QStringList{"report-data", "NO-SUCH", "--data", "{data}"}
                                 << "no assessment with the key NO-SUCH";
    QTest::newRow("folder that does not exist")
        << QStringList{"report-data", "CASE-1", "--data", "{missing}"} << "does not exist";
    QTest::newRow("no key") << QStringList{"report-data", "--data", "{data}"} << "usage";
    QTest::newRow("unknown option") << QStringList{"report-data", "CASE-1", "--pdf", "x"} << "usage";
}

void TstCliReportData::refuses()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    CalcFolder folder;
    addCase(folder);
    args.replaceInStrings(QStringLiteral("{data}"), folder.folder());
    // "{missing}" names a folder under the test home that is never created.
    args.replaceInStrings(QStringLiteral("{missing}"), folder.home.path(QStringLiteral("missing")));
    const QByteArray before = fingerprint(folder.folder());
    const CliResult r = runCli(args, folder.home.configDir());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message, Qt::CaseInsensitive), qPrintable(r.err));
    QVERIFY2(r.out.isEmpty(), r.out.constData());
    QCOMPARE(fingerprint(folder.folder()), before);
    // A refusal must not create the folder it was pointed at.
    QVERIFY(!QFileInfo::exists(folder.home.path(QStringLiteral("missing"))));
}

// A report table that refuses the rows: exit 1, the message names the table, no rows written.
void TstCliReportData::failurePartWay()
{
    CalcFolder folder;
    addCase(folder);
    // The trigger aborts every insert into RepViols2. The zero counts of RepMain2 and OverFlows
    // below show that the rows of the other tables were not kept either.
    execOnFile(folder.file("RepViols2"),
               "CREATE TRIGGER refuse BEFORE INSERT ON RepViols2 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const CliResult r = runCli({"report-data", "CASE-1", "--data", folder.folder()}, folder.home.configDir());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("RepViols2.DB")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(scalarOnFile(folder.file("RepMain2"), "SELECT count(*) FROM RepMain2").toInt(), 0);
    QVERIFY(scalarOnFile(folder.file("OverFlows"), "SELECT count(*) FROM OverFlows").toInt() == 0);
}

QTEST_GUILESS_MAIN(TstCliReportData)
#include "tst_clireportdata.moc"
