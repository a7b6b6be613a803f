// pevo-cli migrate-paradox over old folders pxlib wrote: every table of the registry round trip,
// damaged records and memo files, unknown tables, the office's reference rows, a kill.
#include "CliRun.h"
#include "ParadoxFixture.h"
#include "TestHome.h"
#include "paths/DataFolder.h"
#include "schema/SchemaRegistry.h"
#include "tables/ShippedTable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

using namespace pevo;
using namespace pevo::test;

namespace {

// The old type letter of a registry kind; whole numbers of 64 bits were Number fields. (BCD is
// tested in the reader's tests: pxlib garbles BCD values after the first records of a table.)
QString oldType(FieldType kind)
{
    switch (kind) {
    case FieldType::Text:
        return QStringLiteral("A");
    case FieldType::Int16:
        return QStringLiteral("S");
    case FieldType::Int32:
        return QStringLiteral("I");
    case FieldType::Int64:
        return QStringLiteral("N");
    case FieldType::Float:
        return QStringLiteral("N");
    case FieldType::Money:
        return QStringLiteral("$");
    case FieldType::Date:
        return QStringLiteral("D");
    case FieldType::Time:
        return QStringLiteral("T");
    case FieldType::Logical:
        return QStringLiteral("L");
    case FieldType::Memo:
        return QStringLiteral("M");
    case FieldType::AutoInc:
        return QStringLiteral("+");
    }
    return {};
}

QString memoOf(int length)
{
    QString s;
    for (int i = 0; i < length; ++i)
        s += QChar(u"Vérifié: çà et là, 0123456789\r\n"[i % 31]);
    return s;
}

const QList<int> kMemoLengths{0, 1, 240, 3000, 100000};

// A value for field `f` of row `row`: what the fixture writer puts in the old table, and the text
// the migrated table must then hold.
std::pair<QJsonValue, QString> sample(const FieldDef& f, int row, int column)
{
    if (row == 0 && !f.required && f.type != FieldType::AutoInc)
        return {QJsonValue(), QString()};
    const int n = row * 31 + column;
    switch (f.type) {
    case FieldType::Text: {
        const QString s =
            f.size < 4 ? QString(QChar(u'A' + n % 26)).left(f.size) : QStringLiteral("é%1ü").arg(n).left(f.size);
        return {s, s};
    }
    case FieldType::Int16:
        return {n - 40, QString::number(n - 40)};
    case FieldType::Int32: {
        // Distinct for every row and within the field's range, however many rows are made.
        const int v = int(qint64(n) * 100003 % 2147483647) - 7;
        return {v, QString::number(v)};
    }
    case FieldType::Int64:
        return {double(2092280751LL + n), QString::number(2092280751LL + n)};
    case FieldType::Float:
        return {n + 0.25, QString::number(n + 0.25, 'g', 15)};
    case FieldType::Money:
        return {n * 1000.5 + 0.75, QString::number(n * 1000.5 + 0.75, 'g', 15)};
    case FieldType::Date: {
        const QString d = QDate(1999, 12, 30).addDays(n).toString(Qt::ISODate);
        return {d, d};
    }
    case FieldType::Time:
        return {QStringLiteral("10:11:12.000"), QStringLiteral("10:11:12")};
    case FieldType::Logical:
        return {n % 2 == 1, QString::number(n % 2)};
    case FieldType::Memo: {
        // Every length of kMemoLengths twice, then short ones, so that large tables stay small.
        const qsizetype lengths = kMemoLengths.size();
        const QString m = memoOf(row < 2 * lengths ? kMemoLengths[row % lengths] + int(row / lengths) : row % 300);
        return {m, m};
    }
    case FieldType::AutoInc:
        return {10 + row * 3, QString::number(10 + row * 3)};
    }
    return {};
}

QJsonArray oldFields(const TableDef& def)
{
    QJsonArray fields;
    for (const FieldDef& f : def.fields)
        fields.append(paradoxField(f.name, oldType(f.type), f.type == FieldType::Memo ? 60 : f.size));
    return fields;
}

// Writes an old table of `rows` rows; returns what each row must read as.
QList<QStringList> writeSampleTable(const QString& folder, const TableDef& def, int rows)
{
    QJsonArray written;
    QList<QStringList> expected;
    for (int r = 0; r < rows; ++r) {
        QJsonArray values;
        QStringList texts;
        for (int c = 0; c < def.fields.size(); ++c) {
            const auto [value, text] = sample(def.fields[c], r, c);
            values.append(value);
            texts << text;
        }
        written.append(values);
        expected << texts;
    }
    writeParadoxTable(folder, def.tableName(), oldFields(def), written, 850);
    return expected;
}

QList<QStringList> rowsOnFile(const QString& file, const TableDef& def)
{
    QList<QStringList> rows;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(def.tableName()));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < def.fields.size(); ++i)
                row << q.value(i).toString();
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QString readReport(const QString& newFolder)
{
    QFile f(newFolder + QStringLiteral("-migration.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const TableDef& table(const char* name) { return *schema::findTable(QString::fromLatin1(name)); }

} // namespace

class TstMigrateParadox : public QObject {
    Q_OBJECT
private slots:
    void everyTableRoundTrip();
    void shippedRowsAreNotTheOfficesOwn();
    void damaged_data();
    void damaged();
    void refusals_data();
    void refusals();
    void killedThenRunAgain();
};

void TstMigrateParadox::everyTableRoundTrip()
{
    TestHome home(false);
    const QString old = home.path(QStringLiteral("old"));
    QVERIFY(QDir().mkpath(old));
    QHash<QString, QList<QStringList>> expected;
    const QList<TableDef> tables = schema::tablesOf(TableFolder::Data);
    for (const TableDef& def : tables)
        expected.insert(def.fileName,
                        writeSampleTable(old, def, def.fileName == QLatin1String("PevoViol.DB") ? 12 : 4));
    writeParadoxTable(old, QStringLiteral("Notes"), {paradoxField(QStringLiteral("X"), QStringLiteral("A"), 4)},
                      paradoxRows({QJsonArray{"x"}}));
    QFile(QDir(old).filePath(QStringLiteral("Pevo.PX"))).open(QIODevice::WriteOnly);

    const QString target = home.path(QStringLiteral("new/Data"));
    const CliResult r = runCli({QStringLiteral("migrate-paradox"), old, target}, home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err + QString::fromUtf8(r.out) + readReport(target)));
    QVERIFY(isValidDataFolder(target));
    for (const TableDef& def : tables) {
        const QList<QStringList> rows = rowsOnFile(QDir(target).filePath(def.fileName), def);
        const QList<QStringList>& want = expected[def.fileName];
        QCOMPARE(rows.size(), want.size());
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < def.fields.size(); ++c)
                if (rows[r][c] != want[r][c])
                    QFAIL(qPrintable(QStringLiteral("%1 row %2 field %3: %4 instead of %5")
                                         .arg(def.fileName)
                                         .arg(r + 1)
                                         .arg(def.fields[c].name, rows[r][c].left(60), want[r][c].left(60))));
    }
    // The counter continues above the highest old value.
    const QString viol = QDir(target).filePath(QStringLiteral("PevoViol.DB"));
    execOnFile(viol, QStringLiteral("INSERT INTO PevoViol (REVKEY) VALUES ('NEW')"));
    QCOMPARE(scalarOnFile(viol, QStringLiteral("SELECT Record FROM PevoViol WHERE REVKEY = 'NEW'")).toInt(),
             10 + 11 * 3 + 1);

    const QString report = readReport(target);
    QVERIFY2(report.contains(QLatin1String("Every row of every table came over")), qPrintable(report));
    QVERIFY2(report.contains(QLatin1String("Notes.DB")), qPrintable(report));
    QVERIFY2(report.contains(QLatin1String("GravityLU.DB")), qPrintable(report)); // rows that are not the shipped ones
    QVERIFY2(QString::fromUtf8(r.out).contains(QLatin1String("Copied PevoViol.DB: 12 rows")), r.out.constData());
}

// A reference table that holds exactly the shipped rows is not reported as the office's own.
void TstMigrateParadox::shippedRowsAreNotTheOfficesOwn()
{
    TestHome home(false);
    const QString old = home.path(QStringLiteral("old"));
    QVERIFY(QDir().mkpath(old));
    writeSampleTable(old, table("Pevo"), 2);
    const TableDef& gravity = table("GravityLU");
    const ShippedTable shipped = shippedRows(gravity);
    QVERIFY(!shipped.rows.isEmpty());
    QJsonArray rows;
    for (const QStringList& s : shipped.rows) {
        QJsonArray row;
        for (const FieldDef& f : gravity.fields) {
            const QString text = s.value(shipped.fields.indexOf(f.name));
            if (text.isEmpty())
                row.append(QJsonValue());
            else if (f.type == FieldType::Text || f.type == FieldType::Memo)
                row.append(text);
            else
                row.append(text.toDouble());
        }
        rows.append(row);
    }
    writeParadoxTable(old, gravity.tableName(), oldFields(gravity), rows);
    const QString target = home.path(QStringLiteral("Data"));
    const CliResult r = runCli({QStringLiteral("migrate-paradox"), old, target}, home.configDir());
    QCOMPARE(r.exitCode, 0);
    const QString report = readReport(target);
    QVERIFY2(!report.contains(QLatin1String("GravityLU.DB")), qPrintable(report));
    QVERIFY2(report.contains(QLatin1String("HistoryLU.DB")), qPrintable(report)); // absent: shipped rows
}

void TstMigrateParadox::damaged_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reported");
    QTest::newRow("a damaged record") << "record"
                                      << "PevoViol.DB, record 2, field";
    // The first block of the memo file is the sub-allocated one of record 3's memos.
    QTest::newRow("a damaged memo block") << "block"
                                          << "PevoViol.DB, record 3, field DESCRIPTN";
    QTest::newRow("a missing memo file") << "missing"
                                         << "PevoViol.DB, record 4, field DESCRIPTN";
    QTest::newRow("a table that is no table") << "junk"
                                              << "OverFlows.DB";
}

void TstMigrateParadox::damaged()
{
    QFETCH(QString, damage);
    QFETCH(QString, reported);
    TestHome home(false);
    const QString old = home.path(QStringLiteral("old"));
    QVERIFY(QDir().mkpath(old));
    writeSampleTable(old, table("Pevo"), 3);
    writeSampleTable(old, table("PevoViol"), 6);
    const QString viol = QDir(old).filePath(QStringLiteral("PevoViol.DB"));
    writeSampleTable(old, table("OverFlows"), 2);
    const QString mb = QDir(old).filePath(QStringLiteral("PevoViol.MB"));
    if (damage == QLatin1String("record")) {
        // The first logical field of the second record gets a byte that is neither true nor false.
        int offset = 0;
        int recordSize = 0;
        const TableDef& def = table("PevoViol");
        bool found = false;
        for (const FieldDef& f : def.fields) {
            const int size = f.type == FieldType::Text                                                   ? f.size
                : f.type == FieldType::Memo                                                              ? 70
                : f.type == FieldType::Int16                                                             ? 2
                : f.type == FieldType::Int64 || f.type == FieldType::Float || f.type == FieldType::Money ? 8
                : f.type == FieldType::Logical                                                           ? 1
                                                                                                         : 4;
            if (f.type == FieldType::Logical && !found) {
                found = true;
                offset = recordSize;
            }
            recordSize += size;
        }
        QVERIFY(found);
        patchFile(viol, 0x800 + 6 + recordSize + offset, QByteArray("\x33", 1));
    } else if (damage == QLatin1String("block")) {
        patchFile(mb, 0x1000, QByteArray("\x09", 1));
    } else if (damage == QLatin1String("missing")) {
        QVERIFY(QFile::remove(mb));
    } else {
        QFile f(QDir(old).filePath(QStringLiteral("OverFlows.DB")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'z'));
    }
    const QString target = home.path(QStringLiteral("Data"));
    const CliResult r = runCli({QStringLiteral("migrate-paradox"), old, target}, home.configDir());
    QCOMPARE(r.exitCode, 1);
    QVERIFY(isValidDataFolder(target));
    const QString report = readReport(target);
    QVERIFY2(report.contains(QLatin1String("NOT everything came over")), qPrintable(report));
    QVERIFY2(report.contains(reported), qPrintable(report));
    QVERIFY2(r.err.contains(QLatin1String("-migration.txt")), qPrintable(r.err));
    // What could be read came over.
    QCOMPARE(scalarOnFile(QDir(target).filePath(QStringLiteral("Pevo.DB")), QStringLiteral("SELECT count(*) FROM Pevo"))
                 .toInt(),
             3);
}

void TstMigrateParadox::refusals_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<bool>("targetFull");
    QTest::addColumn<QString>("message");
    QTest::newRow("old folder missing") << "nowhere" << false << "does not exist";
    QTest::newRow("old folder without Pevo.DB") << "empty" << false << "holds no Pevo.DB";
    QTest::newRow("target not empty") << "old" << true << "not an empty folder";
}

void TstMigrateParadox::refusals()
{
    QFETCH(QString, oldName);
    QFETCH(bool, targetFull);
    QFETCH(QString, message);
    TestHome home(false);
    QVERIFY(QDir().mkpath(home.path(QStringLiteral("empty"))));
    QVERIFY(QDir().mkpath(home.path(QStringLiteral("old"))));
    writeSampleTable(home.path(QStringLiteral("old")), table("Pevo"), 1);
    const QString target = home.path(QStringLiteral("Data"));
    if (targetFull) {
        QVERIFY(QDir().mkpath(target));
        QFile(QDir(target).filePath(QStringLiteral("keep.txt"))).open(QIODevice::WriteOnly);
    }
    const CliResult r = runCli({QStringLiteral("migrate-paradox"), home.path(oldName), target}, home.configDir());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!isValidDataFolder(target));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("-migration.txt")));
}

// Killed while it copies: the target is whole or absent, and a run again completes it.
void TstMigrateParadox::killedThenRunAgain()
{
    TestHome home(false);
    const QString old = home.path(QStringLiteral("old"));
    QVERIFY(QDir().mkpath(old));
    writeSampleTable(old, table("Pevo"), 3);
    const int rows = 6000;
    writeSampleTable(old, table("PevoViol"), rows);
    const QString target = home.path(QStringLiteral("place/Data"));
    QVERIFY(killAfterLines({QStringLiteral("migrate-paradox"), old, target}, "Copied PevoViol.DB", 2));
    QVERIFY(!QFileInfo::exists(target));
    const CliResult r = runCli({QStringLiteral("migrate-paradox"), old, target}, home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(scalarOnFile(QDir(target).filePath(QStringLiteral("PevoViol.DB")),
                          QStringLiteral("SELECT count(*) FROM PevoViol"))
                 .toInt(),
             rows);
    QCOMPARE(QDir(home.path(QStringLiteral("place"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{QStringLiteral("Data"), QStringLiteral("Data-migration.txt")}));
}

QTEST_GUILESS_MAIN(TstMigrateParadox)
#include "tst_migrateparadox.moc"
