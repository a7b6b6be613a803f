#pragma once

#include "server/FolderToServer.h"

namespace pevo {

// Makes the new data folder `folder` (which must not exist) from the registry's tables on the
// server, every row under its identity, built beside its place and renamed into it only when
// every table was read back and compared with the server. The rows are read in one REPEATABLE
// READ READ ONLY transaction, so the folder holds one moment of the server. Throws PevoError
// naming the table, row and field at fault; no folder is then left. Returns the rows copied.
qint64 fillFolderFromServer(ServerConnection& server, const QString& folder, const TableCopied& copied = {});

} // namespace pevo
