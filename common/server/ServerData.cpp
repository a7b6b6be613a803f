#include "server/ServerData.h"

#include "errors/PevoError.h"
#include "paths/DataFolder.h"
#include "paths/OwnedTempFolder.h"
#include "schema/SchemaRegistry.h"
#include "schema/ServerTableSql.h"
#include "server/AssessmentHold.h"
#include "server/FolderToServer.h"
#include "server/ServerTables.h"
#include "serverlink/ServerConnection.h"
#include "tables/TableStore.h"

#include <QDir>

namespace pevo {

namespace {

// Lets the role read and write the rows of the tables and draw their identities; owning nothing,
// it cannot alter or drop them.
void grantDailyUse(ServerConnection& server, const QString& role, const QList<TableDef>& tables)
{
    const QString who = quoted(role);
    QSqlQuery exists = server.exec(QStringLiteral("select 1 from pg_roles where rolname = ?"), {role});
    if (!exists.next())
        server.exec(QStringLiteral("create role %1 login").arg(who));
    QSqlQuery schemaName = server.exec(QStringLiteral("select current_schema()"));
    schemaName.next();
    server.exec(QStringLiteral("grant usage on schema %1 to %2").arg(quoted(schemaName.value(0).toString()), who));
    QStringList names{QString::fromLatin1(kHoldersTable)};
    QStringList sequences; // as the server names them, quoted already
    for (const TableDef& def : tables) {
        names << serverName(def.tableName());
        QStringList counted{kServerRowId};
        for (const FieldDef& f : def.fields)
            if (f.type == FieldType::AutoInc)
                counted << f.name;
        for (const QString& column : counted) {
            QSqlQuery q = server.exec(QStringLiteral("select pg_get_serial_sequence(?, ?)"),
                                      {serverName(def.tableName()), column.toLower()});
            if (q.next() && !q.isNull(0))
                sequences << q.value(0).toString();
        }
    }
    server.exec(QStringLiteral("grant select, insert, update, delete on table %1 to %2")
                    .arg(names.join(QLatin1String(", ")), who));
    server.exec(
        QStringLiteral("grant usage, select on sequence %1 to %2").arg(sequences.join(QLatin1String(", ")), who));
}

// Why the text cannot name a role, in words for the user; empty when it can.
QString roleNameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("The daily role has no name.");
    if (name.contains(QChar(0)) || name.toUtf8().size() > 63)
        return QStringLiteral("The daily role's name must be at most 63 bytes long and hold no zero character.");
    if (name.startsWith(QLatin1String("pg_"), Qt::CaseInsensitive))
        return QStringLiteral("Role names that begin with pg_ belong to PostgreSQL; choose another name.");
    return {};
}

} // namespace

void createServerData(const ServerAddress& address, const QString& dailyRole,
                      const std::function<void(const QString&)>& tableMade)
{
    if (!dailyRole.isEmpty())
        if (const QString problem = roleNameProblem(dailyRole); !problem.isEmpty())
            throw PevoError(problem);
    const QList<TableDef> tables = schema::tablesOf(TableFolder::Data);
    ServerConnection server(address);
    server.begin();
    if (const QStringList there = pevoTablesOnServer(server, tables); !there.isEmpty())
        throw PevoError(QStringLiteral("The database %1 already holds Pevo tables (%2); nothing was created.")
                            .arg(server.shown(), there.join(QLatin1String(", "))));
    // The shipped rows as a new data folder has them, read from one made aside.
    OwnedTempFolder aside(QStringLiteral("server-init"));
    if (!aside.isValid())
        throw PevoError(QStringLiteral("Unable to make a temporary folder: %1").arg(aside.errorString()));
    const QString folder = aside.filePath(QStringLiteral("Data"));
    createDataFolder(folder);
    TableStore store(folder);
    fillServerFromFolder(server, store, tables, [&](const QString& table, qint64) {
        if (tableMade)
            tableMade(table);
    });
    if (!dailyRole.isEmpty())
        grantDailyUse(server, dailyRole, tables);
    server.commit();
    store.detachAll();
}

} // namespace pevo
