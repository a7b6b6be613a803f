#include "BackupFixture.h"
#include "RecordingInteraction.h"

#include "backup/BackupRun.h"
#include "backup/CompressDestination.h"
#include "backup/RunFolder.h"
#include "backup/ZipExtract.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

namespace {

// A backup run as the window makes it, over the fixture's data folder, with the test's clock.
struct Run {
    Run(BackupHome& b, TestClock& clock)
        : store(b.home.dataFolder()), run(b.config, BraMode::Backup, store, b.home.home(), ui)
    {
        run.destination = b.set();
        run.now = [&clock] { return clock(); };
    }
    TableStore store;
    RecordingInteraction ui;
    BackupRun run;
};

qint64 unlimited(const QString&) { return qint64(1) << 50; }

// The names a zip holds, as unpacking it gives them.
QStringList unpackedNames(const QString& zip)
{
    QTemporaryDir into;
    QStringList names = extractZip(zip, into.path());
    names.sort();
    return names;
}

QStringList packedNames(const BraConfig& config, const QString& folder)
{
    QStringList names = filesToCompress(config, folder);
    names.sort();
    return names;
}

void setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Every file of the set an hour older than its zip, so that a change the test makes is newer.
void ageSetFiles(const BackupHome& b)
{
    const QDateTime zipMade = QFileInfo(b.inSet("BackUp.PEVO")).lastModified();
    for (const QString& name : QDir(b.set()).entryList(QDir::Files))
        if (name != QLatin1String("BackUp.PEVO"))
            setModified(b.inSet(name), zipMade.addSecs(-3600));
}

QStringList tempZipFolders(const BackupHome& b)
{
    return QDir(QDir(b.home.home()).filePath("TempZip"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TstCompressDestination : public QObject {
    Q_OBJECT
private slots:
    void leavesOutJournalsAndWorkFiles_data();
    void leavesOutJournalsAndWorkFiles();
    void zipOutOfDate_data();
    void zipOutOfDate();
    void rerunPacksWhatTheZipLacks_data();
    void rerunPacksWhatTheZipLacks();
    void packsCommittedRowsOnly();
    void removesTemporariesOfEndedRunsOnly();
};

void TstCompressDestination::leavesOutJournalsAndWorkFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("packed");
    QTest::newRow("table") << "PevoViol.DB" << true;
    QTest::newRow("version file") << "Ver4.txt" << true;
    QTest::newRow("rollback journal") << "Pevo.DB-journal" << false;
    QTest::newRow("super-journal") << "Pevo.DB-mj5A3F09C21" << false;
    QTest::newRow("write-ahead log") << "Pevo.DB-wal" << false;
    QTest::newRow("shared memory") << "pevo.db-SHM" << false;
    QTest::newRow("hidden work file") << ".Pevo.DB.new" << false;
    QTest::newRow("lock") << "Pevo.lck" << false;
    QTest::newRow("archive zip") << "archive.pevo" << false;
}

void TstCompressDestination::leavesOutJournalsAndWorkFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, packed);
    BackupHome b;
    writeFile(b.inSet(name), "x");
    QCOMPARE(filesToCompress(b.config, b.set()).contains(name), packed);
}

void TstCompressDestination::zipOutOfDate_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("outOfDate");
    QTest::newRow("as packed") << "none" << false;
    QTest::newRow("zip missing") << "remove zip" << true;
    QTest::newRow("zip unreadable") << "spoil zip" << true;
    QTest::newRow("file added") << "add file" << true;
    QTest::newRow("file gone") << "remove file" << true;
    QTest::newRow("size differs") << "grow file" << true;
    QTest::newRow("file changed after the zip") << "touch file" << true;
    QTest::newRow("journal beside a table") << "add journal" << false;
    QTest::newRow("nothing to pack") << "empty folder" << false;
}

void TstCompressDestination::zipOutOfDate()
{
    QFETCH(QString, change);
    QFETCH(bool, outOfDate);
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    {
        Run r(b, clock);
        QCOMPARE(r.run.Run({"K1"}), 1);
    }
    ageSetFiles(b);
    const QDateTime old = QFileInfo(b.inSet("Ver4.txt")).lastModified();
    if (change == QLatin1String("remove zip")) {
        QVERIFY(QFile::remove(b.inSet("BackUp.PEVO")));
    } else if (change == QLatin1String("spoil zip")) {
        writeFile(b.inSet("BackUp.PEVO"), "no zip");
    } else if (change == QLatin1String("add file")) {
        writeFile(b.inSet("notes.txt"), "x");
        setModified(b.inSet("notes.txt"), old);
    } else if (change == QLatin1String("remove file")) {
        QVERIFY(QFile::remove(b.inSet("Ver4.txt")));
    } else if (change == QLatin1String("grow file")) {
        writeFile(b.inSet("Ver4.txt"), readFile(b.inSet("Ver4.txt")) + "more");
        setModified(b.inSet("Ver4.txt"), old);
    } else if (change == QLatin1String("touch file")) {
        setModified(b.inSet("Pevo.DB"), QFileInfo(b.inSet("BackUp.PEVO")).lastModified().addSecs(1));
    } else if (change == QLatin1String("add journal")) {
        writeFile(b.inSet("Pevo.DB-journal"), "journal");
    } else if (change == QLatin1String("empty folder")) {
        QVERIFY(QDir(b.set()).removeRecursively() && QDir().mkpath(b.set()));
    }
    QCOMPARE(pevo::zipOutOfDate(b.config, BraMode::Backup, b.set()), outOfDate);
}

// A run killed before its zip was put in place, then run again in the same minute: it writes no
// subject, and still makes the zip hold the whole set.
void TstCompressDestination::rerunPacksWhatTheZipLacks_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<bool>("repacked");
    QTest::newRow("zip missing") << "missing" << true;
    QTest::newRow("zip of fewer files") << "fewer" << true;
    QTest::newRow("zip current") << "current" << false;
}

void TstCompressDestination::rerunPacksWhatTheZipLacks()
{
    QFETCH(QString, zip);
    QFETCH(bool, repacked);
    BackupHome b;
    b.addSubject("K1");
    b.addSubject("K2");
    TestClock clock;
    Run r(b, clock);
    const QString packed = b.inSet("BackUp.PEVO");
    if (zip == QLatin1String("fewer")) {
        QCOMPARE(r.run.Run({"K1"}), 1);
        r.run.compress = false; // K2's copy, the same minute, that the zip then lacks
        QCOMPARE(r.run.Run({"K2"}), 1);
        r.run.compress = true;
    } else {
        QCOMPARE(r.run.Run({"K1", "K2"}), 2);
        if (zip == QLatin1String("missing"))
            QVERIFY(QFile::remove(packed));
        else
            ageSetFiles(b);
    }
    r.ui.clear();
    const QDateTime before = QFileInfo(packed).lastModified();
    const QByteArray bytes = readFile(packed);
    QCOMPARE(r.run.Run({"K1", "K2"}), 0);
    QCOMPARE(r.run.skipped(), (QStringList{"K1", "K2"}));
    QCOMPARE(unpackedNames(packed), packedNames(b.config, b.set()));
    QCOMPARE(QFileInfo(packed).lastModified() != before || readFile(packed) != bytes, repacked);
    QVERIFY2(r.ui.messages.isEmpty(), qPrintable(r.ui.kindsAndTexts().join('\n')));
}

void TstCompressDestination::packsCommittedRowsOnly()
{
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    {
        Run r(b, clock);
        QCOMPARE(r.run.Run({"K1"}), 1);
    }
    // Another program's change, spilt into the file before its commit, then killed: a hot journal.
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {b.inSet("PevoViol.DB")});
    QVERIFY(writer.waitForStarted());
    writer.write("PRAGMA cache_size = 1;\nBEGIN;\n"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)\n"
                 "INSERT INTO PevoViol (REVKEY, DESCRIPTN) SELECT 'UNCOMMITTED', hex(randomblob(100)) FROM n;\n"
                 "SELECT 'written';\n");
    while (!writer.readAllStandardOutput().contains("written"))
        QVERIFY2(writer.waitForReadyRead(), qPrintable(writer.readAllStandardError()));
    writer.kill();
    QVERIFY(writer.waitForFinished());
    QVERIFY(QFileInfo(b.inSet("PevoViol.DB-journal")).size() > 0);

    RecordingInteraction ui;
    QVERIFY(CompressDestination(b.config, BraMode::Backup, b.set(), b.home.home(), ui, unlimited));
    QVERIFY(!QFileInfo::exists(b.inSet("PevoViol.DB-journal"))); // rolled back before packing
    QTemporaryDir into;
    const QStringList names = extractZip(b.inSet("BackUp.PEVO"), into.path());
    QVERIFY2(!names.join(' ').contains("journal"), qPrintable(names.join(' ')));
    QCOMPARE(BackupHome::rows(b.inSet("PevoViol.DB")), 3);
    QCOMPARE(readFile(into.filePath("PevoViol.DB")), readFile(b.inSet("PevoViol.DB")));
}

void TstCompressDestination::removesTemporariesOfEndedRunsOnly()
{
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    Run r(b, clock);
    QCOMPARE(r.run.Run({"K1"}), 1);
    QVERIFY(tempZipFolders(b).isEmpty());
    // A killed run's folder with libzip's temporary, and a running backup's folder.
    const QString tempZip = QDir(b.home.home()).filePath("TempZip");
    QVERIFY(QDir().mkpath(QDir(tempZip).filePath("run-ended1")));
    writeFile(QDir(tempZip).filePath("run-ended1/BackUp.PEVO.Xq3a9Z"), "half a zip");
    const RunFolder running(tempZip, QStringLiteral("run-"));
    writeFile(running.filePath("BackUp.PEVO"), "being written");
    RecordingInteraction ui;
    QVERIFY(CompressDestination(b.config, BraMode::Backup, b.set(), b.home.home(), ui, unlimited));
    QCOMPARE(tempZipFolders(b), QStringList{QFileInfo(running.path()).fileName()});
    QCOMPARE(readFile(running.filePath("BackUp.PEVO")), QByteArray("being written"));
}

QTEST_GUILESS_MAIN(TstCompressDestination)
#include "tst_compressdestination.moc"
