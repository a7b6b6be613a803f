#pragma once

#include "schema/TableDef.h"

#include <QString>
#include <functional>

namespace pevo {

class ServerConnection;
class TableStore;

// Hears of each table once its rows are on the server.
using TableCopied = std::function<void(const QString& tableName, qint64 rows)>;

// Makes `tables` and the holders table in the server's open transaction and copies every row of the store's table files
// into them, each row under its rowid and field by field by the registry's kinds; the identities
// then continue above the highest number. Finally reads every row back and compares it with the
// table file. Throws PevoError naming the table, row and field when a row is refused or differs;
// the caller's transaction then commits nothing. Returns the rows copied.
qint64 fillServerFromFolder(ServerConnection& server, TableStore& store, const QList<TableDef>& tables,
                            const TableCopied& copied = {});

} // namespace pevo
