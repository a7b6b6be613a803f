#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace pevo {

class TableStore;

// Rows of one table in the shipped text form: a header line of field names, then one
// TAB-separated line per row; '#' lines and blank lines are skipped; an empty value is null;
// \n \r \t \\ are escapes.
struct ShippedTable {
    QStringList fields;
    QList<QStringList> rows;
};

ShippedTable parseShippedTable(const QString& text, const QString& sourceName);

// Appends the rows to the table in one transaction.
void loadShippedRows(TableStore& store, const QString& tableName, const ShippedTable& rows);

} // namespace pevo
