#pragma once

#include "schema/TableDef.h"

#include <QList>
#include <QString>
#include <utility>

namespace pevo {

// A table of the registry as PostgreSQL holds it: the same fields under the same names in lower
// case, the same unique key and indexes, and one column more for the row identity that SQLite
// keeps as rowid. Lower case because PostgreSQL folds unquoted names to it: a statement that names
// PevoViol and VKEY unquoted then reads the same in both homes, as SQLite ignores the case.

// The row-identity column every server table has, first in its order.
inline const QString kServerRowId = QStringLiteral("pevo_rowid");

// A table, field or index name of the registry as the server holds it, quoted: "pevoviol".
QString serverName(const QString& identifier);

// PostgreSQL's type for the field's kind, e.g. "varchar(13)", "double precision".
QString serverType(const FieldDef& f);

// A condition of the registry (as ConditionIndex::where) in PostgreSQL's words.
QString serverCondition(const QString& where);

// Statement that creates the table on the server.
QString serverCreateTableSql(const TableDef& def);

// The table's indexes as indexStatements gives them for the file store, in PostgreSQL's words.
QList<std::pair<QString, QString>> serverIndexStatements(const TableDef& def);

} // namespace pevo
