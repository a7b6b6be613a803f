// Viewer on a long table: opening a table file of N rows and showing its first rows, against
// the same for a table of 1,000 rows; and a sort by a column title on the long one.
//
//   pevo-bench-viewer [N] [--rounds R]
//
// Exits with 0 when opening the long table costs at most 1.5 times opening the short one: the
// rows are fetched as the grid shows them, never all at once.
#include "SortClause.h"
#include "ViewedTable.h"

#include "schema/TableDef.h"
#include "tables/TableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kShort = 1000;
constexpr double kTarget = 1.5;

QString makeTable(const QString& folder, int rows)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Rows%1.DB").arg(rows));
    const pevo::TableDef def{QStringLiteral("Rows.DB"),
                             {pevo::text(QStringLiteral("REVKEY"), 13), pevo::int32(QStringLiteral("Counts")),
                              pevo::money(QStringLiteral("FINES")), pevo::memo(QStringLiteral("Notes"))},
                             {},
                             {}};
    pevo::TableFile file(path);
    file.run(pevo::createTableSql(def));
    file.run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO \"Rows\" SELECT printf('K%07d', (i * 7919) % %1), i % 50, i * 1.25, "
                            "'note of row ' || i FROM n")
                 .arg(rows));
    return path;
}

// Milliseconds from opening the file to the grid's first rows in the model; `sortMs` the first
// title click after that.
double openAndShow(const QString& path, double* sortMs)
{
    QElapsedTimer t;
    t.start();
    pevo::ViewedTable table(path);
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(table.queryText(), table.database()));
    if (model.rowCount() == 0)
        qFatal("no rows in %s", qPrintable(path));
    const double open = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    model.setQuery(QSqlQuery(pevo::sortedQueryText(table.queryText(), model.record().fieldName(0)), table.database()));
    if (model.rowCount() == 0)
        qFatal("no sorted rows in %s", qPrintable(path));
    *sortMs = double(t.nsecsElapsed()) / 1e6;
    model.clear();
    return open;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rounds = 5;
    if (const int at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size()) {
        rounds = std::max(1, args.at(at + 1).toInt());
        args.remove(at, 2);
    }
    const int rows = args.isEmpty() ? 100000 : std::max(kShort, args.first().toInt());
    QTemporaryDir dir;
    const QString shortTable = makeTable(dir.path(), kShort);
    const QString longTable = makeTable(dir.path(), rows);
    QList<double> shortOpen, longOpen, shortSort, longSort;
    for (int r = 0; r < rounds; ++r) {
        double s = 0;
        shortOpen << openAndShow(shortTable, &s);
        shortSort << s;
        longOpen << openAndShow(longTable, &s);
        longSort << s;
    }
    const double ratio = median(longOpen) / median(shortOpen);
    QTextStream out(stdout);
    out << QStringLiteral("rows        open+first rows   sort by a title\n");
    out << QStringLiteral("%1  %2 ms  %3 ms\n")
               .arg(kShort, 9)
               .arg(median(shortOpen), 12, 'f', 2)
               .arg(median(shortSort), 12, 'f', 2);
    out << QStringLiteral("%1  %2 ms  %3 ms\n")
               .arg(rows, 9)
               .arg(median(longOpen), 12, 'f', 2)
               .arg(median(longSort), 12, 'f', 2);
    out << QStringLiteral("open ratio %1 (target at most %2)\n").arg(ratio, 0, 'f', 2).arg(kTarget);
    return ratio <= kTarget ? 0 : 1;
}
