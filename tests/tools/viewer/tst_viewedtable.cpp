/*
 * Tests ViewedTable, which opens one table file for viewing, together with kindText, the function
 * that names a declared column type. kindText maps SQLite's declared column types to the kind
 * texts of the structure list, and structure() must list a table with every field kind as name,
 * kind and size rows. Other tests cover the table name taken from a file name with a second dot, a
 * connection that refuses writes, and refused files: not SQLite, empty, missing, or holding two
 * tables. A file under an exclusive TableFileLock is also refused. Files go in the object's
 * temporary directory or a TestHome data folder.
 */
#include "ViewedTable.h"

#include "TestHome.h"

#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "schema/TableDef.h"
#include "tables/TableFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace pevo;
using pevo::test::execOnFile;

namespace {
// A table file with one field of every kind the system declares.
TableDef everyKind()
{
    // Name is declared 33 long, the size that reappears in its structure row below; every other
    // field is expected to show size 0.
    return {QStringLiteral("Kinds.DB"),
            {autoinc(QStringLiteral("Record")), text(QStringLiteral("Name"), 33), int16(QStringLiteral("Small")),
             int32(QStringLiteral("Whole")), int64(QStringLiteral("Wide")), flt(QStringLiteral("Rate")),
             money(QStringLiteral("Fine")), date(QStringLiteral("Day")), time(QStringLiteral("At")),
             logical(QStringLiteral("Done")), memo(QStringLiteral("Notes"))},
            {},
            {}};
}
} // namespace

class TstViewedTable : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // All tests of this object share this one temporary directory, which lives as long as the
    // object, so file names must differ between tests.
    QString file(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Each row pairs a declared type, as SQLite keeps it, with the kind text expected. 64-bit
    // integers and autoincrement keys give an empty kind, while BLOB or no declared type gives
    // Unknown. The "earlier files" rows are older spellings of time and memo that must map like
    // the newer ones.
    void kindTexts_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "VARCHAR(13)"
                              << "Character";
        QTest::newRow("16-bit") << "SMALLINT"
                                << "Smallint";
        QTest::newRow("32-bit") << "INTEGER"
                                << "Integer";
        QTest::newRow("64-bit") << "BIGINT"
                                << "";
        QTest::newRow("float") << "DOUBLE"
                               << "Numeric";
        QTest::newRow("money") << "MONEY"
                               << "Numeric";
        QTest::newRow("date") << "DATE"
                              << "Date";
        QTest::newRow("time") << "TIME TEXT"
                              << "Date";
        QTest::newRow("time of earlier files") << "TIME"
                                               << "Date";
        QTest::newRow("logical") << "BOOLEAN"
                                 << "Logical";
        QTest::newRow("memo") << "MEMO TEXT"
                              << "Memo";
        QTest::newRow("memo of earlier files") << "MEMO"
                                               << "Memo";
        QTest::newRow("autoinc") << "INTEGER PRIMARY KEY AUTOINCREMENT"
                                 << "";
        QTest::newRow("blob") << "BLOB"
                              << "Unknown";
        QTest::newRow("no declared type") << ""
                                          << "Unknown";
    }
    void kindTexts()
    {
        QFETCH(QString, declared);
        QFETCH(QString, kind);
        QCOMPARE(kindText(declared), kind);
    }

    void structureOfEveryKind()
    {
        const TableDef def = everyKind();
        const QString path = file(def.fileName);
        execOnFile(path, createTableSql(def));
        ViewedTable t(path);
        // The rows follow the field order of everyKind, as name, kind and size.
        const QList<StructureRow> expected{{"Record", "", 0},       {"Name", "Character", 33}, {"Small", "Smallint", 0},
                                           {"Whole", "Integer", 0}, {"Wide", "", 0},           {"Rate", "Numeric", 0},
                                           {"Fine", "Numeric", 0},  {"Day", "Date", 0},        {"At", "Date", 0},
                                           {"Done", "Logical", 0},  {"Notes", "Memo", 0}};
        QCOMPARE(t.structure(), expected);
        // Asked again, the same rows.
        QCOMPARE(t.structure(), expected);
    }

    // A copy whose file name holds a second "." is queried under its own table.
    void secondDotInFileName()
    {
        test::TestHome home;
        const QString copy = file(QStringLiteral("Pevoviocat.2024.DB"));
        QVERIFY(QFile::copy(findFileNoCase(home.dataFolder(), QStringLiteral("Pevoviocat.DB")), copy));
        ViewedTable t(copy);
        QCOMPARE(t.fileName(), QStringLiteral("Pevoviocat.2024.DB"));
        // The table name is the file name up to its first dot, so Pevoviocat.2024.DB is read as
        // table Pevoviocat, not Pevoviocat.2024.
        QCOMPARE(t.tableName(), QStringLiteral("Pevoviocat"));
        QCOMPARE(t.queryText(), QStringLiteral("Select * from \"Pevoviocat\""));
    }

    void readOnly()
    {
        test::TestHome home;
        ViewedTable t(QDir(home.dataFolder()).filePath(QStringLiteral("Pevo.DB")));
        QSqlQuery q(t.database());
        // The DELETE runs on the viewer's own connection and must fail with SQLite's readonly
        // error, so writing is refused there, not only avoided.
        QVERIFY(!q.exec(QStringLiteral("DELETE FROM \"Pevo\"")));
        QVERIFY2(q.lastError().text().contains(QLatin1String("readonly")), qPrintable(q.lastError().text()));
    }

    // Each row gives a file name, the bytes to write and the reason the message must contain; the
    // bytes "-" mean no file is written, giving the missing-file case. 4096 'x' bytes make a file
    // that is not SQLite, and zero bytes is a case of its own.
    void notTableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("not SQLite") << "Spoiled.DB" << QByteArray(4096, 'x') << "it is not a Pevo table file";
        // The start of a Paradox table file: a record size and header size, then the file type.
        QTest::newRow("Paradox") << "Legacy.DB" << QByteArray::fromHex("2a000008000000000002") + QByteArray(2038, '\0')
                                 << "it is not a Pevo table file";
        QTest::newRow("empty file") << "Empty.DB" << QByteArray() << "it holds no table";
        QTest::newRow("no such file") << "Missing.DB" << QByteArray("-") << "there is no such file";
    }
    void notTableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        const QString path = file(name);
        if (bytes != "-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        // Opening must throw PevoError; QFAIL is reached only if the constructor returns.
        try {
            ViewedTable t(path);
            QFAIL("opened");
        } catch (const PevoError& e) {
            // The message must name the file with native separators, give the reason, and end with
            // the hint to choose a table file.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(why), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("Choose a table file")), qPrintable(e.message()));
        }
        // A failed open must leave the file at the size it was written, so an empty file stays at
        // zero bytes.
        if (bytes != "-")
            QCOMPARE(QFileInfo(path).size(), qint64(bytes.size()));
    }

    void twoTables()
    {
        const QString path = file(QStringLiteral("Two.DB"));
        execOnFile(path, QStringLiteral("CREATE TABLE \"Two\" (A INTEGER)"));
        execOnFile(path, QStringLiteral("CREATE TABLE \"Other\" (B INTEGER)"));
        try {
            ViewedTable t(path);
            QFAIL("opened");
        } catch (const PevoError& e) {
            // A SQLite file with more than one table is refused, with the count of its tables in
            // the message.
            QVERIFY2(e.message().contains(QLatin1String("it holds 2 tables")), qPrintable(e.message()));
        }
    }

    // A file whose structure another program is changing is not opened under it.
    void fileInRestructure()
    {
        const QString path = file(QStringLiteral("Busy.DB"));
        execOnFile(path, QStringLiteral("CREATE TABLE \"Busy\" (A INTEGER)"));
        TableFileLock restructure;
        // This exclusive lock stands for another program restructuring the file while ViewedTable
        // tries to open it.
        QVERIFY(restructure.acquire(path, TableFileLock::Mode::Exclusive));
        try {
            ViewedTable t(path);
            QFAIL("opened");
        } catch (const PevoError& e) {
            QVERIFY2(e.message().contains(QLatin1String("in use by another program")), qPrintable(e.message()));
        }
        restructure.release();
        // Once the lock is released the file opens, and the open view must then keep any exclusive
        // lock from being taken.
        ViewedTable t(path);
        // While it is shown, no restructure may replace it.
        QVERIFY(!restructure.acquire(path, TableFileLock::Mode::Exclusive));
    }
};

QTEST_GUILESS_MAIN(TstViewedTable)
#include "tst_viewedtable.moc"
