#include "BackupFixture.h"
#include "CliRun.h"
#include "RecordingInteraction.h"

#include "backup/BackupRun.h"
#include "backup/CompressDestination.h"
#include "backup/DestinationUpgrade.h"
#include "tables/TableFile.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <zip.h>

using namespace pevo;
using namespace pevo::test;

namespace {

const QStringList kSetFiles{"Pevo.DB", "PevoViol.DB", "OverFlows.db", "TolvoViols.DB", "RepMain2.DB", "RepViols2.DB"};

// A run as the window makes it, over the fixture's data folder, with the test's clock.
struct Run {
    Run(BackupHome& b, BraMode mode, TestClock& clock)
        : store(b.home.dataFolder()), run(b.config, mode, store, b.home.home(), ui)
    {
        run.destination = b.set();
        run.now = [&clock] { return clock(); };
    }
    TableStore store;
    RecordingInteraction ui;
    BackupRun run;
};

// One backup of the subjects before the test changes what it made.
void backUp(BackupHome& b, TestClock& clock, const QStringList& keys = {"K1"}, int written = 1)
{
    Run r(b, BraMode::Backup, clock);
    QCOMPARE(r.run.Run(keys), written);
}

QStringList zipEntries(const QString& path)
{
    QStringList names;
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names << QString::fromUtf8(zip_get_name(z, quint64(i), 0));
    zip_discard(z);
    names.sort();
    return names;
}

QStringList stamps(const QString& file)
{
    QStringList s;
    TableFile f(file);
    QSqlQuery q = f.run("SELECT REVKEY || ' ' || TimeBack || ' ' || DateBack FROM " + QFileInfo(file).completeBaseName()
                        + " ORDER BY rowid");
    while (q.next())
        s << q.value(0).toString();
    return s;
}

} // namespace

class TestBackupRun : public QObject {
    Q_OBJECT
private slots:
    void firstWriteCreatesEveryTable();
    void sameMinuteTwiceAddedOnce();
    void sameMinuteArchiveRemovesHeldSubject();
    void minuteLaterSecondCopy();
    void minuteMayChangeBetweenSubjects();
    void archiveRemovesWholeSubjects();
    void subjectWithoutChildRows_data();
    void subjectWithoutChildRows();
    void zipExcludesNames();
    void noZipWithoutName();
    void versionFileOncePerVersion();
    void olderSetUpgraded();
    void wideRevenueTextsKept();
    void fullDestination();
    void missingDestination();
    void failureOnLaterSubjectRecovers();
    void archiveRefusesSetNotWhole_data();
    void archiveRefusesSetNotWhole();
    void cancelBetweenSubjects();
    void setLackingAFieldTakesNothing_data();
    void setLackingAFieldTakesNothing();
    void liveTableNotThere_data();
    void liveTableNotThere();
    void destinationGoneMidArchive_data();
    void destinationGoneMidArchive();
    void dataFolderIsNoDestination();
    void archivedKeysOnRerun();
    void fullDiskMidArchive();
};

void TestBackupRun::firstWriteCreatesEveryTable()
{
    BackupHome b;
    b.addSubject("K1");
    execOnFile(b.live("OverFlows.db"), "DELETE FROM OverFlows");
    TestClock clock;
    Run r(b, BraMode::Backup, clock);
    QCOMPARE(r.run.Run({"K1"}), 1);
    for (const QString& f : kSetFiles)
        QVERIFY2(QFile::exists(b.inSet(f)), qPrintable(f));
    QCOMPARE(BackupHome::rows(b.inSet("OverFlows.db")), 0);
    QCOMPARE(BackupHome::rows(b.inSet("PevoViol.DB"), "K1"), 3);
    QCOMPARE(stamps(b.inSet("Pevo.DB")), QStringList{"K1 10:00 2026-03-04"});
    QCOMPARE(scalarOnFile(b.inSet("Pevo.DB"), "SELECT NOTE FROM Pevo").toString(), QStringLiteral("007"));
    QCOMPARE(BackupHome::rows(b.live("Pevo.DB"), "K1"), 1); // a backup leaves the live tables alone
    QVERIFY(QFile::exists(b.inSet("Ver4.txt")));
    QVERIFY(QFile::exists(b.inSet("BackUp.PEVO")));
    QCOMPARE(
        r.ui.kindsAndTexts(),
        QStringList{"Q:Backup completed.\n\r1 subject(s) backed up to " + QDir::toNativeSeparators(b.set()) + "."});
    QCOMPARE(r.ui.messages.last().seconds, 1.5);
    QCOMPARE(r.run.written(), QStringList{"K1"});
}

void TestBackupRun::sameMinuteTwiceAddedOnce()
{
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    Run r(b, BraMode::Backup, clock);
    QCOMPARE(r.run.Run({"K1"}), 1);
    r.ui.clear();
    clock.at = clock.at.addSecs(20);
    QCOMPARE(r.run.Run({"K1"}), 0);
    QCOMPARE(r.run.skipped(), QStringList{"K1"});
    QVERIFY(r.ui.messages.isEmpty());
    QCOMPARE(BackupHome::rows(b.inSet("Pevo.DB")), 1);
    QCOMPARE(BackupHome::rows(b.inSet("PevoViol.DB")), 3);
}

// A copy committed by a run that was cut short before its deletion: the rerun in the same minute
// finds it held, compares it with the live rows and archives the subject without a second copy.
void TestBackupRun::sameMinuteArchiveRemovesHeldSubject()
{
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    backUp(b, clock);
    Run r(b, BraMode::Archive, clock);
    QCOMPARE(r.run.Run({"K1"}), 1);
    QCOMPARE(BackupHome::rows(b.live("Pevo.DB"), "K1"), 0);
    QCOMPARE(BackupHome::rows(b.live("PevoViol.DB"), "K1"), 0);
    QCOMPARE(BackupHome::rows(b.inSet("Pevo.DB"), "K1"), 1);
    QCOMPARE(BackupHome::rows(b.inSet("PevoViol.DB"), "K1"), 3);
}

void TestBackupRun::minuteLaterSecondCopy()
{
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    Run r(b, BraMode::Backup, clock);
    QCOMPARE(r.run.Run({"K1"}), 1);
    clock.at = clock.at.addSecs(60);
    QCOMPARE(r.run.Run({"K1"}), 1);
    QCOMPARE(stamps(b.inSet("Pevo.DB")), (QStringList{"K1 10:00 2026-03-04", "K1 10:01 2026-03-04"}));
    QCOMPARE(stamps(b.inSet("PevoViol.DB")).count("K1 10:01 2026-03-04"), 3);
}

void TestBackupRun::minuteMayChangeBetweenSubjects()
{
    BackupHome b;
    b.addSubject("K1");
    b.addSubject("K2");
    TestClock clock;
    clock.at.setTime(QTime(23, 59, 59));
    Run r(b, BraMode::Backup, clock);
    r.run.progress = [&clock](int done, int) {
        if (done == 1)
            clock.at = clock.at.addSecs(1);
        return true;
    };
    QCOMPARE(r.run.Run({"K1", "K2"}), 2);
    QCOMPARE(stamps(b.inSet("Pevo.DB")), (QStringList{"K1 23:59 2026-03-04", "K2 00:00 2026-03-05"}));
}

void TestBackupRun::archiveRemovesWholeSubjects()
{
    BackupHome b;
    for (const char* k : {"K1", "K2", "K3"})
        b.addSubject(k);
    TestClock clock;
    Run r(b, BraMode::Archive, clock);
    QCOMPARE(r.run.Run({"K3", "K1"}), 2);
    for (const QString& f : kSetFiles) {
        QCOMPARE(BackupHome::rows(b.live(f), "K1"), 0);
        QCOMPARE(BackupHome::rows(b.live(f), "K3"), 0);
        QCOMPARE(BackupHome::rows(b.live(f), "K2"), f == "PevoViol.DB" ? 3 : 1);
        QCOMPARE(BackupHome::rows(b.inSet(f), "K1"), f == "PevoViol.DB" ? 3 : 1);
    }
    QCOMPARE(stamps(b.inSet("Pevo.DB")), (QStringList{"K3 10:00 2026-03-04", "K1 10:00 2026-03-04"}));
    QVERIFY(QFile::exists(b.inSet("Archive.PEVO")));
    QCOMPARE(
        r.ui.kindsAndTexts(),
        QStringList{"Q:Archive completed.\n\r2 subject(s) archived to " + QDir::toNativeSeparators(b.set()) + "."});
}

void TestBackupRun::subjectWithoutChildRows_data()
{
    QTest::addColumn<bool>("archive");
    QTest::newRow("backup") << false;
    QTest::newRow("archive") << true;
}

// Such a subject is held with its main row alone, so that archiving it loses nothing.
void TestBackupRun::subjectWithoutChildRows()
{
    QFETCH(bool, archive);
    BackupHome b;
    b.addSubject("K1", false);
    TestClock clock;
    Run r(b, archive ? BraMode::Archive : BraMode::Backup, clock);
    QCOMPARE(r.run.Run({"K1"}), 1);
    QCOMPARE(BackupHome::rows(b.inSet("Pevo.DB"), "K1"), 1);
    QCOMPARE(BackupHome::rows(b.live("Pevo.DB"), "K1"), archive ? 0 : 1);
}

void TestBackupRun::zipExcludesNames()
{
    BackupHome b;
    b.addSubject("K1");
    for (const char* name : {"tool.EXE", "Pevo.lck", "Archive.PEVO", "notes.txt"})
        writeFile(b.inSet(name), "x");
    TestClock clock;
    Run r(b, BraMode::Backup, clock);
    QCOMPARE(r.run.Run({"K1"}), 1);
    QStringList expected = kSetFiles;
    expected << "Ver4.txt"
             << "notes.txt";
    expected.sort();
    QCOMPARE(zipEntries(b.inSet("BackUp.PEVO")), expected);
    QVERIFY(QDir(b.home.home()).entryList({"TempZip"}, QDir::Dirs).size() == 1);
    QVERIFY(QDir(QDir(b.home.home()).filePath("TempZip")).entryList(QDir::Files).isEmpty());
    // A second run packs its own zip name out again.
    clock.at = clock.at.addSecs(60);
    QCOMPARE(r.run.Run({"K1"}), 1);
    QCOMPARE(zipEntries(b.inSet("BackUp.PEVO")), expected);
}

void TestBackupRun::noZipWithoutName()
{
    BackupHome b;
    b.addSubject("K1");
    b.config.backupZipName.clear();
    TestClock clock;
    Run r(b, BraMode::Backup, clock);
    QCOMPARE(r.run.Run({"K1"}), 1);
    QVERIFY(QDir(b.set()).entryList({"*.PEVO", "*.zip"}, QDir::Files).isEmpty());
}

void TestBackupRun::versionFileOncePerVersion()
{
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    backUp(b, clock);
    writeFile(QDir(b.home.home()).filePath("Ver.Txt"), "version five");
    b.config.version = "5";
    clock.at = clock.at.addSecs(60);
    Run r(b, BraMode::Backup, clock);
    QCOMPARE(r.run.Run({"K1"}), 1);
    QCOMPARE(readFile(b.inSet("Ver4.txt")), readFile(":/shipped/Ver.Txt"));
    QCOMPARE(readFile(b.inSet("Ver5.txt")), QByteArray("version five"));
}

void TestBackupRun::olderSetUpgraded()
{
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    backUp(b, clock);
    // An older set: later fields missing, revenue texts narrower.
    execOnFile(b.inSet("PevoViol.DB"), "ALTER TABLE PevoViol DROP COLUMN Harm");
    execOnFile(b.inSet("Pevo.DB"), "ALTER TABLE Pevo DROP COLUMN GrUnknown");
    execOnFile(b.inSet("RepMain2.DB"), "ALTER TABLE RepMain2 DROP COLUMN Prior_G");
    execOnFile(b.inSet("RepMain2.DB"), "ALTER TABLE RepMain2 DROP COLUMN ADJ_G_Revenue_S");
    execOnFile(b.inSet("RepMain2.DB"), "ALTER TABLE RepMain2 ADD COLUMN \"ADJ_G_Revenue_S\" VARCHAR(12)");
    execOnFile(b.inSet("RepMain2.DB"), "UPDATE RepMain2 SET ADJ_G_Revenue_S = '$1,000'");
    clock.at = clock.at.addSecs(60);
    Run r(b, BraMode::Backup, clock);
    QVERIFY2(r.run.Run({"K1"}) == 1, qPrintable(r.ui.kindsAndTexts().join('\n')));
    const auto declared = [](const QString& file, const QString& field) {
        TableFile f(file);
        for (const FieldDef& d : declaredFields(f.database(), "main", QFileInfo(file).completeBaseName()))
            if (d.name.compare(field, Qt::CaseInsensitive) == 0)
                return sqlType(d);
        return QString();
    };
    QCOMPARE(declared(b.inSet("PevoViol.DB"), "Harm"), QStringLiteral("SMALLINT"));
    QCOMPARE(declared(b.inSet("Pevo.DB"), "GrUnknown"), QStringLiteral("BOOLEAN"));
    QCOMPARE(declared(b.inSet("RepMain2.DB"), "Prior_G"), QStringLiteral("VARCHAR(2)"));
    QCOMPARE(declared(b.inSet("RepMain2.DB"), "ADJ_G_Revenue_S"), QStringLiteral("VARCHAR(16)"));
    QCOMPARE(BackupHome::rows(b.inSet("PevoViol.DB"), "K1"), 6);
    QCOMPARE(
        scalarOnFile(b.inSet("RepMain2.DB"), "SELECT ADJ_G_Revenue_S FROM RepMain2 ORDER BY rowid LIMIT 1").toString(),
        QStringLiteral("$1,000"));
}

void TestBackupRun::wideRevenueTextsKept()
{
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    backUp(b, clock);
    execOnFile(b.inSet("RepMain2.DB"), "UPDATE RepMain2 SET ADJ_G_Revenue_S = '$1,000,000,000.00'");
    const QByteArray before = readFile(b.inSet("RepMain2.DB"));
    UpgradeDestinationTables(b.set());
    QCOMPARE(readFile(b.inSet("RepMain2.DB")), before);
}

void TestBackupRun::fullDestination()
{
    BackupHome b;
    b.addSubject("K1");
    const QByteArray live = fingerprint(b.home.dataFolder());
    TestClock clock;
    Run r(b, BraMode::Archive, clock);
    r.run.freeSpace = [](const QString&) { return qint64(100); };
    QCOMPARE(r.run.Run({"K1"}), 0);
    QCOMPARE(r.ui.messages.size(), 1);
    QCOMPARE(r.ui.messages[0].kind, QStringLiteral("E"));
    QVERIFY(r.ui.messages[0].text.startsWith("Insufficient space available on disk."));
    QVERIFY(r.ui.messages[0].text.contains(QDir::toNativeSeparators(b.set())));
    QVERIFY(QDir(b.set()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QCOMPARE(fingerprint(b.home.dataFolder()), live);
}

void TestBackupRun::missingDestination()
{
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    Run r(b, BraMode::Backup, clock);
    r.run.destination = b.home.path("nowhere");
    QCOMPARE(r.run.Run({"K1"}), 0);
    QCOMPARE(r.ui.messages.size(), 1);
    QVERIFY(r.ui.messages[0].text.startsWith("Disk Not in drive"));
    QVERIFY(r.ui.messages[0].text.contains(QDir::toNativeSeparators(b.home.path("nowhere"))));
    QVERIFY(!QFile::exists(b.home.path("nowhere")));
}

void TestBackupRun::failureOnLaterSubjectRecovers()
{
    BackupHome b;
    b.addSubject("K1");
    b.addSubject("K2");
    TestClock clock;
    backUp(b, clock, {"K9"}, 0); // makes the set's tables without writing a subject
    execOnFile(b.inSet("RepViols2.DB"),
               "CREATE TRIGGER refuse BEFORE INSERT ON RepViols2 WHEN NEW.REVKEY = 'K2' "
               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    Run r(b, BraMode::Archive, clock);
    QCOMPARE(r.run.Run({"K1", "K2"}), -1);
    QCOMPARE(r.ui.messages.size(), 1);
    QCOMPARE(r.ui.messages[0].kind, QStringLiteral("E"));
    QVERIFY(r.ui.messages[0].text.startsWith("Incomplete Archive.  Will attempt recovery.\n\r"));
    QVERIFY2(r.ui.messages[0].text.contains("RepViols2"), qPrintable(r.ui.messages[0].text));
    // K1 is archived whole; K2 whole in the live tables and absent from the set.
    for (const QString& f : kSetFiles) {
        QCOMPARE(BackupHome::rows(b.live(f), "K1"), 0);
        QCOMPARE(BackupHome::rows(b.live(f), "K2"), f == "PevoViol.DB" ? 3 : 1);
        QCOMPARE(BackupHome::rows(b.inSet(f), "K2"), 0);
    }
    QCOMPARE(BackupHome::rows(b.inSet("Pevo.DB"), "K1"), 1);
}

void TestBackupRun::archiveRefusesSetNotWhole_data()
{
    QTest::addColumn<QString>("trigger"); // what the set's PevoViol does to a row written to it
    QTest::addColumn<QString>("found");   // what the read-back says
    const QString after = QStringLiteral("CREATE TRIGGER alter_row AFTER INSERT ON PevoViol WHEN NEW.VKEY = 'V2' "
                                         "BEGIN %1 WHERE rowid = NEW.rowid; END");
    QTest::newRow("a row lost") << after.arg("DELETE FROM PevoViol") << "K1: holds 2 of its 3 rows";
    QTest::newRow("a value altered") << after.arg("UPDATE PevoViol SET DESCRIPTN = 'text 3'")
                                     << "K1: the field DESCRIPTN differs";
    QTest::newRow("a value's kind altered")
        << after.arg("UPDATE PevoViol SET DESCRIPTN = CAST('text 2' AS BLOB)") << "K1: the field DESCRIPTN differs";
    QTest::newRow("empty for null") << after.arg("UPDATE PevoViol SET SECTION1_F = ''")
                                    << "K1: the field SECTION1_F differs";
}

// A set that does not keep what was written to it: the read-back finds it, field by field, and
// the subject stays in the live tables.
void TestBackupRun::archiveRefusesSetNotWhole()
{
    QFETCH(QString, trigger);
    QFETCH(QString, found);
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    backUp(b, clock, {"K2"}, 0); // makes the set's tables without writing a subject
    QCOMPARE(BackupHome::rows(b.inSet("Pevo.DB")), 0);
    execOnFile(b.inSet("PevoViol.DB"), trigger);
    Run r(b, BraMode::Archive, clock);
    QCOMPARE(r.run.Run({"K1"}), -1);
    QVERIFY(r.ui.messages[0].text.startsWith("Incomplete Archive.  Will attempt recovery."));
    QVERIFY2(r.ui.messages[0].text.contains("PevoViol.DB"), qPrintable(r.ui.messages[0].text));
    QVERIFY2(r.ui.messages[0].text.contains(found), qPrintable(r.ui.messages[0].text));
    for (const QString& f : kSetFiles)
        QCOMPARE(BackupHome::rows(b.live(f), "K1"), f == "PevoViol.DB" ? 3 : 1);
    QCOMPARE(BackupHome::rows(b.inSet("Pevo.DB"), "K1"), 0); // the recovery took the copy out again
}

void TestBackupRun::cancelBetweenSubjects()
{
    BackupHome b;
    b.addSubject("K1");
    b.addSubject("K2");
    TestClock clock;
    Run r(b, BraMode::Archive, clock);
    QList<int> asked;
    r.run.progress = [&asked](int done, int total) {
        asked << done << total;
        return done < 1;
    };
    QCOMPARE(r.run.Run({"K1", "K2"}), 1);
    QCOMPARE(asked, (QList<int>{0, 2, 1, 2}));
    QVERIFY(r.run.cancelled());
    QCOMPARE(r.ui.kindsAndTexts(), QStringList{"Q:Archive stopped after 1 of 2 subject(s)."});
    QCOMPARE(BackupHome::rows(b.live("Pevo.DB"), "K2"), 1);
    QCOMPARE(BackupHome::rows(b.inSet("Pevo.DB")), 1);
    QVERIFY(zipEntries(b.inSet("Archive.PEVO")).contains("Pevo.DB"));
}

// A set table that would drop a field: nothing is copied and nothing deleted.
void TestBackupRun::setLackingAFieldTakesNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("archive");
    QTest::newRow("archive, violations without DESCRIPTN") << "PevoViol.DB"
                                                           << "DESCRIPTN" << true;
    QTest::newRow("archive, main table without NOTE") << "Pevo.DB"
                                                      << "NOTE" << true;
    QTest::newRow("backup, main table without NOTE") << "Pevo.DB"
                                                     << "NOTE" << false;
}

void TestBackupRun::setLackingAFieldTakesNothing()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(bool, archive);
    BackupHome b;
    b.addSubject("K1");
    TestClock clock;
    backUp(b, clock, {"K2"}, 0); // makes the set's tables without writing a subject
    execOnFile(b.inSet(table),
               QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QFileInfo(table).completeBaseName(), field));
    Run r(b, archive ? BraMode::Archive : BraMode::Backup, clock);
    QCOMPARE(r.run.Run({"K1"}), -1);
    QVERIFY2(r.ui.messages[0].text.contains(table) && r.ui.messages[0].text.contains(field),
             qPrintable(r.ui.messages[0].text));
    for (const QString& f : kSetFiles) {
        QCOMPARE(BackupHome::rows(b.live(f), "K1"), f == "PevoViol.DB" ? 3 : 1);
        QCOMPARE(BackupHome::rows(b.inSet(f), "K1"), 0);
    }
}

// Every table of a subject must be there and readable before anything is written.
void TestBackupRun::liveTableNotThere_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("how");
    for (const QString& t : kSetFiles.mid(1))
        for (const char* how : {"moved away", "a folder", "not a table file"})
            QTest::addRow("%s %s", qPrintable(t), how) << t << QString::fromLatin1(how);
}

void TestBackupRun::liveTableNotThere()
{
    QFETCH(QString, table);
    QFETCH(QString, how);
    BackupHome b;
    b.addSubject("K1");
    const QString moved = QDir(b.home.path("moved")).filePath(table);
    QVERIFY(QDir().mkpath(b.home.path("moved")));
    QVERIFY(QFile::rename(b.live(table), moved));
    if (how == "a folder")
        QVERIFY(QDir().mkpath(b.live(table)));
    else if (how == "not a table file")
        writeFile(b.live(table), QByteArray(8192, 'x'));
    TestClock clock;
    Run r(b, BraMode::Archive, clock);
    QCOMPARE(r.run.Run({"K1"}), -1);
    QVERIFY2(r.ui.messages[0].text.contains(table), qPrintable(r.ui.messages[0].text));
    QCOMPARE(BackupHome::rows(b.live("Pevo.DB"), "K1"), 1);
    QCOMPARE(BackupHome::rows(table == "PevoViol.DB" ? moved : b.live("PevoViol.DB"), "K1"), 3);
    QVERIFY(QDir(b.set()).entryList(QDir::Files).isEmpty());
}

// The set's folder taken away during a run: no subject is deleted that is not in the set at its path.
void TestBackupRun::destinationGoneMidArchive_data()
{
    QTest::addColumn<bool>("replaced"); // an empty folder of the same name takes its place
    QTest::newRow("removed") << false;
    QTest::newRow("replaced by an empty folder") << true;
}

void TestBackupRun::destinationGoneMidArchive()
{
    QFETCH(bool, replaced);
    BackupHome b;
    for (const char* k : {"K1", "K2", "K3"})
        b.addSubject(k);
    TestClock clock;
    Run r(b, BraMode::Archive, clock);
    const QString away = b.home.path("set-away");
    r.run.progress = [&](int done, int) {
        if (done == 1) {
            QDir().rename(b.set(), away);
            if (replaced)
                QDir().mkpath(b.set());
        }
        return true;
    };
    QCOMPARE(r.run.Run({"K1", "K2", "K3"}), -1);
    QVERIFY2(r.ui.messages[0].text.startsWith("Incomplete Archive."), qPrintable(r.ui.messages[0].text));
    // A subject that left the live tables is whole in the set that was moved; every other one is
    // whole in the live tables.
    for (const char* k : {"K1", "K2", "K3"}) {
        const bool live = BackupHome::rows(b.live("Pevo.DB"), k) == 1;
        for (const QString& f : kSetFiles)
            QCOMPARE(BackupHome::rows(live ? b.live(f) : QDir(away).filePath(f), k), f == "PevoViol.DB" ? 3 : 1);
    }
    QVERIFY(!QFile::exists(b.inSet("Pevo.DB")) || BackupHome::rows(b.inSet("Pevo.DB")) == 0);
}

void TestBackupRun::dataFolderIsNoDestination()
{
    BackupHome b;
    b.addSubject("K1");
    const QByteArray live = fingerprint(b.home.dataFolder());
    TestClock clock;
    Run r(b, BraMode::Archive, clock);
    r.run.destination = b.home.dataFolder() + "/ ";
    QCOMPARE(r.run.Run({"K1"}), 0);
    QVERIFY2(r.ui.messages[0].text.contains("is the data folder itself"), qPrintable(r.ui.messages[0].text));
    QCOMPARE(fingerprint(b.home.dataFolder()), live);
}

// Keys archived by an earlier run are told as such; the others go on.
void TestBackupRun::archivedKeysOnRerun()
{
    BackupHome b;
    b.addSubject("K1");
    b.addSubject("K2");
    TestClock clock;
    {
        Run first(b, BraMode::Archive, clock);
        QCOMPARE(first.run.Run({"K1"}), 1);
    }
    clock.at = clock.at.addSecs(60);
    Run r(b, BraMode::Archive, clock);
    QCOMPARE(r.run.unknownKeys({"K1", "K2", "NOPE"}), QStringList{"NOPE"});
    QCOMPARE(r.run.Run({"K1", "K2"}), 1);
    QCOMPARE(r.run.written(), QStringList{"K2"});
    QCOMPARE(r.run.notLive(), QStringList{"K1"});
    QCOMPARE(BackupHome::rows(b.inSet("Pevo.DB"), "K1"), 1);
    QCOMPARE(BackupHome::rows(b.live("Pevo.DB"), "K2"), 0);
}

// The set's disk fills during the run: every subject is whole in the set or whole in the live
// tables, and the message says the disk is full.
void TestBackupRun::fullDiskMidArchive()
{
    BackupHome b;
    QStringList keys;
    for (int i = 1; i <= 150; ++i) {
        keys << QStringLiteral("K%1").arg(i);
        b.addSubject(keys.last());
    }
    execOnFile(b.live("Pevo.DB"), "UPDATE Pevo SET NOTE = printf('%.2000c', 'n')");
    SmallVolume volume("256k");
    if (!volume.mounted())
        QSKIP("A small file system cannot be mounted here (mount needs root); the full-disk case is not run.");
    TestClock clock;
    Run r(b, BraMode::Archive, clock);
    r.run.destination = volume.path();
    r.run.freeSpace = [](const QString&) { return qint64(1) << 40; }; // the estimate is passed over
    QCOMPARE(r.run.Run(keys), -1);
    QVERIFY2(r.ui.messages[0].text.contains("full"), qPrintable(r.ui.messages[0].text));
    int archived = 0;
    for (const QString& k : keys) {
        const bool live = BackupHome::rows(b.live("Pevo.DB"), k) == 1;
        archived += live ? 0 : 1;
        for (const QString& f : kSetFiles)
            QCOMPARE(BackupHome::rows(live ? b.live(f) : QDir(volume.path()).filePath(f), k),
                     f == "PevoViol.DB" ? 3 : 1);
    }
    QVERIFY(archived < keys.size());
}

QTEST_GUILESS_MAIN(TestBackupRun)
#include "tst_backuprun.moc"
