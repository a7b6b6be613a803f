/*
 * Tests extractZip, which unpacks a zip into a folder by file name only. It replaces files with
 * the same name in any letter case, and it can place one named file last. Unsafe, damaged,
 * truncated or oversized zips are refused with a PevoError naming the zip, the entry and the
 * reason. In those cases, the tree helper shows nothing changed. Optional callbacks cancel the run
 * or report bytes out of the declared total. init gives every test a fresh temporary folder with a
 * zip path and a target already holding notes.txt, which each successful unpack must keep.
 */
#include "ZipFiles.h"
#include "backup/RunFolder.h"
#include "backup/ZipExtract.h"
#include "errors/PevoError.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace pevo;
using namespace pevo::test;

// Entry names with the unpacked size each is made to declare.
using DeclaredSizes = QMap<QString, quint32>;

// These registrations let the data-driven test carry entry lists and declared sizes through QTest
// columns.
Q_DECLARE_METATYPE(QList<pevo::test::ZipEntry>)
Q_DECLARE_METATYPE(DeclaredSizes)

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failure here ends only this helper, because QVERIFY2 returns from the function it is in.
    QVERIFY2(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), qPrintable(path));
}

// Everything below a folder, hidden files included, with the bytes of each file.
QMap<QString, QByteArray> tree(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    // This is a std::function so the lambda can call itself for each subfolder.
    const std::function<void(const QString&)> walk = [&](const QString& dir) {
        for (const QFileInfo& fi :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            files.insert(root.relativeFilePath(fi.filePath()),
                         fi.isDir() ? QByteArray("<dir>") : readAll(fi.filePath()));
            // Linked folders are recorded but not entered, so a link cannot make the walk loop.
            if (fi.isDir() && !fi.isSymLink())
                walk(fi.filePath());
        }
    };
    walk(folder);
    return files;
}

} // namespace

class TstZipExtract : public QObject {
    Q_OBJECT
private slots:
    void init();
    void keepsOnlyTheFileNames();
    void replacesFilesOfTheSameName();
    void movesTheNamedFileLast();
    void refusesUnsafeEntries_data();
    void refusesUnsafeEntries();
    void refusesWhatTheDiskCannotHold();
    void refusesTruncatedZip();
    void refusesDamagedEntry();
    void missingZipIsNamed();
    void unpacksTwentyThousandEntries();
    void cancelLeavesTheFolderAsItWas_data();
    void cancelLeavesTheFolderAsItWas();
    void reportsBytesOfTheDeclaredTotal();
    void removesStagingOfEndedRunsOnly();

private:
    // Unpacks m_zip into m_target, which must be refused naming the zip, `entry` and `why`,
    // with nothing written anywhere.
    void expectRefused(const QString& entry, const QString& why);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_zip;
    QString m_target;
};

void TstZipExtract::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_zip = m_dir->filePath(QStringLiteral("BackUp.PEVO"));
    m_target = m_dir->filePath(QStringLiteral("set"));
    QVERIFY(QDir().mkpath(m_target));
    QFile keep(QDir(m_target).filePath(QStringLiteral("notes.txt")));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("kept");
}

void TstZipExtract::keepsOnlyTheFileNames()
{
    writeZip(m_zip,
             {{QStringLiteral("Pevo.DB"), "main"},
              {QStringLiteral("deep/inside/PevoViol.DB"), "child"},
              {QStringLiteral("win\\style\\RepMain2.DB"), "report"},
              {QStringLiteral("folder/"), {}}});
    // The returned names are the files placed, in entry order. The bare folder entry produces
    // nothing, and backslashes count as separators.
    const QStringList placed = extractZip(m_zip, m_target);
    QCOMPARE(placed, (QStringList{"Pevo.DB", "PevoViol.DB", "RepMain2.DB"}));
    const QMap<QString, QByteArray> expected{
        {"Pevo.DB", "main"}, {"PevoViol.DB", "child"}, {"RepMain2.DB", "report"}, {"notes.txt", "kept"}};
    QCOMPARE(tree(m_target), expected);
}

void TstZipExtract::replacesFilesOfTheSameName()
{
    QFile old(QDir(m_target).filePath(QStringLiteral("PEVO.DB")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    writeZip(m_zip, {{QStringLiteral("Pevo.DB"), "new"}});
    // The name returned is the one already on disk, not the entry's spelling.
    QCOMPARE(extractZip(m_zip, m_target), QStringList{"PEVO.DB"});
    const QMap<QString, QByteArray> expected{{"PEVO.DB", "new"}, {"notes.txt", "kept"}};
    QCOMPARE(tree(m_target), expected);
}

void TstZipExtract::movesTheNamedFileLast()
{
    writeZip(m_zip,
             {{QStringLiteral("Pevo.DB"), "main"},
              {QStringLiteral("PevoViol.DB"), "child"},
              {QStringLiteral("RepMain2.DB"), "report"}});
    // The last-file name matches "Pevo.DB" regardless of case, and the result lists the files in
    // the order they were placed.
    QCOMPARE(extractZip(m_zip, m_target, {}, {}, QStringLiteral("PEVO.db")),
             (QStringList{"PevoViol.DB", "RepMain2.DB", "Pevo.DB"}));
}

void TstZipExtract::refusesUnsafeEntries_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    QTest::addColumn<DeclaredSizes>("declared");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("why");
    const ZipEntry good{QStringLiteral("Pevo.DB"), "main"};
    // Each row gives the entries, any sizes to misdeclare, the entry that must be named, and the
    // reason text.
    QTest::newRow("parent") << QList<ZipEntry>{good, {"../x", "evil"}} << DeclaredSizes{} << "../x"
                            << "climbs out";
    QTest::newRow("parent deeper") << QList<ZipEntry>{good, {"a/../../x", "evil"}} << DeclaredSizes{} << "a/../../x"
                                   << "climbs out";
    QTest::newRow("parent backslash") << QList<ZipEntry>{good, {"..\\x", "evil"}} << DeclaredSizes{} << "..\\x"
                                      << "climbs out";
    QTest::newRow("absolute") << QList<ZipEntry>{good, {"/abs", "evil"}} << DeclaredSizes{} << "/abs"
                              << "absolute path";
    // Here the bad entry comes first, so the good one after it must not be written either.
    QTest::newRow("absolute deep") << QList<ZipEntry>{{"/tmp/abs/x", "evil"}, good} << DeclaredSizes{} << "/tmp/abs/x"
                                   << "absolute path";
    QTest::newRow("drive") << QList<ZipEntry>{good, {"C:\\x", "evil"}} << DeclaredSizes{} << "C:\\x"
                           << "names a drive";
    QTest::newRow("symlink") << QList<ZipEntry>{good, {"PevoViol.DB", "/etc/passwd", true}} << DeclaredSizes{}
                             << "PevoViol.DB"
                             << "symbolic link";
    QTest::newRow("same name twice") << QList<ZipEntry>{good, {"other/pevo.db", "second"}} << DeclaredSizes{}
                                     << "other/pevo.db"
                                     << "same file name";
    // Runs of one byte, as a zip made to fill the disk holds.
    QTest::newRow("expands over 1000 times")
        << QList<ZipEntry>{good, {"Big.DB", QByteArray(32 << 20, '\0')}} << DeclaredSizes{} << "Big.DB"
        << "more than 1000 times its packed size";
    // declareSize rewrites the zip so the entry declares 1000 bytes while it holds 300000.
    QTest::newRow("holds more than it declares") << QList<ZipEntry>{good, {"PevoViol.DB", QByteArray(300000, 'v')}}
                                                 << DeclaredSizes{{"PevoViol.DB", 1000}} << "PevoViol.DB"
                                                 << "holds more than the 1000 bytes it declares";
}

void TstZipExtract::refusesUnsafeEntries()
{
    QFETCH(QList<ZipEntry>, entries);
    QFETCH(DeclaredSizes, declared);
    QFETCH(QString, entry);
    QFETCH(QString, why);
    writeZip(m_zip, entries);
    for (auto d = declared.cbegin(); d != declared.cend(); ++d)
        declareSize(m_zip, d.key(), d.value());
    expectRefused(entry, why);
}

void TstZipExtract::refusesWhatTheDiskCannotHold()
{
    // Entries declaring 4 GB each, packed at less than 1000:1, two more than the disk has room for.
    constexpr quint32 declared = 0xFFFFFFF0U;
    // For example, with 10 GB free, count is 2 + 2 = 4 entries, declaring about 17 GB together.
    const qint64 free = QStorageInfo(m_target).bytesAvailable();
    const qint64 count = free / declared + 2;
    // More than 64 entries would make the zip itself too large for the test.
    if (count > 64)
        QSKIP("The disk has too much room for a zip of this test's size to exceed it.");
    // About 4.3 MB of packed bytes per entry keeps each entry's declared size under 1000 times its
    // packed size, so only the disk check can refuse it.
    const QByteArray packed(declared / 1000 + 4096, '\0');
    QList<ZipEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("Fill%1.DB").arg(i), packed, false, true});
    writeZip(m_zip, entries);
    for (const ZipEntry& e : entries)
        declareSize(m_zip, e.name, declared);
    expectRefused(QStringLiteral("Fill0.DB"), QStringLiteral("the disk has"));
}

void TstZipExtract::expectRefused(const QString& entry, const QString& why)
{
    // The snapshot covers the whole temporary folder, so a staging folder left beside the target
    // would also fail the test.
    const auto before = tree(m_dir->path());
    try {
        extractZip(m_zip, m_target);
        QFAIL("the zip was unpacked");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(m_zip)), qPrintable(e.message()));
        // The entry is named inside double quotes.
        QVERIFY2(e.message().contains(QLatin1Char('"') + entry + QLatin1Char('"')), qPrintable(e.message()));
        QVERIFY2(e.message().contains(why), qPrintable(e.message()));
    }
    QCOMPARE(tree(m_dir->path()), before); // nothing written anywhere, not even the good entry
}

void TstZipExtract::refusesTruncatedZip()
{
    writeZip(m_zip, {{QStringLiteral("Pevo.DB"), QByteArray(5000, 'm')}, {QStringLiteral("PevoViol.DB"), "child"}});
    // Cutting the zip in half leaves it unreadable as a whole.
    truncateFile(m_zip, QFileInfo(m_zip).size() / 2);
    const auto before = tree(m_target);
    try {
        extractZip(m_zip, m_target);
        QFAIL("the truncated zip was unpacked");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(m_zip)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("damaged or incomplete")), qPrintable(e.message()));
    }
    QCOMPARE(tree(m_target), before);
}

void TstZipExtract::refusesDamagedEntry()
{
    // The second entry's bytes are spoilt after the first entry's: the first must not be kept either.
    QByteArray second(4000, '\0');
    for (int i = 0; i < second.size(); ++i)
        second[i] = char(i * 7919 % 251);
    writeZip(m_zip, {{QStringLiteral("Pevo.DB"), "main"}, {QStringLiteral("PevoViol.DB"), second}});
    QFile f(m_zip);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The first occurrence of the name is in the entry's header. Skipping its 11 characters and
    // 200 more lands inside its packed data.
    const int at = int(bytes.indexOf("PevoViol.DB")) + 11 + 200; // inside the second entry's data
    for (int i = 0; i < 32; ++i)
        bytes[at + i] = char(~bytes[at + i]);
    QVERIFY(f.seek(0));
    f.write(bytes);
    f.close();
    const auto before = tree(m_target);
    try {
        extractZip(m_zip, m_target);
        QFAIL("the damaged zip was unpacked");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(m_zip)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("PevoViol.DB")), qPrintable(e.message()));
    }
    // Pevo.DB unpacked fine, yet the target is unchanged, so entries are not kept until every
    // entry has been checked.
    QCOMPARE(tree(m_target), before);
}

void TstZipExtract::missingZipIsNamed()
{
    try {
        extractZip(m_zip, m_target);
        QFAIL("a missing zip was unpacked");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(m_zip)), qPrintable(e.message()));
    }
}

void TstZipExtract::unpacksTwentyThousandEntries()
{
    // Half of them replace files of the same name in another letter case.
    QList<ZipEntry> entries;
    QMap<QString, QByteArray> expected{{"notes.txt", "kept"}};
    for (int i = 0; i < 20000; ++i) {
        const QString name = QStringLiteral("Table%1.DB").arg(i);
        entries.append({name, QByteArray::number(i)});
        if (i % 2 == 0) {
            // For even i, a file in capitals such as TABLE2.DB already holds "old" and must end up
            // holding "2" under the same capitalised name.
            writeFile(QDir(m_target).filePath(name.toUpper()), "old");
            expected.insert(name.toUpper(), QByteArray::number(i));
        } else {
            expected.insert(name, QByteArray::number(i));
        }
    }
    writeZip(m_zip, entries);
    // The count shows one placed name per entry, replacements included.
    QCOMPARE(extractZip(m_zip, m_target).size(), 20000);
    QCOMPARE(tree(m_target), expected);
}

void TstZipExtract::cancelLeavesTheFolderAsItWas_data()
{
    QTest::addColumn<int>("stopAt");
    // Asked before each entry and after each chunk of 64 KB: the second entry is 4 chunks.
    QTest::newRow("before the first entry") << 1;
    QTest::newRow("between entries") << 3;
    QTest::newRow("inside an entry") << 5;
    QTest::newRow("after the last chunk") << 7;
}

void TstZipExtract::cancelLeavesTheFolderAsItWas()
{
    QFETCH(int, stopAt);
    // Exactly four 64 KB chunks of unpacked data.
    QByteArray child(4 * 65536, '\0');
    for (int i = 0; i < child.size(); ++i)
        child[i] = char(i * 7919 % 251);
    writeZip(m_zip, {{QStringLiteral("Pevo.DB"), "main"}, {QStringLiteral("PevoViol.DB"), child}});
    const auto before = tree(m_dir->path());
    int asked = 0;
    try {
        // The callback returns true on the stopAt-th ask, which cancels the unpack.
        extractZip(m_zip, m_target, [&asked, stopAt] { return ++asked == stopAt; });
        QFAIL("the unpacking went on after it was stopped");
    } catch (const UnzipCancelled& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(m_zip)), qPrintable(e.message()));
    }
    // Nothing was asked after the cancel.
    QCOMPARE(asked, stopAt);
    // Even after the last chunk was unpacked, cancelling leaves nothing behind.
    QCOMPARE(tree(m_dir->path()), before);
}

void TstZipExtract::reportsBytesOfTheDeclaredTotal()
{
    writeZip(m_zip, {{QStringLiteral("Pevo.DB"), "main"}, {QStringLiteral("PevoViol.DB"), QByteArray(200000, 'c')}});
    QList<qint64> done;
    extractZip(m_zip, m_target, {}, [&done](qint64 bytes, qint64 total) {
        // The total is the sum of the declared sizes: 4 bytes for "main" plus 200000.
        QCOMPARE(total, 200004);
        done << bytes;
    });
    // Reports never go backwards, they start at 0, and they end at the full total.
    QVERIFY(std::is_sorted(done.cbegin(), done.cend()));
    QCOMPARE(done.first(), 0);
    QCOMPARE(done.last(), 200004);
}

void TstZipExtract::removesStagingOfEndedRunsOnly()
{
    // A killed run's staging folder is unlocked; a running one's is held by its run.
    const QString ended = QDir(m_target).filePath(QStringLiteral(".pevo-unzip-ended1"));
    QVERIFY(QDir().mkpath(ended));
    writeFile(QDir(ended).filePath(QStringLiteral("Pevo.DB")), "half");
    // While this object lives, it holds its staging folder under the .pevo-unzip- prefix.
    const RunFolder running(m_target, QStringLiteral(".pevo-unzip-"));
    writeFile(running.filePath(QStringLiteral("Pevo.DB")), "being unpacked");
    writeZip(m_zip, {{QStringLiteral("Pevo.DB"), "main"}});
    extractZip(m_zip, m_target);
    // The ended run's folder, with no holder, is removed by the next extraction.
    QVERIFY(!QFileInfo::exists(ended));
    QCOMPARE(readAll(running.filePath(QStringLiteral("Pevo.DB"))), QByteArray("being unpacked"));
    // Afterwards only the held folder remains, so the extraction's own staging folder was removed
    // too.
    QCOMPARE(QDir(m_target).entryList({".pevo-unzip-*"}, QDir::Dirs | QDir::Hidden),
             QStringList{QFileInfo(running.path()).fileName()});
}

QTEST_GUILESS_MAIN(TstZipExtract)
#include "tst_zipextract.moc"
