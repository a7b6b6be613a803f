#pragma once

#include "server/FolderToServer.h"

#include <QStringList>

namespace pevo {

struct DataCopySummary {
    int tables = 0;
    qint64 rows = 0;
    QStringList notCopied; // tables the source holds that the registry does not know
};

// Copies the data of an office from one home to the other: `from` and `to` are a data folder and
// a server connection (libpq's URI form), one of each. Into a server: the database must hold no
// Pevo table; every table is made and filled in one transaction and read back before it commits.
// Into a folder: `to` must not exist; it is built beside its place from one moment of the server
// and renamed into place once read back. `copied` hears of each table. Throws PevoError, with
// nothing left behind, when the copy is refused or fails; the message names the table, row and
// field at fault.
DataCopySummary copyData(const QString& from, const QString& to, const TableCopied& copied = {});

} // namespace pevo
