#include "tables/SqliteConnection.h"

#include "schema/TableDef.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

namespace pevo {

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.data());
    return nullptr;
}

bool openSqlite(QSqlDatabase& db)
{
    if (!db.open())
        return false;
    if (sqlite3* h = sqliteHandle(db)) {
        sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_busy_timeout(h, kBusyWaitMilliseconds);
    }
    return true;
}

bool attachReadOnly(const QSqlDatabase& db, const QString& path, const QString& schema)
{
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=ro"));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(quoted(schema)));
    q.addBindValue(uri.toString(QUrl::FullyEncoded));
    return q.exec();
}

bool fileReplaced(const QSqlDatabase& db, const QString& schema)
{
    sqlite3* h = sqliteHandle(db);
    int moved = 0;
    return h && sqlite3_file_control(h, schema.toUtf8().constData(), SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK
        && moved != 0;
}

QString engineText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

QSqlError engineError(const QSqlDatabase& db)
{
    sqlite3* h = sqliteHandle(db);
    if (!h)
        return {};
    const QString text = QString::fromUtf8(sqlite3_errmsg(h));
    return QSqlError(text, text, QSqlError::StatementError, QString::number(sqlite3_extended_errcode(h)));
}

bool isBusy(const QSqlError& error)
{
    // SQLite's primary result codes; extended codes keep them in the low byte.
    enum { Busy = 5, Locked = 6 };
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return error.isValid() && (code == Busy || code == Locked);
}

} // namespace pevo
