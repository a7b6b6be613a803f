#pragma once

#include "schema/TableDef.h"

#include <QStringList>

namespace pevo {

class ServerConnection;

// The tables of `tables` that the database holds, in any letter case, by their registry names, and
// the holders table when it is there.
QStringList pevoTablesOnServer(ServerConnection& server, const QList<TableDef>& tables);

// The tables of the database's schema that are neither the registry's `tables` nor the holders
// table, as the server names them.
QStringList otherTablesOnServer(ServerConnection& server, const QList<TableDef>& tables);

// Makes one table of the registry with its indexes.
void createServerTable(ServerConnection& server, const TableDef& def);

// After rows were written with their own numbers: the row identity and the autoincrement field
// of the next new row continue above the highest number the table holds.
void continueIdentities(ServerConnection& server, const TableDef& def);

} // namespace pevo
