#pragma once

#include "schema/TableDef.h"

#include <QSqlQuery>
#include <QString>

namespace pevo {

// One table's rows as a home gives them for a comparison: the row identity first, then the
// registry's fields in order, in the order of the identity.
struct RowsOfTable {
    QSqlQuery& rows;
    QString home; // as a message names it, e.g. "the data folder /srv/data"
};

// Walks the rows of both homes side by side and compares every field by its kind; throws
// PevoError naming the table, the row and the field at the first difference, or the row one of
// the homes lacks. Returns the number of rows compared.
qint64 compareRows(const TableDef& def, const RowsOfTable& a, const RowsOfTable& b);

// Statements that read a table's rows for compareRows: from its table file (the rowid as the
// identity) and from the server (the autoincrement field where the table has one, the row
// identity column otherwise, so both read the same rows in the same order).
QString fileRowsSql(const TableDef& def);
QString serverRowsSql(const TableDef& def);
// The server column that stands for the file's rowid, quoted.
QString serverIdentity(const TableDef& def);

} // namespace pevo
