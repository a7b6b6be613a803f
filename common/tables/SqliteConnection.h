#pragma once

#include <QSqlDatabase>
#include <QSqlError>

struct sqlite3;

namespace pevo {

// The engine's handle of an open SQLite connection; null for any other connection.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// Every SQLite connection the programs open goes through here. A double-quoted name is always an
// identifier: SQLite's legacy fallback reads a quoted name that is no column as a string, so a
// table lacking a column would be read without an error, every row matching or none.
// A file another program holds is waited for up to kBusyWaitMilliseconds before the statement
// fails as busy. Returns false, with the driver's error on `db`, when the file cannot be opened.
bool openSqlite(QSqlDatabase& db);

constexpr int kBusyWaitMilliseconds = 5000;

// Attaches the table file at `path` to `db` as `schema`, read only (a URI with mode=ro, so
// nothing done on `db` can write to it). False when the engine refuses it.
bool attachReadOnly(const QSqlDatabase& db, const QString& path, const QString& schema);

// Whether the file attached as `schema` on `db` was removed or replaced at its path since the
// connection opened it: writes to it then fail as read-only, though nothing is read-only.
bool fileReplaced(const QSqlDatabase& db, const QString& schema);

// The engine's own words for an error, without the driver's "Unable to fetch row" beside them.
QString engineText(const QSqlError& error);

// The engine's last error on the connection, as the driver reports one (its code included).
QSqlError engineError(const QSqlDatabase& db);

// True when the error is another program's lock (busy or locked), not a fault of the file.
bool isBusy(const QSqlError& error);

} // namespace pevo
