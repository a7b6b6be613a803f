/*
 * Tests the table declarations and the conversion of data folders written by the previous version.
 * Text, memo and time columns must keep text affinity, memo text must come back byte for byte, and
 * criterion tables must accept levels that share a score. Opening a TableStore on an old folder
 * rewrites each table's statement and adds its indexes while keeping rows and numbering. It does
 * nothing more the second time. makePrevious and previousCreateSql rebuild table files into the
 * previous form, and results are read straight from the files with the sqlite3 program or the
 * test::scalarOnFile and test::execOnFile helpers. Failure cases check that a file which cannot be
 * converted keeps its bytes and that a leftover .pevo-upgrade folder is removed.
 */
#include "TestHome.h"
#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/Dataset.h"
#include "tables/FolderUpgrade.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace pevo;

namespace {

// What the sqlite3 program prints for one query on a table file.
QString sqlite3Output(const QString& file, const QString& sql)
{
    // The sqlite3 program is looked up on PATH. A timeout of 60 seconds or a nonzero exit stops
    // the whole test run with qFatal, and trimming drops the trailing newline of the output.
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("sqlite3")), {file, sql});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("sqlite3 failed: %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QByteArray fileBytes(const QString& file)
{
    // The whole file is read so that a failed conversion can be compared byte for byte.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    return f.readAll();
}

// A text of 100,000 characters that starts like a number and ends in spaces.
QString longText()
{
    // The leading "007" looks like a number, and the repeated piece adds number-like words,
    // non-ASCII letters and control whitespace. Truncating to 99998 and adding two spaces gives
    // exactly 100000 characters ending in spaces.
    QString s = QStringLiteral("007");
    const QString piece = QStringLiteral(" 1.50 12e2 \u00e9\u4e2d\r\n\t");
    while (s.size() < 100000)
        s += piece;
    s.truncate(99998);
    return s + QStringLiteral("  ");
}

// A row with every required field filled with a value no other row has.
void appendRow(Dataset& ds, const TableDef& def)
{
    // The counter is static, so every row made in the process gets a new value, written in base 36
    // after "Z": the 1st is "Z1" and the 36th is "Z10".
    static int made = 0;
    const QString unique = QStringLiteral("Z%1").arg(++made, 0, 36);
    ds.append();
    for (const FieldDef& f : def.fields)
        if (f.required && f.type == FieldType::Text)
            ds.setValue(f.name, f.size == 1 ? QStringLiteral("Z") : unique);
}

// The statement the previous version made the table with: memo and time without text affinity,
// narrow whole numbers, and a unique score in every criterion table.
QString previousCreateSql(const TableDef& def)
{
    // The statement starts as the current one, and the changes of the new version are undone on
    // it: memo and time lose TEXT, and BIGINT goes back to INTEGER.
    QString sql = createTableSql(def);
    sql.replace(QLatin1String("MEMO TEXT"), QLatin1String("MEMO"))
        .replace(QLatin1String("TIME TEXT"), QLatin1String("TIME"))
        .replace(QLatin1String("BIGINT"), QLatin1String("INTEGER"));
    // chop(1) removes the closing parenthesis so the UNIQUE clause goes inside the column list.
    // HHGCrit is unique on criterion and score, and any other table whose first field is Score is
    // unique on Score alone.
    if (def.tableName() == QLatin1String("HHGCrit"))
        sql.chop(1), sql += QLatin1String(", UNIQUE (\"Criterion\", \"Score\"))");
    else if (def.fields.value(0).name == QLatin1String("Score"))
        sql.chop(1), sql += QLatin1String(", UNIQUE (\"Score\"))");
    return sql;
}

// Turns one table file of the folder back into the previous version's form, rows kept.
void makePrevious(const QString& folder, const QString& table)
{
    // The table is renamed, made again with the previous statement, and filled from the renamed
    // copy. SELECT * only works because both statements list the columns in the same order, and
    // the file ends with no indexes of its own.
    const TableDef* def = schema::findTable(table);
    const QString file = QDir(folder).filePath(def->fileName);
    const QString t = def->tableName();
    test::execOnFile(file, QStringLiteral("ALTER TABLE \"%1\" RENAME TO old").arg(t));
    test::execOnFile(file, previousCreateSql(*def));
    test::execOnFile(file, QStringLiteral("INSERT INTO \"%1\" SELECT * FROM old").arg(t));
    test::execOnFile(file, QStringLiteral("DROP TABLE old"));
}

} // namespace

class TstSchemaUpgrade : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestHome> m_shared; // one folder for the many round trips
private slots:
    // One folder for the whole class, so the many memo rows all go into the same files.
    void initTestCase() { m_shared = std::make_unique<test::TestHome>(); }
    void textKindsKeepTheirAffinity();
    void memoTextRoundTrips_data();
    void memoTextRoundTrips();
    void criterionLevelsMayShareAScore_data();
    void criterionLevelsMayShareAScore();
    void previousFolderIsConvertedOnce();
    void failedConversionLeavesTheFileAsItWas();
    void copyLeftByAnInterruptedRunIsRemoved();
    void orderIndexAddedWhenOpened();
    void fieldsInAnotherOrderUpgraded();
};

void TstSchemaUpgrade::textKindsKeepTheirAffinity()
{
    // SQLite keeps text exactly only in a column whose declared type names CHAR, CLOB or TEXT.
    for (const TableDef& def : schema::allTables())
        for (const FieldDef& f : def.fields)
            if (f.type == FieldType::Text || f.type == FieldType::Memo || f.type == FieldType::Time) {
                // The failure message names the file, the field and its declared type.
                const QString declared = sqlType(f);
                QVERIFY2(declared.contains(QLatin1String("CHAR")) || declared.contains(QLatin1String("TEXT")),
                         qPrintable(def.fileName + QLatin1Char('.') + f.name + QLatin1Char(' ') + declared));
            }
}

void TstSchemaUpgrade::memoTextRoundTrips_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // Each memo field of the data tables gets four rows, one per text. The long text is named
    // "100000 characters" to keep row names short.
    for (const TableDef& def : schema::tablesOf(TableFolder::Data))
        for (const FieldDef& f : def.fields)
            if (f.type == FieldType::Memo)
                for (const QString& text :
                     {QStringLiteral("007"), QStringLiteral("1.50"), QStringLiteral("12e2"), longText()})
                    QTest::addRow("%s.%s %s", qPrintable(def.tableName()), qPrintable(f.name),
                                  qPrintable(text.size() > 10 ? QStringLiteral("100000 characters") : text))
                        << def.tableName() << f.name << text;
}

void TstSchemaUpgrade::memoTextRoundTrips()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, text);
    const test::TestHome& home = *m_shared;
    const TableDef* def = schema::findTable(table);
    // The block destroys the first store and dataset before the second opening, so the value read
    // back comes from the file and not from memory.
    qint64 row = -1;
    {
        TableStore store(home.dataFolder());
        Dataset ds(store, QStringLiteral("ds"));
        ds.setTableName(table);
        ds.open();
        appendRow(ds, *def);
        ds.setValue(field, text);
        ds.post();
        // The bookmark is used below as the SQLite rowid of the new row.
        row = ds.bookmark();
    }
    TableStore store(home.dataFolder());
    Dataset ds(store, QStringLiteral("ds"));
    ds.setTableName(table);
    ds.open();
    QVERIFY(ds.gotoBookmark(row));
    QCOMPARE(ds.str(field), text);

    const QString file = QDir(home.dataFolder()).filePath(def->fileName);
    const QString where = QStringLiteral(" FROM \"%1\" WHERE rowid = %2").arg(def->tableName()).arg(row);
    // "text" shows no numeric conversion happened: under numeric affinity, "007" would be kept as
    // the integer 7.
    QCOMPARE(sqlite3Output(file, QStringLiteral("SELECT typeof(\"%1\")").arg(field) + where), QStringLiteral("text"));
    // The hex of the stored value must match the UTF-8 bytes of the text, so trailing spaces, line
    // breaks and non-ASCII letters are all kept.
    QCOMPARE(sqlite3Output(file, QStringLiteral("SELECT hex(\"%1\")").arg(field) + where),
             QString::fromLatin1(text.toUtf8().toHex().toUpper()));
}

void TstSchemaUpgrade::criterionLevelsMayShareAScore_data()
{
    QTest::addColumn<bool>("previousFolder");
    QTest::newRow("new folder") << false;
    QTest::newRow("converted folder") << true;
}

void TstSchemaUpgrade::criterionLevelsMayShareAScore()
{
    QFETCH(bool, previousFolder);
    test::TestHome home;
    // In the converted case each reference table first gets the previous statement with its UNIQUE
    // score, and opening the store must convert it.
    if (previousFolder)
        for (const TableDef& def : schema::referenceTables())
            makePrevious(home.dataFolder(), def.tableName());
    TableStore store(home.dataFolder());
    Dataset gravity(store, QStringLiteral("gravity"));
    gravity.setTableName(QStringLiteral("GravityLU"));
    gravity.open();
    // Two gravity levels with the same score 77 differ only by their critical mark.
    for (const QVariant& mark : {QVariant(QStringLiteral("Y")), QVariant(QStringLiteral("N"))}) {
        gravity.append();
        gravity.setValue(QStringLiteral("Score"), 77);
        gravity.setValue(QStringLiteral("Text"), QStringLiteral("Level ") + mark.toString());
        gravity.setValue(QStringLiteral("critical"), mark);
        gravity.post();
    }
    Dataset harm(store, QStringLiteral("harm"));
    harm.setTableName(QStringLiteral("HHGCrit"));
    harm.open();
    // Both rows share criterion "M" and score 77, which the previous UNIQUE (Criterion, Score)
    // would refuse.
    for (int i = 0; i < 2; ++i) {
        harm.append();
        harm.setValue(QStringLiteral("Criterion"), QStringLiteral("M"));
        harm.setValue(QStringLiteral("Score"), 77);
        harm.setValue(QStringLiteral("Text"), QStringLiteral("Harm %1").arg(i));
        harm.post();
    }
    const QString file = store.filePath(QStringLiteral("GravityLU"));
    // A count of 2 in each table shows that both duplicates were stored.
    QCOMPARE(test::scalarOnFile(file, QStringLiteral("SELECT count(*) FROM GravityLU WHERE Score = 77")).toInt(), 2);
    QCOMPARE(test::scalarOnFile(store.filePath(QStringLiteral("HHGCrit")),
                                QStringLiteral("SELECT count(*) FROM HHGCrit WHERE Score = 77"))
                 .toInt(),
             2);
}

void TstSchemaUpgrade::previousFolderIsConvertedOnce()
{
    test::TestHome home;
    const QString folder = home.dataFolder();
    // Every data table is put back into the previous form before any rows are added.
    for (const TableDef& def : schema::tablesOf(TableFolder::Data))
        makePrevious(folder, def.tableName());
    const QString viol = QDir(folder).filePath(QStringLiteral("PevoViol.DB"));
    // Rows as the previous version kept them; record 3 was deleted, so the counter stands at 3.
    for (const char* sql :
         {"INSERT INTO PevoViol (REVKEY, VKEY, ViolNotes, DESCRIPTN) VALUES ('K1', 'A', 'keep me', '007')",
          "INSERT INTO PevoViol (REVKEY, VKEY, ViolNotes) VALUES ('K1', 'B', 'second')",
          "INSERT INTO PevoViol (REVKEY, VKEY, ViolNotes) VALUES ('K1', 'C', 'gone')",
          "DELETE FROM PevoViol WHERE VKEY = 'C'"})
        test::execOnFile(viol, QString::fromLatin1(sql));
    // Under the previous declaration the text "007" in DESCRIPTN is stored as an integer.
    QCOMPARE(
        test::scalarOnFile(viol, QStringLiteral("SELECT typeof(DESCRIPTN) FROM PevoViol WHERE VKEY = 'A'")).toString(),
        QStringLiteral("integer")); // the trap being mended
    // Counted before conversion so it can be compared afterwards.
    const qint64 gravityRows = test::scalarOnFile(QDir(folder).filePath(QStringLiteral("GravityLU.DB")),
                                                  QStringLiteral("SELECT count(*) FROM GravityLU"))
                                   .toLongLong();

    {
        // Constructing the store converts the folder, and the block closes it before the files are
        // read.
        TableStore store(folder); // opening converts
    }
    // Each table's stored statement must equal the current one exactly. Each index must exist with
    // the current statement, less " IF NOT EXISTS", which the stored text lacks.
    for (const TableDef& def : schema::tablesOf(TableFolder::Data)) {
        const QString file = QDir(folder).filePath(def.fileName);
        QCOMPARE(test::scalarOnFile(
                     file, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(def.tableName()))
                     .toString(),
                 createTableSql(def));
        // The previous version had no indexes of its own (and the rename above dropped them too).
        for (const auto& [index, statement] : indexStatements(def))
            QCOMPARE(
                test::scalarOnFile(
                    file,
                    QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '%1'").arg(index))
                    .toString(),
                QString(statement).remove(QStringLiteral(" IF NOT EXISTS")));
    }
    // The working folder of the conversion is gone once it succeeds.
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".pevo-upgrade"))));
    QCOMPARE(test::scalarOnFile(QDir(folder).filePath(QStringLiteral("GravityLU.DB")),
                                QStringLiteral("SELECT count(*) FROM GravityLU"))
                 .toLongLong(),
             gravityRows);
    // Records 1 and 2 keep their numbers and notes, and the deleted record 3 stays gone.
    QCOMPARE(
        test::scalarOnFile(viol, QStringLiteral("SELECT group_concat(Record || ':' || ViolNotes, ',') FROM PevoViol"))
            .toString(),
        QStringLiteral("1:keep me,2:second"));

    // Converted once: a second opening changes nothing, and new rows keep text and numbering.
    TableStore store(folder);
    // An empty result means nothing was left to convert.
    QVERIFY(schema::upgradeDataFolder(store).isEmpty());
    Dataset ds(store, QStringLiteral("viol"));
    ds.setTableName(QStringLiteral("PevoViol"));
    ds.open();
    ds.append();
    ds.setValue(QStringLiteral("REVKEY"), QStringLiteral("K1"));
    ds.setValue(QStringLiteral("ViolNotes"), QStringLiteral("1.50"));
    ds.post();
    // The new record gets 4, not 3, so numbering goes on past the deleted record.
    QCOMPARE(ds.integer(QStringLiteral("Record")), 4);
    // Read back as "1.50" and not 1.5, so the converted column keeps text.
    QCOMPARE(sqlite3Output(viol, QStringLiteral("SELECT ViolNotes FROM PevoViol WHERE Record = 4")),
             QStringLiteral("1.50"));
}

void TstSchemaUpgrade::failedConversionLeavesTheFileAsItWas()
{
    test::TestHome home;
    const QString folder = home.dataFolder();
    // The table is then rebuilt once more without NOT NULL, so that a row lacking the required key
    // can be stored.
    makePrevious(folder, QStringLiteral("Pevo"));
    const QString pevo = QDir(folder).filePath(QStringLiteral("Pevo.DB"));
    // A row the current definition refuses (the key is required), so the conversion must fail.
    test::execOnFile(pevo, QStringLiteral("ALTER TABLE Pevo RENAME TO old"));
    test::execOnFile(
        pevo,
        previousCreateSql(*schema::findTable(QStringLiteral("Pevo"))).replace(QLatin1String(" NOT NULL"), QString()));
    test::execOnFile(pevo, QStringLiteral("DROP TABLE old"));
    test::execOnFile(pevo, QStringLiteral("INSERT INTO Pevo (NAME, NOTE) VALUES ('NO KEY', 'note')"));
    // The bytes before the attempt, for comparing after the failure.
    const QByteArray before = fileBytes(pevo);

    // Opening must throw PevoError. The message must name the file with native separators and say
    // it is unchanged.
    try {
        TableStore store(folder);
        QFAIL("the folder opened although a table could not be converted");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(pevo)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1String("unchanged")), qPrintable(e.message()));
    }
    QCOMPARE(fileBytes(pevo), before);
}

void TstSchemaUpgrade::copyLeftByAnInterruptedRunIsRemoved()
{
    test::TestHome home;
    // This sets up the copy an interrupted conversion would leave in .pevo-upgrade.
    const QDir copies(QDir(home.dataFolder()).filePath(QStringLiteral(".pevo-upgrade")));
    QVERIFY(QDir().mkpath(copies.path()));
    QVERIFY(QFile::copy(QDir(home.dataFolder()).filePath(QStringLiteral("Pevo.DB")),
                        copies.filePath(QStringLiteral("Pevo.DB"))));
    TableStore store(home.dataFolder());
    // Opening the store removes the whole leftover folder, not just the copy.
    QVERIFY(!copies.exists());
}

// A folder of the version before the indexes: current declarations, no index of its own.
void TstSchemaUpgrade::orderIndexAddedWhenOpened()
{
    test::TestHome home;
    const QString viol = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
    test::execOnFile(viol, QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY) VALUES ('K1', 'A'), ('K2', 'B')"));
    // Dropping both indexes gives a file with current declarations and no index.
    test::execOnFile(viol, QStringLiteral("DROP INDEX PevoViol_order"));
    test::execOnFile(viol, QStringLiteral("DROP INDEX PevoViol_blank_key"));
    // The index names are sorted so the comparison does not depend on their order. A file with no
    // index gives an empty result.
    const auto indexes = [&] {
        return test::scalarOnFile(viol,
                                  QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                                 "WHERE type = 'index' ORDER BY name)"))
            .toString();
    };
    QCOMPARE(indexes(), QString());
    TableStore store(home.dataFolder());
    // Opening recreates both indexes, and the two rows stay as they were.
    QCOMPARE(indexes(), QStringLiteral("PevoViol_blank_key,PevoViol_order"));
    QCOMPARE(test::scalarOnFile(viol, QStringLiteral("SELECT group_concat(REVKEY || VKEY) FROM PevoViol")).toString(),
             QStringLiteral("K1A,K2B"));
    QVERIFY(schema::upgradeDataFolder(store).isEmpty());
}

// A table whose later fields were appended one by one in another order than the registry's, with
// narrow declarations and no indexes: it gets the current declarations and indexes, rows kept.
void TstSchemaUpgrade::fieldsInAnotherOrderUpgraded()
{
    test::TestHome home;
    const QString viol = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
    const TableDef* def = schema::findTable(QStringLiteral("PevoViol"));
    QStringList columns;
    // Each column uses its current declaration, except that BIGINT is narrowed to INTEGER.
    for (const FieldDef& f : def->fields)
        columns << QStringLiteral("%1 %2").arg(quoted(f.name),
                                               sqlType(f).replace(QLatin1String("BIGINT"), QLatin1String("INTEGER")));
    // After the swap and the move, the fields run f0, f1, f2, f4, f3, then the last field, then f5
    // onward.
    std::swap(columns[3], columns[4]);
    columns.move(columns.size() - 1, 5);
    test::execOnFile(viol, QStringLiteral("DROP TABLE PevoViol"));
    test::execOnFile(viol, QStringLiteral("CREATE TABLE PevoViol (%1)").arg(columns.join(QLatin1String(", "))));
    // Record numbers 1 and 5 are not consecutive, so the check below shows the numbers themselves
    // are kept. Naming the columns makes the insert independent of their order.
    test::execOnFile(viol,
                     QStringLiteral("INSERT INTO PevoViol (Record, REVKEY, VKEY, DESCRIPTN) VALUES "
                                    "(1, 'K1', 'A', 'first'), (5, 'K2', 'B', 'second')"));
    TableStore store(home.dataFolder());
    QCOMPARE(
        test::scalarOnFile(viol, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'PevoViol'")).toString(),
        createTableSql(*def));
    // Every index of the table must exist exactly once after the upgrade.
    for (const auto& [index, statement] : indexStatements(*def))
        QCOMPARE(
            test::scalarOnFile(
                viol,
                QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'").arg(index))
                .toInt(),
            1);
    QCOMPARE(test::scalarOnFile(viol,
                                QStringLiteral("SELECT group_concat(Record || REVKEY || VKEY || DESCRIPTN) FROM "
                                               "PevoViol"))
                 .toString(),
             QStringLiteral("1K1Afirst,5K2Bsecond"));
    // A second pass finds nothing left to convert.
    QVERIFY(schema::upgradeDataFolder(store).isEmpty());
}

QTEST_GUILESS_MAIN(TstSchemaUpgrade)
#include "tst_schemaupgrade.moc"
