#include "tables/ShippedTable.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

namespace pevo {

namespace {

QString unescaped(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == QLatin1Char('n') ? QChar(u'\n')
                : c == QLatin1Char('r')  ? QChar(u'\r')
                : c == QLatin1Char('t')  ? QChar(u'\t')
                                         : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

ShippedTable parseShippedTable(const QString& text, const QString& sourceName)
{
    ShippedTable t;
    const QStringList lines = text.split(QLatin1Char('\n'));
    int lineNo = 0;
    for (QString line : lines) {
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        if (t.fields.isEmpty()) {
            for (QString& c : cells)
                c = c.trimmed();
            t.fields = cells;
            continue;
        }
        if (cells.size() > t.fields.size())
            throw PevoError(QStringLiteral("%1 line %2: %3 values for %4 fields.")
                                .arg(sourceName)
                                .arg(lineNo)
                                .arg(cells.size())
                                .arg(t.fields.size()));
        while (cells.size() < t.fields.size())
            cells << QString();
        for (QString& c : cells)
            c = unescaped(c);
        t.rows << cells;
    }
    return t;
}

void loadShippedRows(TableStore& store, const QString& tableName, const ShippedTable& rows)
{
    const TableDef* def = schema::findTable(tableName);
    if (!def)
        throw PevoError(QStringLiteral("Unknown table %1.").arg(tableName));
    for (const QString& f : rows.fields)
        if (!def->field(f))
            throw PevoError(QStringLiteral("Table %1 has no field %2.").arg(def->fileName, f));
    Dataset ds(store, tableName);
    ds.setTableName(tableName);
    ds.open();
    TableStore::Transaction tx(store, {tableName});
    for (const QStringList& row : rows.rows) {
        ds.append();
        for (int i = 0; i < rows.fields.size(); ++i)
            if (!row[i].isEmpty())
                ds.setValue(rows.fields[i], row[i]);
        ds.post();
    }
    tx.commit();
    ds.close();
}

} // namespace pevo
