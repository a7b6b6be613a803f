// The reader against tables pxlib wrote: every field type, memos of every length, code pages,
// empty tables and damaged copies.
#include "ParadoxFixture.h"
#include "errors/PevoError.h"
#include "paradox/ParadoxTable.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

using namespace pevo;
using namespace pevo::paradox;
using namespace pevo::test;

namespace {

struct ReadBack {
    QList<qint64> numbers;
    QList<QVariantList> rows;
    QList<ParadoxFault> faults;
};

ReadBack readAll(const QString& path)
{
    ReadBack r;
    const ParadoxTable table(path);
    table.read(
        [&](qint64 n, const QVariantList& values) {
            r.numbers << n;
            r.rows << values;
        },
        [&](const ParadoxFault& f) { r.faults << f; });
    return r;
}

QString memoOf(int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s += QChar(u"abcdéfghïjklmnopqrstüvwxyz 0123456789\n"[i % 38]);
    return s;
}

QJsonArray oneRow(const QJsonValue& v) { return paradoxRows({QJsonArray{v}}); }

} // namespace

class TestParadoxReader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void fieldValues_data();
    void fieldValues();
    void memoLengths_data();
    void memoLengths();
    void severalMemosInOneTable();
    void emptyTable();
    void headerOfFields();
    void damagedRecord();
    void damagedBlobBlock();
    void missingBlobFile();
    void damagedDataBlock();
    void notATable();
};

void TestParadoxReader::fieldValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QJsonValue>("written");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("alpha") << "A" << 20 << 1252 << QJsonValue("Smith & Co") << QVariant("Smith & Co");
    QTest::newRow("alpha accents 1252") << "A" << 20 << 1252 << QJsonValue("Société Générale")
                                        << QVariant("Société Générale");
    QTest::newRow("alpha accents 850") << "A" << 20 << 850 << QJsonValue("Ñandú Çà") << QVariant("Ñandú Çà");
    QTest::newRow("alpha accents 437") << "A" << 10 << 437 << QJsonValue("Müller") << QVariant("Müller");
    QTest::newRow("alpha full width") << "A" << 5 << 1252 << QJsonValue("ABCDE") << QVariant("ABCDE");
    QTest::newRow("alpha null") << "A" << 5 << 1252 << QJsonValue() << QVariant();
    QTest::newRow("short") << "S" << 0 << 1252 << QJsonValue(1234) << QVariant(qint64(1234));
    QTest::newRow("short negative") << "S" << 0 << 1252 << QJsonValue(-32767) << QVariant(qint64(-32767));
    QTest::newRow("short zero") << "S" << 0 << 1252 << QJsonValue(0) << QVariant(qint64(0));
    QTest::newRow("short null") << "S" << 0 << 1252 << QJsonValue() << QVariant();
    QTest::newRow("long") << "I" << 0 << 1252 << QJsonValue(2147483647) << QVariant(qint64(2147483647));
    QTest::newRow("long negative") << "I" << 0 << 1252 << QJsonValue(-70000) << QVariant(qint64(-70000));
    QTest::newRow("number") << "N" << 0 << 1252 << QJsonValue(1.5) << QVariant(1.5);
    QTest::newRow("number negative") << "N" << 0 << 1252 << QJsonValue(-54.0) << QVariant(-54.0);
    QTest::newRow("number wide") << "N" << 0 << 1252 << QJsonValue(2092280751.0) << QVariant(2092280751.0);
    QTest::newRow("number zero") << "N" << 0 << 1252 << QJsonValue(0.0) << QVariant(0.0);
    QTest::newRow("money") << "$" << 0 << 1252 << QJsonValue(209249.25) << QVariant(209249.25);
    QTest::newRow("money negative") << "$" << 0 << 1252 << QJsonValue(-0.01) << QVariant(-0.01);
    QTest::newRow("date") << "D" << 0 << 1252 << QJsonValue("2001-03-04") << QVariant(QDate(2001, 3, 4));
    QTest::newRow("date leap") << "D" << 0 << 1252 << QJsonValue("2000-02-29") << QVariant(QDate(2000, 2, 29));
    QTest::newRow("date first") << "D" << 0 << 1252 << QJsonValue("0001-01-01") << QVariant(QDate(1, 1, 1));
    QTest::newRow("date null") << "D" << 0 << 1252 << QJsonValue() << QVariant();
    QTest::newRow("time") << "T" << 0 << 1252 << QJsonValue("13:14:15.500") << QVariant(QTime(13, 14, 15, 500));
    QTest::newRow("time last") << "T" << 0 << 1252 << QJsonValue("23:59:59.999") << QVariant(QTime(23, 59, 59, 999));
    QTest::newRow("logical true") << "L" << 0 << 1252 << QJsonValue(true) << QVariant(true);
    QTest::newRow("logical false") << "L" << 0 << 1252 << QJsonValue(false) << QVariant(false);
    QTest::newRow("logical null") << "L" << 0 << 1252 << QJsonValue() << QVariant();
    QTest::newRow("autoincrement") << "+" << 0 << 1252 << QJsonValue(41) << QVariant(qint64(41));
    QTest::newRow("bcd") << "#" << 2 << 1252 << QJsonValue("5.1") << QVariant("5.1");
    QTest::newRow("bcd negative") << "#" << 2 << 1252 << QJsonValue("-123.45") << QVariant("-123.45");
    QTest::newRow("bcd whole") << "#" << 0 << 1252 << QJsonValue("987654321") << QVariant("987654321");
    QTest::newRow("bcd small") << "#" << 4 << 1252 << QJsonValue("0.0007") << QVariant("0.0007");
    QTest::newRow("memo in record") << "M" << 20 << 1252 << QJsonValue("kurz") << QVariant("kurz");
    QTest::newRow("formatted memo") << "F" << 10 << 1252 << QJsonValue(memoOf(300)) << QVariant(memoOf(300));
}

void TestParadoxReader::fieldValues()
{
    QFETCH(QString, type);
    QFETCH(int, size);
    QFETCH(int, codePage);
    QFETCH(QJsonValue, written);
    QFETCH(QVariant, expected);
    const QString db = writeParadoxTable(
        m_dir.path(), QStringLiteral("Values"),
        {paradoxField(QStringLiteral("KEY"), QStringLiteral("S")), paradoxField(QStringLiteral("VALUE"), type, size)},
        paradoxRows({QJsonArray{1, written}}), codePage);
    const ReadBack r = readAll(db);
    QVERIFY2(r.faults.isEmpty(), qPrintable(r.faults.value(0).why));
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0][1], expected);
    QCOMPARE(ParadoxTable(db).codePage(), codePage);
}

void TestParadoxReader::memoLengths_data()
{
    QTest::addColumn<int>("leader");
    QTest::addColumn<int>("length");
    for (int leader : {1, 20, 240})
        for (int length : {0, 1, 20, 240, 241, 2047, 2048, 4087, 4088, 3000, 9000, 100000})
            QTest::addRow("leader %d, %d characters", leader, length) << leader << length;
}

void TestParadoxReader::memoLengths()
{
    QFETCH(int, leader);
    QFETCH(int, length);
    const QString memo = memoOf(length);
    const QString db =
        writeParadoxTable(m_dir.path(), QStringLiteral("Memos"),
                          {paradoxField(QStringLiteral("NOTE"), QStringLiteral("M"), leader)}, oneRow(memo));
    const ReadBack r = readAll(db);
    QVERIFY2(r.faults.isEmpty(), qPrintable(r.faults.value(0).why));
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0][0].toString(), memo);
    QCOMPARE(r.rows[0][0].isNull(), length == 0);
}

void TestParadoxReader::severalMemosInOneTable()
{
    QJsonArray rows;
    QList<QString> memos;
    for (int i = 0; i < 400; ++i) {
        memos << memoOf((i * 97) % 5000);
        rows.append(QJsonArray{i, memos.last(), memoOf(i % 50)});
    }
    const QString db = writeParadoxTable(m_dir.path(), QStringLiteral("Many"),
                                         {paradoxField(QStringLiteral("N"), QStringLiteral("I")),
                                          paradoxField(QStringLiteral("A"), QStringLiteral("M"), 10),
                                          paradoxField(QStringLiteral("B"), QStringLiteral("M"), 30)},
                                         rows);
    const ReadBack r = readAll(db);
    QVERIFY2(r.faults.isEmpty(), qPrintable(r.faults.value(0).why));
    QCOMPARE(r.rows.size(), 400);
    for (int i = 0; i < 400; ++i) {
        QCOMPARE(r.numbers[i], i + 1);
        QCOMPARE(r.rows[i][0].toLongLong(), i);
        QCOMPARE(r.rows[i][1].toString(), memos[i]);
        QCOMPARE(r.rows[i][2].toString(), memoOf(i % 50));
    }
}

void TestParadoxReader::emptyTable()
{
    const QString db = writeParadoxTable(m_dir.path(), QStringLiteral("Empty"),
                                         {paradoxField(QStringLiteral("KEY"), QStringLiteral("A"), 10),
                                          paradoxField(QStringLiteral("NOTE"), QStringLiteral("M"), 10)},
                                         {});
    const ReadBack r = readAll(db);
    QVERIFY(r.faults.isEmpty());
    QVERIFY(r.rows.isEmpty());
    QCOMPARE(ParadoxTable(db).recordCount(), 0);
}

void TestParadoxReader::headerOfFields()
{
    const QString db = writeParadoxTable(m_dir.path(), QStringLiteral("Header"),
                                         {paradoxField(QStringLiteral("REVKEY"), QStringLiteral("A"), 13),
                                          paradoxField(QStringLiteral("Fine"), QStringLiteral("$")),
                                          paradoxField(QStringLiteral("Record"), QStringLiteral("+")),
                                          paradoxField(QStringLiteral("Amount"), QStringLiteral("#"), 2),
                                          paradoxField(QStringLiteral("Notes"), QStringLiteral("M"), 240)},
                                         paradoxRows({QJsonArray{"K", 1.0, 1, "1", ""}}), 850);
    const ParadoxTable table(db);
    const QList<ParadoxField>& f = table.fields();
    QCOMPARE(f.size(), 5);
    QCOMPARE(f[0].name, QStringLiteral("REVKEY"));
    QCOMPARE(f[0].code, FieldCode::Alpha);
    QCOMPARE(f[0].size, 13);
    QCOMPARE(f[1].code, FieldCode::Money);
    QCOMPARE(f[2].code, FieldCode::AutoIncrement);
    QCOMPARE(f[3].code, FieldCode::Bcd);
    QCOMPARE(f[3].size, 17);
    QCOMPARE(f[4].code, FieldCode::Memo);
    QCOMPARE(f[4].size, 250);
    QCOMPARE(f[4].offset, 13 + 8 + 4 + 17);
    QCOMPARE(table.codePage(), 850);
}

// A logical byte that is neither true nor false: that record is a fault, the others come.
void TestParadoxReader::damagedRecord()
{
    const QString db =
        writeParadoxTable(m_dir.path(), QStringLiteral("Damaged"),
                          {paradoxField(QStringLiteral("KEY"), QStringLiteral("S")),
                           paradoxField(QStringLiteral("DONE"), QStringLiteral("L")),
                           paradoxField(QStringLiteral("WHEN"), QStringLiteral("T"))},
                          paradoxRows({QJsonArray{1, true, "10:00:00.000"}, QJsonArray{2, false, "11:00:00.000"},
                                       QJsonArray{3, true, "12:00:00.000"}}));
    const int recordSize = 2 + 1 + 4;
    const qint64 second = ParadoxTable(db).fields().isEmpty() ? 0 : 0x800 + 6 + recordSize;
    patchFile(db, second + 2, QByteArray("\x42", 1));
    patchFile(db, second + recordSize + 3, QByteArray("\xFF\xFF\xFF\xFF", 4)); // a time past the day
    const ReadBack r = readAll(db);
    QCOMPARE(r.numbers, (QList<qint64>{1}));
    QCOMPARE(r.faults.size(), 2);
    QCOMPARE(r.faults[0].table, QStringLiteral("Damaged.DB"));
    QCOMPARE(r.faults[0].record, 2);
    QCOMPARE(r.faults[0].field, QStringLiteral("DONE"));
    QCOMPARE(r.faults[1].record, 3);
    QCOMPARE(r.faults[1].field, QStringLiteral("WHEN"));
}

// A block of the memo file whose type byte is overwritten: the memo is a fault, the record
// still comes with the memo empty; the memos of other blocks are read.
void TestParadoxReader::damagedBlobBlock()
{
    const QString db = writeParadoxTable(
        m_dir.path(), QStringLiteral("BadMemo"),
        {paradoxField(QStringLiteral("KEY"), QStringLiteral("S")),
         paradoxField(QStringLiteral("NOTE"), QStringLiteral("M"), 10)},
        paradoxRows({QJsonArray{1, memoOf(3000)}, QJsonArray{2, memoOf(5000)}, QJsonArray{3, memoOf(100)}}));
    const QString mb = QFileInfo(db).path() + QStringLiteral("/BadMemo.MB");
    patchFile(mb, 0x1000, QByteArray("\x07", 1));
    ReadBack r = readAll(db);
    QCOMPARE(r.rows.size(), 3);
    QVERIFY(r.rows[0][1].isNull());
    QCOMPARE(r.rows[1][1].toString(), memoOf(5000));
    QCOMPARE(r.rows[2][1].toString(), memoOf(100));
    QCOMPARE(r.faults.size(), 1);
    QCOMPARE(r.faults[0].record, 1);
    QCOMPARE(r.faults[0].field, QStringLiteral("NOTE"));
    QVERIFY2(r.faults[0].why.contains(QStringLiteral("BadMemo.MB")), qPrintable(r.faults[0].why));

    // The same blob's length word damaged instead.
    patchFile(mb, 0x1000, QByteArray("\x02", 1));
    patchFile(mb, 0x1003, QByteArray("\x01\x00\x00\x00", 4));
    r = readAll(db);
    QCOMPARE(r.faults.size(), 1);
    QCOMPARE(r.faults[0].record, 1);

    // Bytes of a memo overwritten: its start no longer matches the record's copy.
    patchFile(mb, 0x1003, QByteArray("\xB8\x0B\x00\x00", 4));
    QCOMPARE(readAll(db).faults.size(), 0);
    patchFile(mb, 0x1009, QByteArray("XYZ"));
    r = readAll(db);
    QCOMPARE(r.faults.size(), 1);
    QVERIFY2(r.faults[0].why.contains(QStringLiteral("does not begin")), qPrintable(r.faults[0].why));
}

void TestParadoxReader::missingBlobFile()
{
    const QString db = writeParadoxTable(m_dir.path(), QStringLiteral("NoMemoFile"),
                                         {paradoxField(QStringLiteral("NOTE"), QStringLiteral("M"), 10)},
                                         paradoxRows({QJsonArray{memoOf(5)}, QJsonArray{memoOf(400)}}));
    QVERIFY(QFile::remove(QFileInfo(db).path() + QStringLiteral("/NoMemoFile.MB")));
    const ReadBack r = readAll(db);
    QCOMPARE(r.rows.size(), 2);
    QCOMPARE(r.rows[0][0].toString(), memoOf(5));
    QVERIFY(r.rows[1][0].isNull());
    QCOMPARE(r.faults.size(), 1);
    QCOMPARE(r.faults[0].record, 2);
    QVERIFY2(r.faults[0].why.contains(QStringLiteral("NoMemoFile.MB")), qPrintable(r.faults[0].why));
}

// A data block whose record count is garbage: its records are a fault, not guessed.
void TestParadoxReader::damagedDataBlock()
{
    QJsonArray rows;
    for (int i = 0; i < 10; ++i)
        rows.append(QJsonArray{i});
    const QString db = writeParadoxTable(m_dir.path(), QStringLiteral("BadBlock"),
                                         {paradoxField(QStringLiteral("N"), QStringLiteral("I"))}, rows);
    patchFile(db, 0x800 + 4, QByteArray("\x03\x00", 2));
    const ReadBack r = readAll(db);
    QVERIFY(r.rows.isEmpty());
    QCOMPARE(r.faults.size(), 2);
    QVERIFY2(r.faults[0].why.contains(QStringLiteral("block 1")), qPrintable(r.faults[0].why));
    QVERIFY2(r.faults[1].why.contains(QStringLiteral("10 records")), qPrintable(r.faults[1].why));
}

void TestParadoxReader::notATable()
{
    const QString path = m_dir.filePath(QStringLiteral("Junk.DB"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(300, 'x'));
    f.close();
    try {
        ParadoxTable table(path);
        QFAIL("a file of junk was read as a table");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("Junk.DB")), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestParadoxReader)
#include "tst_paradoxreader.moc"
