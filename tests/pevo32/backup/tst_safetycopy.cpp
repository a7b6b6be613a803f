/*
 * Tests the safety-copy helpers: file sizes, copying the tables of a BraConfig into a folder,
 * single-table copies, and program subfolders. config() names a main table and three child tables.
 * One of the child tables, Missing.DB, has no file in the test home, so a whole copy yields three
 * files and is not refused. The full-disk test runs only where a small file system can be mounted,
 * and otherwise it is skipped.
 */
#include "BackupFixture.h"

#include "backup/SafetyCopy.h"
#include "errors/PevoError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pevo;
using pevo::test::readFile;
using pevo::test::writeFile;

namespace {

BraConfig config()
{
    BraConfig c;
    c.table = QStringLiteral("Pevo.DB");
    c.childTables = {QStringLiteral("PevoViol.DB"), QStringLiteral("Missing.DB"), QStringLiteral("OverFlows.db")};
    return c;
}

} // namespace

class TestSafetyCopy : public QObject {
    Q_OBJECT
private slots:
    void fileSize();
    void copiesEveryTableWhole();
    void replacesTargetInAnyCase();
    void quickCopyKeepsWithoutOverwrite();
    void programSubfolder();
    void fullDiskNeverPassesAsWholeCopy();
};

void TestSafetyCopy::fileSize()
{
    QTemporaryDir dir;
    // A path with no file gives a size of 0.
    QCOMPARE(GetFileSize(dir.filePath("none")), 0);
    QFile f(dir.filePath("x"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("12345");
    f.close();
    QCOMPARE(GetFileSize(dir.filePath("x")), 5);
}

void TestSafetyCopy::copiesEveryTableWhole()
{
    test::TestHome home;
    test::execOnFile(QDir(home.dataFolder()).filePath("PevoViol.DB"), "INSERT INTO PevoViol (REVKEY) VALUES ('K')");
    QTemporaryDir target;
    SaveTablesToSomeDir(config(), home.dataFolder(), target.path());
    // Each copied file must equal its source byte for byte, the child table included after this
    // test added a row to it.
    for (const char* name : {"Pevo.DB", "PevoViol.DB", "OverFlows.db"})
        QCOMPARE(readFile(target.filePath(name)), readFile(QDir(home.dataFolder()).filePath(name)));
    // Hidden files are counted too, so no leftover working file may remain next to the three
    // tables.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void TestSafetyCopy::replacesTargetInAnyCase()
{
    test::TestHome home;
    QTemporaryDir target;
    // A target in another letter case must be written over rather than joined by a second file.
    writeFile(target.filePath("PEVO.db"), "old");
    SaveTablesToSomeDir(config(), home.dataFolder(), target.path());
    QCOMPARE(readFile(target.filePath("PEVO.db")), readFile(QDir(home.dataFolder()).filePath("Pevo.DB")));
    // The copy keeps the target's existing name. On a case-sensitive file system, no file named
    // Pevo.DB appears next to it.
    QVERIFY(!QFile::exists(target.filePath("Pevo.DB")));
}

void TestSafetyCopy::quickCopyKeepsWithoutOverwrite()
{
    test::TestHome home;
    QTemporaryDir target;
    writeFile(target.filePath("Pevo.DB"), "old");
    QVERIFY_THROWS_EXCEPTION(
        PevoError, QuickCopyTable(QDir(home.dataFolder()).filePath("Pevo.DB"), target.filePath("Pevo.DB"), false));
    QCOMPARE(readFile(target.filePath("Pevo.DB")), QByteArray("old"));
}

void TestSafetyCopy::programSubfolder()
{
    QTemporaryDir home;
    QVERIFY(EnsureProgramSubfolder(home.path(), "OrigData"));
    QVERIFY(QFileInfo(home.filePath("OrigData")).isDir());
    // Asking again for an existing subfolder still succeeds.
    QVERIFY(EnsureProgramSubfolder(home.path(), "OrigData"));
    writeFile(home.filePath("AFile"), "");
    // This fails when the name is taken by a plain file.
    QVERIFY(!EnsureProgramSubfolder(home.path(), "AFile"));
}

// On a disk with room for part of the table, the copy fails and the file it would replace stays.
void TestSafetyCopy::fullDiskNeverPassesAsWholeCopy()
{
    test::TestHome home;
    const QString source = QDir(home.dataFolder()).filePath("PevoViol.DB");
    test::execOnFile(source,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                     "INSERT INTO PevoViol (REVKEY, DESCRIPTN) SELECT 'K' || i, printf('%.100c', 'x') FROM n");
    QVERIFY(QFileInfo(source).size() > 200 * 1024);
    test::SmallVolume volume("96k");
    if (!volume.mounted())
        QSKIP("A small file system cannot be mounted here (mount needs root); the short-write case is not run.");
    writeFile(volume.filePath("PevoViol.DB"), "old");
    QVERIFY_THROWS_EXCEPTION(PevoError, QuickCopyTable(source, volume.filePath("PevoViol.DB"), true));
    QCOMPARE(readFile(volume.filePath("PevoViol.DB")), QByteArray("old"));
    // A failed copy leaves no partial or temporary file beside the target.
    QCOMPARE(QDir(volume.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PevoViol.DB"});
    // The whole safety copy is refused the same way, not cut short.
    BraConfig c = config();
    QVERIFY_THROWS_EXCEPTION(PevoError, SaveTablesToSomeDir(c, home.dataFolder(), volume.path()));
}

QTEST_GUILESS_MAIN(TestSafetyCopy)
#include "tst_safetycopy.moc"
