#include "server/ServerTables.h"

#include "schema/ServerTableSql.h"
#include "server/AssessmentHold.h"
#include "serverlink/ServerConnection.h"

#include <algorithm>

namespace pevo {

namespace {

QStringList tablesOfSchema(ServerConnection& server)
{
    // pg_tables lists tables of other owners too, which information_schema hides.
    QSqlQuery q = server.exec(QStringLiteral("select tablename from pg_tables where schemaname = current_schema() "
                                             "order by tablename"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool named(const TableDef& def, const QString& serverTable)
{
    return def.tableName().compare(serverTable, Qt::CaseInsensitive) == 0;
}

bool isHoldersTable(const QString& serverTable)
{
    return serverTable.compare(QLatin1String(kHoldersTable), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList pevoTablesOnServer(ServerConnection& server, const QList<TableDef>& tables)
{
    QStringList there;
    for (const QString& name : tablesOfSchema(server)) {
        for (const TableDef& def : tables)
            if (named(def, name))
                there << def.tableName();
        if (isHoldersTable(name))
            there << name;
    }
    return there;
}

QStringList otherTablesOnServer(ServerConnection& server, const QList<TableDef>& tables)
{
    QStringList others;
    for (const QString& name : tablesOfSchema(server))
        if (!isHoldersTable(name)
            && std::none_of(tables.cbegin(), tables.cend(), [&](const TableDef& def) { return named(def, name); }))
            others << name;
    return others;
}

void createServerTable(ServerConnection& server, const TableDef& def)
{
    server.exec(serverCreateTableSql(def));
    for (const auto& index : serverIndexStatements(def))
        server.exec(index.second);
}

void continueIdentities(ServerConnection& server, const TableDef& def)
{
    QStringList counted{kServerRowId};
    for (const FieldDef& f : def.fields)
        if (f.type == FieldType::AutoInc)
            counted << f.name;
    for (const QString& column : counted)
        server.exec(QStringLiteral("select setval(pg_get_serial_sequence(?, ?), coalesce(max(%1), 0) + 1, false) "
                                   "from %2")
                        .arg(serverName(column), serverName(def.tableName())),
                    {serverName(def.tableName()), column.toLower()});
}

} // namespace pevo
