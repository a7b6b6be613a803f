#include "server/RowComparison.h"

#include "errors/PevoError.h"
#include "schema/ServerTableSql.h"
#include "server/CopiedValue.h"

namespace pevo {

namespace {

QVariant valueAt(const QSqlQuery& q, int column) { return q.isNull(column) ? QVariant() : q.value(column); }

} // namespace

QString serverIdentity(const TableDef& def)
{
    for (const FieldDef& f : def.fields)
        if (f.type == FieldType::AutoInc)
            return serverName(f.name);
    return serverName(kServerRowId);
}

QString fileRowsSql(const TableDef& def)
{
    QStringList names{QStringLiteral("rowid")};
    for (const FieldDef& f : def.fields)
        names << quoted(f.name);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
        .arg(names.join(QLatin1String(", ")), quoted(def.tableName()));
}

QString serverRowsSql(const TableDef& def)
{
    QStringList names{serverIdentity(def)};
    for (const FieldDef& f : def.fields)
        names << serverName(f.name);
    return QStringLiteral("select %1 from %2 order by %3")
        .arg(names.join(QLatin1String(", ")), serverName(def.tableName()), serverIdentity(def));
}

qint64 compareRows(const TableDef& def, const RowsOfTable& a, const RowsOfTable& b)
{
    const FieldDef identity{QStringLiteral("row"), FieldType::Int64};
    qint64 compared = 0;
    for (;;) {
        const bool inA = a.rows.next();
        const bool inB = b.rows.next();
        if (!inA && !inB)
            return compared;
        if (inA != inB) {
            const RowsOfTable& more = inA ? a : b;
            const RowsOfTable& less = inA ? b : a;
            throw PevoError(QStringLiteral("Table %1 differs after the copy: %2 holds row %3, %4 ends after %5 rows.")
                                .arg(def.tableName(), more.home, more.rows.value(0).toString(), less.home)
                                .arg(compared));
        }
        const QVariant rowA = copiedValue(identity, valueAt(a.rows, 0));
        const QVariant rowB = copiedValue(identity, valueAt(b.rows, 0));
        if (rowA != rowB)
            throw PevoError(
                QStringLiteral("Table %1 differs after the copy: its row %2 in %3 stands where %4 has row %5.")
                    .arg(def.tableName(), shownValue(rowA), a.home, b.home, shownValue(rowB)));
        for (int i = 0; i < def.fields.size(); ++i) {
            const FieldDef& f = def.fields[i];
            const QVariant va = copiedValue(f, valueAt(a.rows, i + 1));
            const QVariant vb = copiedValue(f, valueAt(b.rows, i + 1));
            // The same type on both sides, so equal values compare equal; a double bit for bit.
            if (va.isValid() != vb.isValid() || (va.isValid() && va != vb))
                throw PevoError(QStringLiteral("Table %1, row %2, field %3 differs after the copy: %4 holds %5, %6 "
                                               "holds %7.")
                                    .arg(def.tableName(), shownValue(rowA), f.name, a.home, shownValue(va), b.home,
                                         shownValue(vb)));
        }
        ++compared;
    }
}

} // namespace pevo
