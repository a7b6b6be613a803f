#include "tables/SqliteConnection.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace pevo {

bool openSqlite(QSqlDatabase& db)
{
    if (!db.open())
        return false;
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.data())) {
            sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
            sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
            sqlite3_busy_timeout(h, kBusyWaitMilliseconds);
        }
    return true;
}

QString engineText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

bool isBusy(const QSqlError& error)
{
    // SQLite's primary result codes; extended codes keep them in the low byte.
    enum { Busy = 5, Locked = 6 };
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return error.isValid() && (code == Busy || code == Locked);
}

} // namespace pevo
