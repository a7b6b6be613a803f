/*
 * Exercises RestoreRun end to end on a RestoreFixture, which gives each test its own program home,
 * live tables, backup folder and a ui that records messages. Most tests call makeSet to put K1 and
 * K2 into a backup set, which leaves them out of the live tables. They then list the set, restore
 * selected keys, and compare the live rows, the RestoreOutcome and the recorded messages. The
 * run() helper builds one RestoreRun per test and calls prepare() on first use, and prepare()
 * takes the safety copy. A test that wants a live change hidden from prepare therefore calls run()
 * before making that change. Other tests cover OpenBackupFolder, deleteListingRow and safety
 * copies kept per data folder.
 */
#include "RestoreFixture.h"
#include "TableRows.h"
#include "TestHome.h"
#include "ZipFiles.h"
#include "backup/OpenBackupFolder.h"
#include "backup/RestoreRun.h"
#include "backup/SafetyCopy.h"
#include "errors/PevoError.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

using namespace pevo;
using namespace pevo::test;

namespace {

// These are passed as the excluded fields to every before-and-after tableRows comparison, so only
// the other columns must come back equal.
const QStringList kLeftOut{"Record", "RESERVED5", "INC"}; // numbered by the table they are in

QString file(const QString& folder, const QString& table) { return QDir(folder).filePath(table); }

// Counts the rows of one table file that belong to key, with no columns excluded. Right after
// makeSet's K1 is restored, rowsOf(live, "PevoViol.DB", "K1") is 3.
int rowsOf(const QString& folder, const QString& table, const QString& key)
{
    return int(tableRows(file(folder, table), {}, key).size());
}

// Keeps listing order and duplicates, so a set holding K1 twice gives {"K1", "K2", "K1"} from an
// unordered listing.
QStringList keysOf(const QList<ListingRow>& rows)
{
    QStringList keys;
    for (const ListingRow& r : rows)
        keys << r.key;
    return keys;
}

} // namespace

class TstRestoreRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void restoresEveryRowOfTheCopy();
    void roundTripThroughTheZip();
    void existingSubjectIsReportedAndSkipped();
    void finishedEvenWhenEveryoneExisted();
    void firstCopyInListingOrder_data();
    void firstCopyInListingOrder();
    void subjectSelectedTwiceIsRestoredOnce();
    void orphanChildRowsAreReplaced();
    void progressHearsOfEachSubject();
    void failedSubjectIsRolledBackAlone();
    void safetyCopyBelongsToItsDataFolder();
    void damagedSetTableRestoresNothing_data();
    void damagedSetTableRestoresNothing();
    void storedBytesComeBackAsStored();
    void missingLiveChildTableIsNamed();
    void openBackupFolder_data();
    void openBackupFolder();
    void unsafeZipIsRefused();
    void deleteListingRowTakesItsChildRows();
    void liveTableInUseIsNamedAtStart();

private:
    // A set in the backup folder holding K1 (3 violations) and K2 (2), taken from the live
    // tables, which then lose both subjects.
    void makeSet(bool withZip = false);
    RestoreRun& run();
    // Rebuilt by init for every test, so no test sees another's files.
    std::unique_ptr<RestoreFixture> f;
    std::unique_ptr<RestoreRun> m_run;
    QMap<QString, QStringList> m_before; // per table: the rows K1 and K2 had when backed up
};

// A new fixture per test means a new home, new live tables and an empty message log.
void TstRestoreRun::init() { f = std::make_unique<RestoreFixture>(); }

void TstRestoreRun::cleanup()
{
    // The run goes before the fixture whose store and ui it was built from.
    m_run.reset();
    f.reset();
    m_before.clear();
}

// Built lazily, so a test can shape the live tables before prepare() first looks at them. Later
// calls reuse the same prepared run.
RestoreRun& TstRestoreRun::run()
{
    if (!m_run) {
        m_run = std::make_unique<RestoreRun>(f->config(), *f->store, f->ui, f->home.home());
        m_run->prepare();
    }
    return *m_run;
}

void TstRestoreRun::makeSet(bool withZip)
{
    addSubject(*f->store, QStringLiteral("K1"), QStringLiteral("ALPHA CARRIER"), 3);
    addSubject(*f->store, QStringLiteral("K2"), QStringLiteral("BETA SHIPPER"), 2);
    // The store's hold on the table files is released before they are read directly, as every test
    // does before tableRows.
    f->store->detachAll();
    for (const QString& t : setTables())
        m_before[t] = tableRows(file(f->live(), t), kLeftOut);
    // With withZip the set is also packed as Archive.PEVO, which roundTripThroughTheZip copies out
    // alone.
    f->archive(f->backupDir(), {"K1", "K2"}, QDateTime(QDate(2026, 12, 1), QTime(10, 30)), withZip);
}

void TstRestoreRun::restoresEveryRowOfTheCopy()
{
    makeSet();
    // true asks for the ordered listing. A fresh set lists K1 before K2.
    const auto listing = run().listing(f->backupDir(), true);
    QCOMPARE(keysOf(listing), (QStringList{"K1", "K2"}));
    const RestoreOutcome done = run().RestoreSelected(f->backupDir(), listing, {"K1", "K2"});
    QCOMPARE(done.restored, (QStringList{"K1", "K2"}));
    QVERIFY(!done.failed);
    // The restore went through the store, which must let go before the files are read.
    f->store->detachAll();
    for (const QString& t : setTables())
        QCOMPARE(tableRows(file(f->live(), t), kLeftOut), m_before[t]);
    QCOMPARE(f->ui.texts(), QStringList{"Restore Finished"});
    // The final message also carries how long it is shown.
    QCOMPARE(f->ui.messages.last().seconds, 1.5);
    // The copies stay in the set.
    QCOMPARE(run().listing(f->backupDir(), true).size(), 2);
}

// Archive packs the set; a folder holding only that zip is unpacked and restored from, giving
// back every row of every table.
void TstRestoreRun::roundTripThroughTheZip()
{
    makeSet(true);
    const QString stick = f->home.path(QStringLiteral("stick"));
    QVERIFY(QDir().mkpath(stick));
    // Only the zip is copied, so the stick folder holds no table files and OpenBackupFolder must
    // unpack the zip into it.
    QVERIFY(QFile::copy(file(f->backupDir(), "Archive.PEVO"), file(stick, "Archive.PEVO")));
    const QString folder = OpenBackupFolder(f->config(), stick, f->ui);
    // The folder comes back unchanged, now holding the unpacked tables.
    QCOMPARE(folder, stick);
    const auto listing = run().listing(folder, true);
    QCOMPARE(keysOf(listing), (QStringList{"K1", "K2"}));
    const RestoreOutcome done = run().RestoreSelected(folder, listing, {"K1", "K2"});
    QCOMPARE(done.restored, (QStringList{"K1", "K2"}));
    f->store->detachAll();
    for (const QString& t : setTables())
        QCOMPARE(tableRows(file(f->live(), t), kLeftOut), m_before[t]);
    QCOMPARE(f->ui.texts(), QStringList{"Restore Finished"});
}

void TstRestoreRun::existingSubjectIsReportedAndSkipped()
{
    makeSet();
    // A live main row for K1 makes K1 count as existing. K1's violations stay out of the live
    // tables.
    addRow(*f->store, QStringLiteral("Pevo"), {{"REVKEY", "K1"}, {"NAME", "LIVE K1"}});
    f->store->detachAll();
    const QStringList liveK1 = tableRows(file(f->live(), "Pevo.DB"), {}, "K1");
    const RestoreOutcome done =
        run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1", "K2"});
    QCOMPARE(done.alreadyExisted, QStringList{"K1"});
    QCOMPARE(done.restored, QStringList{"K2"});
    // Kind letters prefix each text: the skip is reported with kind I, then the run ends with the
    // usual finish message.
    QCOMPARE(f->ui.kindsAndTexts(), (QStringList{"I:ALPHA CARRIER already exists.", "Q:Restore Finished"}));
    f->store->detachAll();
    // The skipped subject's live main row is left exactly as it was, not overwritten from the
    // copy.
    QCOMPARE(tableRows(file(f->live(), "Pevo.DB"), {}, "K1"), liveK1);
    // No child rows of a skipped subject come in either.
    QCOMPARE(rowsOf(f->live(), "PevoViol.DB", "K1"), 0);
    QCOMPARE(rowsOf(f->live(), "PevoViol.DB", "K2"), 2);
}

void TstRestoreRun::finishedEvenWhenEveryoneExisted()
{
    makeSet();
    // The first restore brings both subjects back, so the second finds both of them live.
    run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1", "K2"});
    f->ui.clear();
    const RestoreOutcome again =
        run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1", "K2"});
    QCOMPARE(again.restored, QStringList());
    // Even with nothing restored, each skip is reported in selection order and the run still ends
    // with the finish message.
    QCOMPARE(f->ui.texts(),
             (QStringList{"ALPHA CARRIER already exists.", "BETA SHIPPER already exists.", "Restore Finished"}));
    // K1 keeps its 3 violations from the first restore, not 6, so nothing was added the second
    // time.
    QCOMPARE(rowsOf(f->live(), "PevoViol.DB", "K1"), 3);
}

void TstRestoreRun::firstCopyInListingOrder_data()
{
    QTest::addColumn<bool>("ordered");
    // Each copy has a distinct violation count, so the count found live after the restore tells
    // which copy was used.
    QTest::addColumn<int>("violations"); // which copy came back
    // Ordered: the earliest date, and within it the latest time. Unordered: as the set holds them.
    QTest::newRow("ordered") << true << 3;
    // Unordered, the first copy written (09:00, 1 violation) is first.
    QTest::newRow("unordered") << false << 1;
}

void TstRestoreRun::firstCopyInListingOrder()
{
    QFETCH(bool, ordered);
    QFETCH(int, violations);
    const struct {
        const char *time, *date;
        int violations;
    } copies[] = {
        {"09:00", "2026-12-01", 1}, {"08:00", "2026-11-30", 2}, {"12:00", "2026-11-30", 3}, {"23:00", "2026-12-02", 4}};
    for (const auto& c : copies)
        f->backUp(f->backupDir(), QStringLiteral("K1"), QStringLiteral("ALPHA CARRIER"), c.violations,
                  QString::fromLatin1(c.time), QString::fromLatin1(c.date));
    // All four listing rows carry key K1.
    const auto listing = run().listing(f->backupDir(), ordered);
    QCOMPARE(listing.size(), 4);
    // Select a later row of the subject: the first row in listing order is still the copy restored.
    run().RestoreSelected(f->backupDir(), listing, {listing.last().key});
    f->store->detachAll();
    QCOMPARE(rowsOf(f->live(), "PevoViol.DB", "K1"), violations);
    // Only one main row comes in, so only one of the four copies was restored.
    QCOMPARE(rowsOf(f->live(), "Pevo.DB", "K1"), 1);
}

void TstRestoreRun::subjectSelectedTwiceIsRestoredOnce()
{
    makeSet();
    // This adds a second copy of K1, so K1 appears twice in the listing as well as twice in the
    // selection.
    f->backUp(f->backupDir(), QStringLiteral("K1"), QStringLiteral("ALPHA AGAIN"), 1, QStringLiteral("11:00"),
              QStringLiteral("2026-12-02"));
    const RestoreOutcome done =
        run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1", "K1", "K2"});
    QCOMPARE(done.restored, (QStringList{"K1", "K2"}));
    // No "already exists" report appears, so the repeated key is dropped before restoring rather
    // than found live the second time.
    QCOMPARE(f->ui.texts(), QStringList{"Restore Finished"});
}

void TstRestoreRun::orphanChildRowsAreReplaced()
{
    makeSet();
    // Child rows of K2 with no live main row: K2's main row went into the set with makeSet.
    addRow(*f->store, QStringLiteral("PevoViol"), {{"REVKEY", "K2"}, {"VKEY", "ORPHAN"}});
    addRow(*f->store, QStringLiteral("OverFlows"), {{"Revkey", "K2"}, {"R7A", "ORPHAN"}});
    f->store->detachAll();
    const RestoreOutcome done = run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K2"});
    // Both orphans, one in each child table, are counted and deleted before K2's rows from the
    // copy go in.
    QCOMPARE(done.orphansRemoved, 2);
    f->store->detachAll();
    // Only K2 was restored. mid(3) drops K1's three violations, assuming they come first in
    // m_before, leaving K2's rows exactly.
    QCOMPARE(tableRows(file(f->live(), "PevoViol.DB"), kLeftOut), m_before["PevoViol.DB"].mid(3));
    // Likewise, mid(1) drops K1's single overflow row.
    QCOMPARE(tableRows(file(f->live(), "OverFlows.db"), kLeftOut), m_before["OverFlows.db"].mid(1));
}

void TstRestoreRun::progressHearsOfEachSubject()
{
    makeSet();
    QList<std::pair<int, int>> heard;
    run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1", "K2"},
                          [&heard](int done, int total) {
                              heard.append({done, total});
                          });
    QCOMPARE(heard, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

void TstRestoreRun::failedSubjectIsRolledBackAlone()
{
    makeSet();
    // prepare() and its safety copy happen here, before the change made by the other program.
    run();
    // Another program changes the live tables after the window opened: no recovery may undo it.
    addSubject(*f->store, QStringLiteral("K9"), QStringLiteral("OTHER PROGRAM"), 1);
    f->store->detachAll();
    const QString mainFile = file(f->live(), "Pevo.DB");
    // The main file's inode is taken so the end of the test can tell whether the file was replaced
    // or only written to.
    struct stat before { };
    QCOMPARE(::stat(QFile::encodeName(mainFile).constData(), &before), 0);
    // The second violation of K2 is refused after K2's main row and first violation went in.
    execOnFile(file(f->live(), "PevoViol.DB"),
               "CREATE TRIGGER refuse BEFORE INSERT ON PevoViol WHEN NEW.VKEY = 'K2-V1' "
               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    const RestoreOutcome done =
        run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1", "K2"});
    // K1 was committed before K2 started, so it counts as restored even though the run failed.
    QVERIFY(done.failed);
    QCOMPARE(done.restored, QStringList{"K1"});
    QCOMPARE(f->ui.messages.size(), 1);
    QCOMPARE(f->ui.messages[0].kind, QStringLiteral("E"));
    const QString text = f->ui.messages[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("Restore incomplete. Will attempt recovery.")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("refused by the test")), qPrintable(text));
    // The message counts what was committed before the failing subject. Here that is 1, which is
    // K1.
    QVERIFY2(text.contains(QStringLiteral("1 subject(s) restored before it")), qPrintable(text));
    // K1 is whole, K2 never came in part, and K9 of the other program is still there: the live
    // files were never replaced.
    f->store->detachAll();
    for (const QString& t : setTables()) {
        // K1's rows in each table equal the K1 rows taken at backup, matched by the quoted key in
        // each row text.
        QCOMPARE(tableRows(file(f->live(), t), kLeftOut, "K1"), m_before[t].filter("'K1'"));
        QCOMPARE(rowsOf(f->live(), t, "K2"), 0);
    }
    // K9 was added after the safety copy. If the live tables had been replaced by that copy, K9
    // would be gone.
    QCOMPARE(rowsOf(f->live(), "Pevo.DB", "K9"), 1);
    struct stat after { };
    QCOMPARE(::stat(QFile::encodeName(mainFile).constData(), &after), 0);
    // Same inode: Pevo.DB was never swapped for another file.
    QCOMPARE(after.st_ino, before.st_ino);
}

// Two data folders used from one program home keep their safety copies apart.
void TstRestoreRun::safetyCopyBelongsToItsDataFolder()
{
    makeSet();
    const QString other = f->home.path(QStringLiteral("OtherData"));
    QVERIFY(QDir().mkpath(other));
    for (const QString& t : setTables())
        QVERIFY(QFile::copy(file(f->live(), t), file(other, t)));
    execOnFile(file(other, "Pevo.DB"), "INSERT INTO Pevo (REVKEY, NAME) VALUES ('KY', 'ONLY IN Y')");
    // This takes the safety copy for OtherData only. This folder's own copy is taken when run()
    // prepares.
    QVERIFY(TakeSafetyCopy(f->config(), f->home.home(), other));
    run();
    // origDataFolder maps a home and a data folder to where that folder's safety copy lives.
    const QString mine = origDataFolder(f->home.home(), f->live());
    const QString theirs = origDataFolder(f->home.home(), other);
    QVERIFY(mine != theirs);
    QCOMPARE(rowsOf(theirs, "Pevo.DB", "KY"), 1);
    QCOMPARE(rowsOf(mine, "Pevo.DB", "KY"), 0);
    // A failed restore into this folder leaves it as it is, never with the other folder's rows.
    execOnFile(file(f->live(), "PevoViol.DB"),
               "CREATE TRIGGER refuse BEFORE INSERT ON PevoViol BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QVERIFY(run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1"}).failed);
    f->store->detachAll();
    // KY exists only in the other folder's safety copy. Its absence shows the failure did not
    // bring in that copy.
    QCOMPARE(rowsOf(f->live(), "Pevo.DB", "KY"), 0);
    // K1's main row went in before the refused violation and was taken out again.
    QCOMPARE(rowsOf(f->live(), "Pevo.DB", "K1"), 0);
}

// A set table that cannot tell its copies apart restores nothing, and deletes nothing live.
void TstRestoreRun::damagedSetTableRestoresNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    // Dropping either stamp column or the key from a set table leaves its copies impossible to
    // match to a listing row.
    QTest::newRow("violations without TimeBack") << "PevoViol.DB"
                                                 << "TimeBack";
    QTest::newRow("violations without DateBack") << "PevoViol.DB"
                                                 << "DateBack";
    QTest::newRow("overflows without the key") << "OverFlows.db"
                                               << "Revkey";
}

void TstRestoreRun::damagedSetTableRestoresNothing()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    makeSet();
    // A live orphan row of K1 that a restore would replace.
    execOnFile(file(f->live(), "PevoViol.DB"), "INSERT INTO PevoViol (REVKEY, VKEY) VALUES ('K1', 'ORPHAN')");
    // The table inside each file is named after the file's base name, e.g. "PevoViol" for
    // "PevoViol.DB".
    const QString name = QFileInfo(table).completeBaseName();
    execOnFile(file(f->backupDir(), table), QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(name, field));
    const RestoreOutcome done = run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1"});
    QVERIFY(done.failed);
    QVERIFY(done.restored.isEmpty());
    // The field is matched ignoring case, so any letter case of the column name in the message
    // passes.
    QVERIFY2(f->ui.messages[0].text.contains(table) && f->ui.messages[0].text.contains(field, Qt::CaseInsensitive),
             qPrintable(f->ui.messages[0].text));
    f->store->detachAll();
    QCOMPARE(rowsOf(f->live(), "Pevo.DB", "K1"), 0);
    // The orphan is still there: the failure came before any live row was touched.
    QCOMPARE(rowsOf(f->live(), "PevoViol.DB", "K1"), 1);
}

// Text another tool wrote in another encoding goes into the set and comes back byte for byte.
void TstRestoreRun::storedBytesComeBackAsStored()
{
    addSubject(*f->store, QStringLiteral("K1"), QStringLiteral("ALPHA CARRIER"), 1);
    f->store->detachAll();
    // The name is set to stored bytes cast to text, without going through Qt's string conversion,
    // and NOTE to an empty string.
    execOnFile(file(f->live(), "Pevo.DB"),
               "UPDATE Pevo SET NAME = CAST(X'436166E9' AS TEXT), NOTE = '' "
               "WHERE REVKEY = 'K1'");
    const auto hexOf = [](const QString& folder) {
        return scalarOnFile(
                   file(folder, "Pevo.DB"),
                   "SELECT hex(NAME) || '/' || typeof(NAME) || '/' || quote(NOTE) FROM Pevo WHERE REVKEY = 'K1'")
            .toString();
    };
    QCOMPARE(hexOf(f->live()), QStringLiteral("436166E9/text/''"));
    f->archive(f->backupDir(), {"K1"}, QDateTime(QDate(2026, 12, 1), QTime(10, 30)));
    // The set holds the same bytes, type and empty note as the live table did.
    QCOMPARE(hexOf(f->backupDir()), QStringLiteral("436166E9/text/''"));
    // Archiving took K1 out of the live table.
    QCOMPARE(rowsOf(f->live(), "Pevo.DB", "K1"), 0);
    QCOMPARE(run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1"}).restored,
             QStringList{"K1"});
    f->store->detachAll();
    QCOMPARE(hexOf(f->live()), QStringLiteral("436166E9/text/''"));
}

void TstRestoreRun::missingLiveChildTableIsNamed()
{
    makeSet();
    // prepare() runs while OverFlows.db still exists, so only the restore meets the missing file.
    run();
    f->store->detachAll();
    QVERIFY(QFile::remove(file(f->live(), "OverFlows.db")));
    const RestoreOutcome done = run().RestoreSelected(f->backupDir(), run().listing(f->backupDir(), true), {"K1"});
    QVERIFY(done.failed);
    // The failure message names the missing child table.
    QVERIFY2(f->ui.messages[0].text.contains(QStringLiteral("OverFlows.db")), qPrintable(f->ui.messages[0].text));
}

void TstRestoreRun::openBackupFolder_data()
{
    // "zip:NAME" writes a zip named NAME holding the set's tables. "zip-other:NAME" writes a zip
    // holding only a text file. "garbage" writes a Pevo.DB that is not a table file.
    QTest::addColumn<QString>("content"); // "set", "zip:NAME", "live", "empty"
    QTest::addColumn<bool>("listed");
    QTest::newRow("set folder") << "set" << true;
    // These three zip names differ only in letter case, and each one is found.
    QTest::newRow("only BackUp.PEVO") << "zip:BackUp.PEVO" << true;
    QTest::newRow("only backup.pevo") << "zip:backup.pevo" << true;
    QTest::newRow("only ARCHIVE.PEVO") << "zip:ARCHIVE.PEVO" << true;
    QTest::newRow("live data folder") << "live" << false;
    QTest::newRow("empty folder") << "empty" << false;
    QTest::newRow("main table no table file") << "garbage" << false;
    QTest::newRow("zip without a set") << "zip-other:BackUp.PEVO" << false;
}

void TstRestoreRun::openBackupFolder()
{
    QFETCH(QString, content);
    QFETCH(bool, listed);
    // Every case needs the set's table files, either to choose directly or to pack into a zip.
    makeSet();
    QString chosen = f->home.path(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    if (content == QLatin1String("set")) {
        chosen = f->backupDir();
    } else if (content == QLatin1String("live")) {
        chosen = f->live();
    } else if (content == QLatin1String("garbage")) {
        QFile garbage(file(chosen, "Pevo.DB"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 4096 filler bytes under the main table's name, so the folder looks like a set but cannot
        // be read.
        garbage.write(QByteArray(4096, 'x'));
    } else if (content.startsWith(QLatin1String("zip"))) {
        QList<ZipEntry> entries;
        if (content.startsWith(QLatin1String("zip:")))
            for (const QString& t : setTables()) {
                QFile in(file(f->backupDir(), t));
                QVERIFY(in.open(QIODevice::ReadOnly));
                // The tables go into a subfolder of the zip. Extraction keeps only file names, so
                // they still land directly in the chosen folder.
                entries.append({QStringLiteral("set/") + t, in.readAll()});
            }
        else
            entries.append({QStringLiteral("notes.txt"), "no set"});
        // The text after the colon is the zip's file name in both zip cases.
        writeZip(QDir(chosen).filePath(content.section(QLatin1Char(':'), 1)), entries);
    }
    const QString folder = OpenBackupFolder(f->config(), chosen, f->ui);
    if (!listed) {
        QCOMPARE(folder, QString());
        QCOMPARE(f->ui.kindsAndTexts().size(), 1);
        // Only the first line, up to "\n\r", must be exactly this kind and heading. Later lines
        // carry the details.
        QCOMPARE(f->ui.kindsAndTexts()[0].section(QStringLiteral("\n\r"), 0, 0),
                 QStringLiteral("E:Invalid directory selection"));
        // The message names the refused folder in the platform's separator style.
        QVERIFY(f->ui.kindsAndTexts()[0].contains(QDir::toNativeSeparators(chosen)));
        if (content == QLatin1String("garbage"))
            QVERIFY2(f->ui.kindsAndTexts()[0].contains("cannot be read as a table file"),
                     qPrintable(f->ui.kindsAndTexts()[0]));
        return;
    }
    QCOMPARE(folder, chosen);
    QVERIFY(f->ui.messages.isEmpty());
    // After a zip is accepted, the chosen folder lists like the set itself.
    QCOMPARE(keysOf(run().listing(folder, true)), (QStringList{"K1", "K2"}));
}

void TstRestoreRun::unsafeZipIsRefused()
{
    const QString chosen = f->home.path(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    writeZip(QDir(chosen).filePath(QStringLiteral("BackUp.PEVO")),
             {{QStringLiteral("Pevo.DB"), "x"}, {QStringLiteral("../x"), "escaped"}});
    QCOMPARE(OpenBackupFolder(f->config(), chosen, f->ui), QString());
    QCOMPARE(f->ui.messages.size(), 1);
    // The refused entry is named in double quotes.
    QVERIFY2(f->ui.messages[0].text.contains(QStringLiteral("\"../x\"")), qPrintable(f->ui.messages[0].text));
    QVERIFY(!QFileInfo::exists(f->home.path(QStringLiteral("x"))));
    // Even the harmless first entry was not written, so the whole zip was refused before anything
    // was unpacked.
    QVERIFY(!QFileInfo::exists(QDir(chosen).filePath(QStringLiteral("Pevo.DB"))));
}

void TstRestoreRun::deleteListingRowTakesItsChildRows()
{
    makeSet();
    // A second main row with K1's stamp: the child rows may be its, so they stay.
    execOnFile(file(f->backupDir(), "Pevo.DB"),
               "INSERT INTO Pevo (REVKEY, NAME, TimeBack, DateBack) "
               "SELECT REVKEY, NAME, TimeBack, DateBack FROM Pevo WHERE REVKEY = 'K1'");
    auto listing = run().listing(f->backupDir(), false);
    QCOMPARE(keysOf(listing), (QStringList{"K1", "K2", "K1"}));
    // listing[2] is the duplicate. Deleting it leaves K1's three violations because the remaining
    // main row with the same stamp still owns them.
    deleteListingRow(f->backupDir(), f->config(), listing[2]);
    QCOMPARE(rowsOf(f->backupDir(), "PevoViol.DB", "K1"), 3);
    // With one K1 main row left, the ordered listing shows each key once.
    listing = run().listing(f->backupDir(), true);
    QCOMPARE(keysOf(listing), (QStringList{"K1", "K2"}));
    // This deletes the last K1 main row, so its child rows go from every set table.
    deleteListingRow(f->backupDir(), f->config(), listing[0]);
    QCOMPARE(keysOf(run().listing(f->backupDir(), true)), QStringList{"K2"});
    for (const QString& t : setTables())
        QCOMPARE(rowsOf(f->backupDir(), t, "K1"), 0);
    // Rows of other subjects are kept.
    QVERIFY(rowsOf(f->backupDir(), "PevoViol.DB", "K2") > 0);
}

// Another program holds a live table in the middle of a change when Restore opens: the safety copy
// waits, then says another program is changing it; it does not ask for room on the disk.
void TstRestoreRun::liveTableInUseIsNamedAtStart()
{
    addSubject(*f->store, QStringLiteral("K1"), QStringLiteral("ALPHA CARRIER"), 1);
    f->store->detachAll();
    // A separate named connection acts as the other program holding the live table.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    other.setDatabaseName(file(f->live(), QStringLiteral("PevoViol.DB")));
    QVERIFY(other.open());
    {
        QSqlQuery hold(other);
        // An exclusive transaction blocks other connections from reading the file until the
        // rollback.
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        RestoreRun restore(f->config(), *f->store, f->ui, f->home.home());
        try {
            restore.prepare();
            // prepare() must throw, since its safety copy cannot read the held table.
            QFAIL("the safety copy cannot be made while the table is held");
        } catch (const PevoError& e) {
            QVERIFY2(e.message().contains(QLatin1String("PevoViol.DB"))
                         && e.message().contains(QLatin1String("another program is changing"))
                         && !e.message().contains(QLatin1String("room"), Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        // The inner scope ends the query before the connection is closed.
        hold.exec(QStringLiteral("ROLLBACK"));
    }
    other.close();
    // The handle is cleared first, because Qt's removeDatabase expects no QSqlDatabase copies of
    // the connection to be alive.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

QTEST_GUILESS_MAIN(TstRestoreRun)
#include "tst_restorerun.moc"
