// Damaged reference tables, impossible stored values and locked files: pevo-cli refuses them,
// names the file, the field or the lock, says what to do, and writes nothing it does not say.
#include "CalcFixture.h"
#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace pevo::test;

namespace {

const QString kKey = QStringLiteral("CASE-1");

// Another program holding a lock on a table file until it is let go: "exclusive" keeps readers
// out, "write" only writers.
class LockHolder {
public:
    LockHolder(const QString& file, const QString& kind)
    {
        m_sqlite.start(QStringLiteral("sqlite3"), {file});
        m_sqlite.write((kind == QLatin1String("exclusive") ? "BEGIN EXCLUSIVE;\n" : "BEGIN IMMEDIATE;\n")
                       + QByteArrayLiteral("SELECT 'held';\n"));
        while (!m_sqlite.readAllStandardOutput().contains("held") && m_sqlite.waitForReadyRead(10000)) { }
    }
    ~LockHolder()
    {
        m_sqlite.closeWriteChannel();
        m_sqlite.waitForFinished(10000);
    }

private:
    QProcess m_sqlite;
};

// Gives the user "nobody" the whole folder, so that only the file at fault stops it.
bool openToOtherUser(const CalcFolder& folder)
{
    if (geteuid() != 0)
        return true;
    if (QProcess::execute(kAsOtherUser.first(), kAsOtherUser.mid(1) + QStringList{QStringLiteral("true")}) != 0)
        return false;
    for (QString dir = folder.folder(); dir != QDir::rootPath() && dir.startsWith(QDir::tempPath());
         dir = QFileInfo(dir).path())
        QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther);
    const QString open = QStringLiteral("a+rwX");
    return QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), open, folder.folder()}) == 0
        && QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), open, folder.home.configDir()}) == 0;
}

} // namespace

class TstCliDamaged : public QObject {
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void accepted_data();
    void accepted();
    void reportTablesLocked();
};

// `arrange` is run on the data folder: "sql:<table>:<statement>" on a table file, "empty:<table>",
// "truncate:<table>" (to its first page), "zero-page-2:<table>" (its second page overwritten), "mode000:<table>", "catalog-folder", "lock:<table>".
void TstCliDamaged::refused_data()
{
    QTest::addColumn<QString>("arrange");
    QTest::addColumn<QStringList>("told");    // every one in the message
    QTest::addColumn<QStringList>("notTold"); // none of these

    const QStringList repair{QStringLiteral("Database Repair"), QStringLiteral("restore the file from a backup")};
    const QStringList internals{QStringLiteral("No query"), QStringLiteral("Unable to fetch row"),
                                QStringLiteral("Parameter count mismatch")};
    // Damaged reference tables.
    QTest::newRow("PevoFines.db without Money")
        << "sql:PevoFines:ALTER TABLE PevoFines DROP COLUMN Money"
        << QStringList{"PevoFines.db", "lacks the field Money"} + repair << internals;
    QTest::newRow("Pevoviocat.DB without MinFine")
        << "sql:Pevoviocat:ALTER TABLE Pevoviocat DROP COLUMN MinFine"
        << QStringList{"Pevoviocat.DB", "lacks the field MinFine"} + repair << internals;
    QTest::newRow("ExtentLU.DB without Text")
        << "sql:ExtentLU:ALTER TABLE ExtentLU DROP COLUMN Text"
        << QStringList{"ExtentLU.DB", "lacks the field Text"} + repair << internals;
    QTest::newRow("PEVOCFG.DB cut short")
        << "truncate:PEVOCFG" << QStringList{"PEVOCFG.DB", "cannot be opened"} + repair << internals;
    QTest::newRow("PEVOCFG.DB with a page overwritten")
        << "zero-page-2:PEVOCFG" << QStringList{"PEVOCFG.DB", "cannot be used"} + repair << internals;
    // Files that are no table of theirs, or that the user cannot read.
    QTest::newRow("empty Pevo.DB") << "empty:Pevo"
                                   << QStringList{"Pevo.DB", "holds no table Pevo", "the file is empty", "backup"}
                                   << internals + QStringList{"Morphel", "earlier version"};
    QTest::newRow("PevoViol.DB holding another table")
        << "sql:PevoViol:ALTER TABLE PevoViol RENAME TO Other"
        << QStringList{"PevoViol.DB", "holds no table PevoViol", "another table", "backup"}
        << internals + QStringList{"Morphel"};
    QTest::newRow("PevoFines.db no one may read")
        << "mode000:PevoFines"
        << QStringList{"PevoFines.db", "your user has no access to the file", "read and write access"}
        << internals + QStringList{"being changed by another program"};
    QTest::newRow("catalog that is a folder")
        << "catalog-folder" << QStringList{".pevo-catalog.sqlite", "is a folder", "move the folder out"} << internals;
    QTest::newRow("sound PevoFines.db another program holds")
        << "lock:PevoFines" << QStringList{"PevoFines.db", "in use by another program", "Close the other program"}
        << internals + QStringList{"Database Repair", "restore the file"};
    // Impossible stored values: named with table, field, key and the value as stored.
    QTest::newRow("negative count") << "sql:PevoViol:UPDATE PevoViol SET DOCUMENTED = -1"
                                    << QStringList{"PevoViol.DB, field DOCUMENTED of assessment CASE-1, record",
                                                   "\"-1\"", "outside 0 to 9"}
                                    << internals;
    QTest::newRow("scores at the top of int")
        << "sql:Pevo:UPDATE Pevo SET HISTORYS = 2147483647, GOODFAITH = 2147483647"
        << QStringList{"field HISTORYS of assessment CASE-1", "field GOODFAITH of assessment CASE-1", "\"2147483647\""}
        << internals + QStringList{"-2147483"};
    QTest::newRow("score at the top of 64 bits")
        << "sql:PevoViol:UPDATE PevoViol SET CIRCUMSTANCES = 9223372036854775807"
        << QStringList{"field CIRCUMSTANCES of assessment CASE-1", "\"9223372036854775807\""} << internals;
    QTest::newRow("score past 32 bits, shown as stored")
        << "sql:PevoViol:UPDATE PevoViol SET Gravity = 4294967321"
        << QStringList{"field Gravity of assessment CASE-1", "\"4294967321\""}
        << internals + QStringList{"-2147483643", "SCAS_S"};
    // Scores no row of their criterion table offers (no page stores them).
    QTest::newRow("subject score not in its table")
        << "sql:Pevo:UPDATE Pevo SET HISTORYS = 5"
        << QStringList{"Pevo.DB, field HISTORYS of assessment CASE-1:", "\"5\"", "not a score of HistoryLU.DB"}
        << internals;
    QTest::newRow("violation score not in its table")
        << "sql:PevoViol:UPDATE PevoViol SET CIRCUMSTANCES = 45"
        << QStringList{"PevoViol.DB, field CIRCUMSTANCES of assessment CASE-1, record", "\"45\"",
                       "not a score of CircumstancesLU.DB"}
        << internals;
    QTest::newRow("household-goods score not in its criterion")
        << "sql:PevoViol:UPDATE PevoViol SET VIOLTYPE = 'GEST', HARM = -10"
        << QStringList{"field HARM of assessment CASE-1, record", "\"-10\"",
                       "not a score of HHGCrit.DB for criterion M"}
        << internals;
    QTest::newRow("negative revenue") << "sql:Pevo:UPDATE Pevo SET REVENUE = -2000000000"
                                      << QStringList{"field REVENUE of assessment CASE-1", "\"-2000000000\""}
                                      << internals + QStringList{"$-2,000,000,000"};
}

void TstCliDamaged::refused()
{
    QFETCH(QString, arrange);
    QFETCH(QStringList, told);
    QFETCH(QStringList, notTold);
    CalcFolder folder;
    folder.addAssessment(kKey, Subject{}, {Violation{.type = "TR01", .gravity = 45, .documented = 3}});
    const QStringList how = arrange.split(QLatin1Char(':'));
    const QString file = how.size() > 1 ? folder.file(how[1]) : QString();
    std::unique_ptr<LockHolder> lock;
    bool otherUser = false;
    if (how[0] == QLatin1String("sql")) {
        execOnFile(file, how.mid(2).join(QLatin1Char(':')));
    } else if (how[0] == QLatin1String("empty")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    } else if (how[0] == QLatin1String("truncate")) {
        QFile f(file);
        QVERIFY(f.size() > 4096);
        QVERIFY(f.resize(4096));
    } else if (how[0] == QLatin1String("zero-page-2")) {
        QFile f(file);
        QVERIFY(f.size() >= 8192 && f.open(QIODevice::ReadWrite) && f.seek(4096));
        QCOMPARE(f.write(QByteArray(4096, '\0')), qint64(4096));
    } else if (how[0] == QLatin1String("mode000")) {
        otherUser = true;
        if (!openToOtherUser(folder))
            QSKIP("no other user to run the program as");
        QVERIFY(QFile::setPermissions(file, {}));
    } else if (how[0] == QLatin1String("catalog-folder")) {
        const QString catalog = QDir(folder.folder()).filePath(QStringLiteral(".pevo-catalog.sqlite"));
        QFile::remove(catalog);
        QVERIFY(QDir().mkdir(catalog));
    } else if (how[0] == QLatin1String("lock")) {
        lock = std::make_unique<LockHolder>(file, QStringLiteral("exclusive"));
    }
    const QByteArray before = fingerprint(folder.folder());

    const CliResult r = runCli({"calc", kKey, "--data", folder.folder()}, folder.home.configDir(), otherUser);
    lock.reset();
    QVERIFY2(r.exitCode == 2, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
    for (const QString& t : told)
        QVERIFY2(r.err.contains(t), qPrintable(QStringLiteral("no \"%1\" in: %2").arg(t, r.err)));
    for (const QString& t : notTold)
        QVERIFY2(!r.err.contains(t), qPrintable(QStringLiteral("\"%1\" in: %2").arg(t, r.err)));
    QVERIFY2(r.out.isEmpty(), r.out.constData());
    QCOMPARE(fingerprint(folder.folder()), before);
}

// Scores the criterion tables offer as the data folder holds them, and scores not chosen yet, are
// calculated with: 3 counts of TR01 (1,000..2,000) at circumstances + extent 5 + gravity points.
void TstCliDamaged::accepted_data()
{
    QTest::addColumn<QStringList>("statements"); // "<table>:<statement>"
    QTest::addColumn<int>("subjectFactor");
    QTest::addColumn<int>("assessed");
    // 50 points and 5%: 1,500 x 1.05 = 1,575 a count.
    QTest::newRow("score of a row the office changed")
        << QStringList{"HistoryLU:UPDATE HistoryLU SET Score = 5 WHERE Score = 10", "Pevo:UPDATE Pevo SET HISTORYS = 5"}
        << 5 << 4720;
    QTest::newRow("violation score of a row the office changed")
        << QStringList{"CircumstancesLU:UPDATE CircumstancesLU SET Score = 15 WHERE Score = 10",
                       "PevoViol:UPDATE PevoViol SET CIRCUMSTANCES = 15, Gravity = 30"}
        << 0 << 4500;
    // A new assessment and violation: -1 (not chosen) counts as given, 3 points and -1%:
    // 1,030 x 0.99 = 1,019 a count.
    QTest::newRow("not chosen yet")
        << QStringList{"Pevo:UPDATE Pevo SET HISTORYS = -1, GOODFAITH = NULL, CULPABILITY = NULL",
                       "PevoViol:UPDATE PevoViol SET CIRCUMSTANCES = -1, Gravity = -1, HARM = -1, COMPENSATION = -1"}
        << -1 << 3050;
    // Harm and compensation are not read for a safety violation.
    QTest::newRow("scores the violation's kind does not read")
        << QStringList{"PevoViol:UPDATE PevoViol SET HARM = 7, COMPENSATION = 7"} << 0 << 4500;
}

void TstCliDamaged::accepted()
{
    QFETCH(QStringList, statements);
    QFETCH(int, subjectFactor);
    QFETCH(int, assessed);
    CalcFolder folder;
    folder.addAssessment(kKey, Subject{}, {Violation{.type = "TR01", .gravity = 45, .documented = 3}});
    for (const QString& s : statements) {
        const qsizetype colon = s.indexOf(QLatin1Char(':'));
        execOnFile(folder.file(s.left(colon)), s.mid(colon + 1));
    }
    const CliResult r = runCli({"calc", kKey, "--data", folder.folder()}, folder.home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
    const QVariantMap a = folder.assessment(kKey);
    QCOMPARE(a.value(QStringLiteral("SCAS_S")).toInt(), subjectFactor);
    QCOMPARE(a.value(QStringLiteral("ASSESSED")).toInt(), assessed);
}

// The report tables cannot be written while another program writes RepViols2.DB: the message
// says that the calculation was saved and the report rows were not, as the files show.
void TstCliDamaged::reportTablesLocked()
{
    CalcFolder folder;
    folder.addAssessment(kKey, Subject{}, {Violation{.type = "TR01", .documented = 3}});
    QCOMPARE(folder.assessment(kKey).value(QStringLiteral("ASSESSED")).toInt(), 0);
    CliResult r;
    {
        LockHolder lock(folder.file(QStringLiteral("RepViols2")), QStringLiteral("write"));
        r = runCli({"report-data", kKey, "--data", folder.folder()}, folder.home.configDir());
    }
    QCOMPARE(r.exitCode, 1);
    for (const QString& t : {QStringLiteral("fines of assessment CASE-1 were calculated and saved"),
                             QStringLiteral("report tables were not rebuilt"), QStringLiteral("RepViols2.DB"),
                             QStringLiteral("in use by another program")})
        QVERIFY2(r.err.contains(t), qPrintable(QStringLiteral("no \"%1\" in: %2").arg(t, r.err)));
    QVERIFY2(!r.err.contains(QStringLiteral("Nothing was saved")), qPrintable(r.err));
    // The calculation is in the files; the report tables are as they were.
    QCOMPARE(folder.assessment(kKey).value(QStringLiteral("ASSESSED")).toInt(), 3150);
    QCOMPARE(
        scalarOnFile(folder.file(QStringLiteral("RepMain2")), QStringLiteral("SELECT count(*) FROM RepMain2")).toInt(),
        0);
    QCOMPARE(scalarOnFile(folder.file(QStringLiteral("RepViols2")), QStringLiteral("SELECT count(*) FROM RepViols2"))
                 .toInt(),
             0);
}

QTEST_GUILESS_MAIN(TstCliDamaged)
#include "tst_clidamaged.moc"
