// pevo-cli import-review: the same import as the Import command, from the command line.

#include "CliRun.h"
#include "ReviewFixture.h"
#include "TestHome.h"

#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace pevo;
using namespace pevo::test;

namespace {

// Opens the Pevo table of the folder through its own TableStore, walks it from first to eof and
// collects every REVKEY.
QStringList keysIn(const QString& folder)
{
    TableStore store(folder);
    Dataset t(store, QStringLiteral("check"));
    t.setTableName(QStringLiteral("Pevo"));
    t.open();
    QStringList keys;
    for (t.first(); !t.eof(); t.next())
        keys << t.str(QStringLiteral("REVKEY"));
    // Sorted so that the comparison ignores the order in which the rows were stored.
    keys.sort();
    return keys;
}

} // namespace

class TstCliImportReview : public pevo::test::SampleReviewTest {
    Q_OBJECT

private slots:
    void imports_data()
    {
        // The Norvik# or review keys given on the command line; "printed" is the expected stdout,
        // one review key per line.
        QTest::addColumn<QStringList>("norviks");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("matched"); // what it said it matched
        // An 8-character Norvik# is found by the number the assessment keeps, too.
        QTest::newRow("two reviews") << QStringList{"2345678", "7777777"} << "RV01\nRV10\n"
                                     << "pevo-cli: 2345678 is the Norvik# of ALPHA FREIGHT, review key RV01\n"
                                        "pevo-cli: 7777777 is the Norvik# of JULIET EXPRESS, review key RV10\n";
        QTest::newRow("as the review writes it")
            << QStringList{"12345678"} << "RV01\n"
            << "pevo-cli: 12345678 is the Norvik# of ALPHA FREIGHT, review key RV01\n";
        // The same Norvik# given twice is printed and imported once, so RV06 appears a single
        // time.
        QTest::newRow("named twice") << QStringList{"3333333", "3333333"} << "RV06\n"
                                     << "pevo-cli: 3333333 is the Norvik# of FOXTROT HAZMAT, review key RV06\n";
        QTest::newRow("a review key") << QStringList{"RV06"} << "RV06\n"
                                      << "pevo-cli: RV06 is the review key of FOXTROT HAZMAT\n";
    }
    void imports()
    {
        QFETCH(QStringList, norviks);
        QFETCH(QString, printed);
        QFETCH(QString, matched);
        TestHome home;
        const CliResult r = runCli(QStringList{"import-review"} + norviks
                                       + QStringList{"--review-db", m_file, "--data", home.dataFolder()},
                                   home.configDir());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(QString::fromUtf8(r.out), printed);
        QVERIFY2(r.err.contains(matched), qPrintable(r.err));
        // The expected table keys come from the printed lines: "RV01\nRV10\n" gives RV01 and RV10.
        // This list is not sorted here, so the printed order in each data row must already be
        // sorted to equal keysIn.
        QStringList keys = printed.split(u'\n', Qt::SkipEmptyParts);
        keys.removeDuplicates();
        QCOMPARE(keysIn(home.dataFolder()), keys);
    }

    // Copies the review database into a folder as TolvoIbdata.gdb and points the TOLVO
    // configuration row at that folder. The command is then run with neither --review-db nor
    // --data, so it has to find both through the configuration.
    void databaseOfTheConfiguredFolder()
    {
        TestHome home;
        const QString tolvo = home.path(QStringLiteral("tolvo"));
        QVERIFY(QDir().mkpath(tolvo));
        QVERIFY(QFile::copy(m_file, QDir(tolvo).filePath(QStringLiteral("TolvoIbdata.gdb"))));
        {
            TableStore store(home.dataFolder());
            Dataset cfg(store, QStringLiteral("arrange"));
            cfg.setTableName(QStringLiteral("PEVOCFG"));
            cfg.open();
            // The TOLVO row must already exist in PEVOCFG; locate fails the test otherwise, and
            // edit then changes that row.
            QVERIFY(cfg.locate({QStringLiteral("CFGKEY"), QStringLiteral("CFGLABEL")},
                               {QStringLiteral("TOLVO"), QStringLiteral("TOLVO DATA DIRECTORY")}));
            cfg.edit();
            // The folder is stored with a trailing slash.
            cfg.setValue(QStringLiteral("CFGINFO"), tolvo + QLatin1Char('/'));
            cfg.post();
        }
        // The data folder of the alias, the database of its configuration.
        const CliResult r = runCli({"import-review", "3333333"}, home.configDir());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("RV06\n"));
        QCOMPARE(keysIn(home.dataFolder()), QStringList{"RV06"});
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        // "{db}" is replaced by the fixture's review database in refuses, so "{db}.missing" names
        // a file that does not exist.
        QTest::newRow("no Norvik#") << QStringList{"import-review", "--review-db", "{db}"} << "usage:";
        // 3333333 alone would import; because 9999999 is unknown, the whole command is refused and
        // nothing is imported.
        QTest::newRow("unknown Norvik#") << QStringList{"import-review", "3333333", "9999999", "--review-db", "{db}"}
                                         << "No importable review with the review key or Norvik# 9999999";
        QTest::newRow("not importable") << QStringList{"import-review", "4444444", "--review-db", "{db}"}
                                        << "No importable review with the review key or Norvik# 4444444";
        QTest::newRow("no violations") << QStringList{"import-review", "5555555", "--review-db", "{db}"}
                                       << "has no violations; nothing was imported";
        QTest::newRow("missing database")
            << QStringList{"import-review", "3333333", "--review-db", "{db}.missing"} << "was not found";
        QTest::newRow("unknown option") << QStringList{"import-review", "3333333", "--fast"} << "usage:";
    }
    // Every refusal exits with 2, says the expected text on stderr, prints nothing on stdout and
    // leaves the data folder's fingerprint unchanged.
    void refuses()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        TestHome home;
        const QByteArray before = fingerprint(home.dataFolder());
        args.replaceInStrings(QStringLiteral("{db}"), m_file);
        // --data is appended after the row's arguments, so in "unknown option" --fast comes before
        // it.
        const CliResult r = runCli(args + QStringList{"--data", home.dataFolder()}, home.configDir());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(fingerprint(home.dataFolder()), before);
    }

    // The embedded engine keeps its lock files where a user without rights elsewhere may write.
    void importsAsAnotherUser()
    {
        // Changing a file's owner to another user needs root, so the test runs only then.
        if (geteuid() != 0)
            QSKIP("the tests run as a plain user already");
        // kAsOtherUser is a command prefix; running true through it checks that the other user can
        // run anything at all.
        if (QProcess::execute(kAsOtherUser.first(), kAsOtherUser.mid(1) + QStringList{QStringLiteral("true")}) != 0)
            QSKIP("no other user to run the program as");
        TestHome home;
        const QString db = m_sample.copy(QStringLiteral("other-user.gdb"));
        // For each path, walks up its parent folders while they are still inside the temp
        // directory, stopping before the temp directory itself, and lets others read and enter
        // each one so the other user can reach the files.
        for (const QString& start : {home.dataFolder(), home.configDir(), db})
            for (QString dir = QFileInfo(start).path(); dir.startsWith(QDir::tempPath()) && dir != QDir::tempPath();
                 dir = QFileInfo(dir).path())
                QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther);
        QFile::setPermissions(db, QFile::permissions(db) | QFile::ReadOther);
        QFile::setPermissions(home.configDir(), QFile::permissions(home.configDir()) | QFile::ExeOther);
        // The data folder belongs to that user.
        QVERIFY(chown(QFile::encodeName(home.dataFolder()).constData(), 65534, 65534) == 0);
        QDirIterator files(home.dataFolder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            QVERIFY(chown(QFile::encodeName(files.next()).constData(), 65534, 65534) == 0);
        // Digest of the review database before the run; it must be the same afterwards, so the
        // import does not change that database.
        const QByteArray before = review::digest(db);

        const CliResult r = runCli({"import-review", "3333333", "--review-db", db, "--data", home.dataFolder()},
                                   home.configDir(), true);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("RV06\n"));
        QCOMPARE(review::digest(db), before);
    }

    // 3333333 imports RV06 and 8888888 then fails: the command exits with 1, stdout keeps only
    // RV06, and stderr names A12.1 and RV11.
    void failsPartWay()
    {
        TestHome home;
        const CliResult r =
            runCli({"import-review", "3333333", "8888888", "--review-db", m_file, "--data", home.dataFolder()},
                   home.configDir());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("RV06\n"));
        QVERIFY2(r.err.contains(QLatin1String("A12.1")) && r.err.contains(QLatin1String("RV11")), qPrintable(r.err));
        // The review that failed left nothing.
        QCOMPARE(keysIn(home.dataFolder()), QStringList{"RV06"});
        TableStore store(home.dataFolder());
        // OverFlows must still hold a single row after the failed review.
        QSqlQuery q = store.exec(QStringLiteral("select count(*) from OverFlows"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TstCliImportReview)
#include "tst_cliimportreview.moc"
