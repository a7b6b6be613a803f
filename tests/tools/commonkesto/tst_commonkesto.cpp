/*
 * Tests the inspection-file load end to end. Each test gets a fresh TestHome, loads files through
 * the library, and reads the resulting store tables with scalarOnFile. The modification time given
 * to a file becomes the load's LoadDate and LoadTime, and a repeat of the same file with the same
 * time counts as the same load. Refused files are checked byte for byte against a folderBytes
 * snapshot, so a refusal must leave the store exactly as it was, or absent when it did not yet
 * exist.
 */
#include "DravikFiles.h"
#include "TestHome.h"

#include "errors/PevoError.h"
#include "imports/DravikLibrary.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

class TstCommonKesto : public QObject {
    Q_OBJECT
private slots:
    void sampleIsLoadedAsOneLoad();
    void refusedFileLeavesTheStoreAsItWas_data();
    void refusedFileLeavesTheStoreAsItWas();
    void refusedFirstFileLeavesNoStore();
    void changedFileWithTheSameDate();
    void missingLibraryIsNamed();
};

namespace {

// The single load stamp of every test; the queries below expect its time, 09:26:53, in LoadTime.
const QDateTime kStamp(QDate(2026, 3, 14), QTime(9, 26, 53));

QString storeFile(const QString& name) { return QDir(dravikStore()).filePath(name); }

QString loadSample(const TestHome& home)
{
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(home.path(QStringLiteral("sample.xml")));
    QFile::copy(sampleDravikXml(), home.path(QStringLiteral("sample.xml")));
    QFile sample(home.path(QStringLiteral("sample.xml")));
    // Stamping the copy makes the load's date and time known, which the store queries then match
    // exactly.
    if (!sample.open(QIODevice::ReadWrite) || !sample.setFileTime(kStamp, QFileDevice::FileModificationTime))
        qFatal("cannot stamp the sample");
    return loadDravikXml(sample.fileName());
}

} // namespace

void TstCommonKesto::sampleIsLoadedAsOneLoad()
{
    TestHome home;
    // The store folder must not exist before the first load, which creates it together with its
    // tables.
    QVERIFY(!QDir(dravikStore()).exists()); // made with its tables by the first load
    QCOMPARE(loadSample(home), QString());
    const QString review = storeFile(QStringLiteral("review.db"));
    QCOMPARE(scalarOnFile(review, QStringLiteral("SELECT count(*) FROM review")).toInt(), 2);
    // Both sample reviews carry the file's stamp, split into a date column and a time column.
    QCOMPARE(scalarOnFile(review,
                          QStringLiteral("SELECT count(*) FROM review WHERE LoadDate = '2026-03-14' AND "
                                         "LoadTime = '09:26:53'"))
                 .toInt(),
             2);
    QCOMPARE(scalarOnFile(review,
                          QStringLiteral("SELECT FED_NUM || '|' || MILETOT || '|' || REVDATE FROM review "
                                         "WHERE REVKEY = 'DRV2026000001'"))
                 .toString(),
             QStringLiteral("01234567|812000.0|2026-03-02"));
    // The violations of the one load are counted by their load stamp: three rows.
    const QString viol = storeFile(QStringLiteral("violdata.db"));
    QCOMPARE(scalarOnFile(viol,
                          QStringLiteral("SELECT count(*) FROM violdata WHERE loaddate = '2026-03-14' AND "
                                         "loadtime = '09:26:53'"))
                 .toInt(),
             3);
    // A memo keeps its line breaks; a logical reads as 0/1.
    QVERIFY(scalarOnFile(viol, QStringLiteral("SELECT Descriptn FROM violdata WHERE VKey = '382.201'"))
                .toString()
                .contains(QLatin1Char('\n')));
    QCOMPARE(scalarOnFile(viol, QStringLiteral("SELECT s222 FROM violdata WHERE VKey = '397.5(a)'")).toInt(), 1);
    QCOMPARE(scalarOnFile(storeFile(QStringLiteral("CTFR.db")), QStringLiteral("SELECT CT_NUM FROM CTFR")).toString(),
             QStringLiteral("CT448812"));
    QCOMPARE(scalarOnFile(storeFile(QStringLiteral("vehicle_data.db")),
                          QStringLiteral("SELECT sum(owned) FROM vehicle_data WHERE Revkey = 'DRV2026000001'"))
                 .toInt(),
             32);
    QCOMPARE(scalarOnFile(storeFile(QStringLiteral("vehicle_types.db")),
                          QStringLiteral("SELECT count(*) FROM vehicle_types"))
                 .toInt(),
             3);
}

void TstCommonKesto::refusedFileLeavesTheStoreAsItWas_data()
{
    // Each row gives a file that must be refused and a part of the message; a %1 in that part is
    // filled with the file's native path.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("told"); // a part of the message
    const QByteArray head = "<?xml version=\"1.0\"?>\n";
    QTest::newRow("malformed") << head + "<DravikData>\n  <review REVKEY=\"K1\">\n</DravikData>\n"
                               << QStringLiteral("is not well-formed XML at line 4");
    QTest::newRow("review without key") << head + "<DravikData>\n  <review NAME_=\"NO KEY\"/>\n</DravikData>\n"
                                        << QStringLiteral("at line 3");
    QTest::newRow("text too long") << head
            + "<DravikData>\n  <review REVKEY=\"K1\" FED_NUM=\"123456789\"/>\n</DravikData>\n"
                                   << QStringLiteral("at line 3");
    QTest::newRow("unknown element") << head
            + "<DravikData>\n  <review REVKEY=\"K1\">\n    <driver/>\n  </review>\n</DravikData>\n"
                                     << QStringLiteral("at line 4");
    QTest::newRow("no review") << head + "<DravikData/>\n" << QStringLiteral("at line 2");
    QTest::newRow("billion laughs") << head
            + "<!DOCTYPE DravikData [\n"
              " <!ENTITY lol \"lol\">\n"
              " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
              " <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
              " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
              " <!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">\n"
              " <!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">\n"
              " <!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">\n"
              " <!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">\n"
              " <!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">\n"
              " <!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">\n"
              "]>\n"
              "<DravikData>\n  <review REVKEY=\"K1\" NAME_=\"&lol9;\"/>\n</DravikData>\n"
                                    << QStringLiteral("has a DOCTYPE at line 2");
    QTest::newRow("external entity") << head
            + "<!DOCTYPE DravikData [\n <!ENTITY secret SYSTEM \"file:///etc/hostname\">\n]>\n"
              "<DravikData>\n  <review REVKEY=\"K1\" NAME_=\"&secret;\"/>\n</DravikData>\n"
                                     << QStringLiteral("has a DOCTYPE at line 2");
    // An empty file is written with no bytes and refused as empty.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("is empty");
    QTest::newRow("review without a name")
        << head + "<DravikData>\n  <review REVKEY=\"K1\"/>\n</DravikData>\n"
        << QStringLiteral("The review K1 of the inspection file %1 has no name (NAME_)");
    QTest::newRow("violation without a catalogue key")
        << head
            + "<DravikData>\n  <review REVKEY=\"K1\" NAME_=\"ONE\">\n    <violdata FEDSTATE=\"F\" "
              "VKey2=\"382.201\"/>\n  </review>\n</DravikData>\n"
        << QStringLiteral("A violation of the review K1 in the inspection file %1 has no catalogue key (VKey)");
    // Faults after reviews the load had already added: these go again.
    const QByteArray good = "  <review REVKEY=\"K1\" NAME_=\"ONE\"/>\n  <review REVKEY=\"K2\" NAME_=\"TWO\"/>\n";
    QTest::newRow("malformed after good reviews") << head + "<DravikData>\n" + good + "  <review REVKEY=\"K3\">\n"
                                                  << QStringLiteral("is not well-formed XML at line 5");
    QTest::newRow("nameless after good reviews")
        << head + "<DravikData>\n" + good + "  <review REVKEY=\"K3\"/>\n</DravikData>\n"
        << QStringLiteral("The review K3 of the inspection file %1 has no name");
    // K1 appears again after K2, so the duplicate is found only after two good reviews.
    QTest::newRow("review twice after good reviews")
        << head + "<DravikData>\n" + good + "  <review REVKEY=\"K1\" NAME_=\"ONE\"/>\n</DravikData>\n"
        << QStringLiteral("The review K1 is in the inspection file %1 twice");
    // The sample itself, written as the bad file with the first load's stamp, repeats that load
    // and must be refused whole.
    QFile sample(sampleDravikXml());
    QVERIFY(sample.open(QIODevice::ReadOnly));
    // The same file with the same date again: the same load, so refused whole.
    QTest::newRow("same load again") << sample.readAll() << QStringLiteral("is already in the inspection store");
}

void TstCommonKesto::refusedFileLeavesTheStoreAsItWas()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, told);
    TestHome home;
    QCOMPARE(loadSample(home), QString());
    const QMap<QString, QByteArray> before = folderBytes(dravikStore());
    QVERIFY(before.contains(QStringLiteral("review.db")));

    // Only the repeat row keeps the first load's stamp; every other file gets one a minute later,
    // so it is a new load and is refused for its content alone.
    const QString file =
        writeDravikXml(home.path(QStringLiteral("bad.xml")), xml,
                       QByteArray(QTest::currentDataTag()) == "same load again" ? kStamp : kStamp.addSecs(60));
    const QString message = loadDravikXml(file);
    // Messages name the file with native separators, so the expected part is built the same way.
    const QString expected = told.contains(QLatin1String("%1")) ? told.arg(QDir::toNativeSeparators(file)) : told;
    QVERIFY2(message.contains(expected), qPrintable(message));
    // Every message must also name the file, whatever the fault.
    QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("..")) && !message.contains(QLatin1String("NOT NULL")),
             qPrintable(message));
    // The whole store, compared byte for byte with the snapshot, shows that no partial write
    // survived the refusal.
    QVERIFY(folderBytes(dravikStore()) == before);
}

void TstCommonKesto::refusedFirstFileLeavesNoStore()
{
    TestHome home;
    // The same review twice, so the first ever load fails on the duplicate.
    const QByteArray review = "  <review REVKEY=\"K1\" NAME_=\"ONE\"/>\n";
    const QString file =
        writeDravikXml(home.path(QStringLiteral("twice.xml")),
                       "<?xml version=\"1.0\"?>\n<DravikData>\n" + review + review + "</DravikData>\n", kStamp);
    const QString message = loadDravikXml(file);
    QVERIFY2(message.contains(QStringLiteral("The review K1 is in the inspection file")), qPrintable(message));
    // A refused first load must not even create the store folder.
    QVERIFY(!QDir(dravikStore()).exists());
    // /dev/null opens fine but has no bytes, so it exercises the empty-file refusal without
    // writing a file.
    const QString empty = loadDravikXml(QStringLiteral("/dev/null"));
    QVERIFY2(empty.contains(QLatin1String("/dev/null is empty")), qPrintable(empty));
    QVERIFY(!QDir(dravikStore()).exists());
}

void TstCommonKesto::changedFileWithTheSameDate()
{
    TestHome home;
    QCOMPARE(loadSample(home), QString());
    QFile sample(sampleDravikXml());
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QByteArray changed = sample.readAll();
    // Only the content changes; the stamp stays kStamp, the same as the first load's.
    changed.replace("NORTHERN TANK LINES", "NORTHERN TANK LINES INC");
    // A changed file with the same stamp is accepted as a new load rather than refused as a
    // repeat.
    QCOMPARE(loadDravikXml(writeDravikXml(home.path(QStringLiteral("changed.xml")), changed, kStamp)), QString());
    const QString review = storeFile(QStringLiteral("review.db"));
    // The two loads of DRV2026000001 are kept side by side: the second is stored one second later,
    // 09:26:54, so both rows show in order of LoadTime.
    QCOMPARE(scalarOnFile(review,
                          QStringLiteral("SELECT group_concat(LoadTime || ' ' || NAME_, '|') FROM (SELECT * FROM "
                                         "review WHERE REVKEY = 'DRV2026000001' ORDER BY LoadTime)"))
                 .toString(),
             QStringLiteral("09:26:53 NORTHERN TANK LINES|09:26:54 NORTHERN TANK LINES INC"));
    // The same changed file again is the load just made.
    const QString again = loadDravikXml(home.path(QStringLiteral("changed.xml")));
    QVERIFY2(again.contains(QStringLiteral("is already in the inspection store")), qPrintable(again));
}

void TstCommonKesto::missingLibraryIsNamed()
{
    TestHome home;
    const QString missing = home.path(QStringLiteral("nowhere/libCommonKesto.so"));
    // The library path points into a folder that does not exist, so the load must throw instead of
    // returning a message.
    try {
        DravikLoadXML(missing, sampleDravikXml());
        QFAIL("a missing library was not told");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Cannot find ")), qPrintable(e.message()));
        // The message must name the exact path that was looked for.
        QVERIFY(e.message().contains(missing));
    }
    // A failed library lookup must not create the store.
    QVERIFY(!QDir(dravikStore()).exists());
}

QTEST_GUILESS_MAIN(TstCommonKesto)
#include "tst_commonkesto.moc"
