#include "DamagedTable.h"

#include "schema/TableDef.h"

#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

namespace pevo::test {

namespace {

template <typename F>
void withFile(const QString& file, F f)
{
    const QString name = QStringLiteral("damaged-table-connection");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(file));
        f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlQuery run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

} // namespace

QByteArray contentOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& file, const QByteArray& content)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), content.size());
}

QMap<qint64, QString> rowsOf(const QString& file, const QString& table)
{
    QMap<qint64, QString> rows;
    withFile(file, [&](QSqlDatabase& db) {
        QStringList fields;
        QSqlQuery info = run(db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
        while (info.next())
            fields << QStringLiteral("quote(%1)").arg(quoted(info.value(0).toString()));
        QSqlQuery q = run(
            db,
            QStringLiteral("SELECT rowid, %1 FROM %2").arg(fields.join(QLatin1String(" || '|' || ")), quoted(table)));
        while (q.next())
            rows.insert(q.value(0).toLongLong(), q.value(1).toString());
        if (q.lastError().isValid())
            qFatal("%s cannot be read: %s", qPrintable(file), qPrintable(q.lastError().text()));
    });
    return rows;
}

SpoiledPage spoilMiddlePage(const QString& file, const QString& table)
{
    SpoiledPage spoiled;
    int pageSize = 0;
    withFile(file, [&](QSqlDatabase& db) {
        QSqlQuery size = run(db, QStringLiteral("PRAGMA page_size"));
        size.next();
        pageSize = size.value(0).toInt();
        QList<std::pair<int, int>> leaves;
        QSqlQuery q = run(db,
                          QStringLiteral("SELECT pageno, ncell FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' "
                                         "ORDER BY pageno")
                              .arg(table));
        while (q.next())
            leaves << std::pair{q.value(0).toInt(), q.value(1).toInt()};
        if (leaves.size() < 3)
            qFatal("%s has too few pages to spoil one in the middle", qPrintable(file));
        spoiled = {leaves[leaves.size() / 2].first, leaves[leaves.size() / 2].second};
    });
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(spoiled.page - 1) * pageSize)
        || f.write(QByteArray(pageSize, 'x')) != pageSize)
        qFatal("cannot spoil %s", qPrintable(file));
    return spoiled;
}

void zeroRootPage(const QString& file, const QString& table)
{
    int pageSize = 0, root = 0;
    withFile(file, [&](QSqlDatabase& db) {
        QSqlQuery size = run(db, QStringLiteral("PRAGMA page_size"));
        size.next();
        pageSize = size.value(0).toInt();
        QSqlQuery q = run(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table));
        q.next();
        root = q.value(0).toInt();
    });
    QFile f(file);
    if (root < 2 || !f.open(QIODevice::ReadWrite) || !f.seek(qint64(root - 1) * pageSize)
        || f.write(QByteArray(pageSize, '\0')) != pageSize)
        qFatal("cannot zero the root page of %s", qPrintable(file));
}

void fillTable(const QString& file, const QString& table, int rows)
{
    const QString numbers =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(rows);
    const QHash<QString, QString> fills{
        {QStringLiteral("PevoViol"),
         QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY, SECTION1_F, DESCRIPTN, FINES, BACKDATE) "
                        "SELECT 'K' || (i % 50), 'V' || i, '390.' || i, hex(randomblob(60)), i * 1.25, "
                        "date('2020-01-01', '+' || i || ' days') FROM n")},
        {QStringLiteral("OverFlows"),
         QStringLiteral("INSERT INTO OverFlows (Revkey, PUnits, R1N, R7A, R12M, R12L) "
                        "SELECT 'K' || i, i, i / 7.0, hex(randomblob(20)), CASE WHEN i % 3 = 0 THEN NULL "
                        "ELSE '00' || i END, i % 2 FROM n")},
        {QStringLiteral("TolvoViols"),
         QStringLiteral("INSERT INTO TolvoViols (VKEY, USE, DESCRIPTN) "
                        "SELECT 'V' || i, '1', hex(randomblob(80)) FROM n")}};
    const QString fill = fills.value(table);
    if (fill.isEmpty())
        qFatal("no rows are made for table %s", qPrintable(table));
    withFile(file, [&](QSqlDatabase& db) { run(db, numbers + fill); });
}

} // namespace pevo::test
