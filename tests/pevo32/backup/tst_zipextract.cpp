#include "ZipFiles.h"
#include "backup/ZipExtract.h"
#include "errors/PevoError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

Q_DECLARE_METATYPE(QList<pevo::test::ZipEntry>)

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything below a folder, hidden files included, with the bytes of each file.
QMap<QString, QByteArray> tree(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    const std::function<void(const QString&)> walk = [&](const QString& dir) {
        for (const QFileInfo& fi :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            files.insert(root.relativeFilePath(fi.filePath()),
                         fi.isDir() ? QByteArray("<dir>") : readAll(fi.filePath()));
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
    void refusesUnsafeEntries_data();
    void refusesUnsafeEntries();
    void refusesTruncatedZip();
    void refusesDamagedEntry();
    void missingZipIsNamed();

private:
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
    QCOMPARE(extractZip(m_zip, m_target), QStringList{"PEVO.DB"});
    const QMap<QString, QByteArray> expected{{"PEVO.DB", "new"}, {"notes.txt", "kept"}};
    QCOMPARE(tree(m_target), expected);
}

void TstZipExtract::refusesUnsafeEntries_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("why");
    const ZipEntry good{QStringLiteral("Pevo.DB"), "main"};
    QTest::newRow("parent") << QList<ZipEntry>{good, {"../x", "evil"}} << "../x"
                            << "climbs out";
    QTest::newRow("parent deeper") << QList<ZipEntry>{good, {"a/../../x", "evil"}} << "a/../../x"
                                   << "climbs out";
    QTest::newRow("parent backslash") << QList<ZipEntry>{good, {"..\\x", "evil"}} << "..\\x"
                                      << "climbs out";
    QTest::newRow("absolute") << QList<ZipEntry>{good, {"/abs", "evil"}} << "/abs"
                              << "absolute path";
    QTest::newRow("absolute deep") << QList<ZipEntry>{{"/tmp/abs/x", "evil"}, good} << "/tmp/abs/x"
                                   << "absolute path";
    QTest::newRow("drive") << QList<ZipEntry>{good, {"C:\\x", "evil"}} << "C:\\x"
                           << "names a drive";
    QTest::newRow("symlink") << QList<ZipEntry>{good, {"PevoViol.DB", "/etc/passwd", true}} << "PevoViol.DB"
                             << "symbolic link";
    QTest::newRow("same name twice") << QList<ZipEntry>{good, {"other/pevo.db", "second"}} << "other/pevo.db"
                                     << "same file name";
}

void TstZipExtract::refusesUnsafeEntries()
{
    QFETCH(QList<ZipEntry>, entries);
    QFETCH(QString, entry);
    QFETCH(QString, why);
    writeZip(m_zip, entries);
    const auto before = tree(m_dir->path());
    try {
        extractZip(m_zip, m_target);
        QFAIL("the zip was unpacked");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(m_zip)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1Char('"') + entry + QLatin1Char('"')), qPrintable(e.message()));
        QVERIFY2(e.message().contains(why), qPrintable(e.message()));
    }
    QCOMPARE(tree(m_dir->path()), before); // nothing written anywhere, not even the good entry
}

void TstZipExtract::refusesTruncatedZip()
{
    writeZip(m_zip, {{QStringLiteral("Pevo.DB"), QByteArray(5000, 'm')}, {QStringLiteral("PevoViol.DB"), "child"}});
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

QTEST_GUILESS_MAIN(TstZipExtract)
#include "tst_zipextract.moc"
