#include "server/ServerToFolder.h"

#include "errors/PevoError.h"
#include "paths/DataFolder.h"
#include "schema/SchemaRegistry.h"
#include "schema/ServerTableSql.h"
#include "server/CopiedValue.h"
#include "server/RowComparison.h"
#include "server/ServerTables.h"
#include "serverlink/ServerConnection.h"
#include "tables/TableStore.h"

#include <QDir>

namespace pevo {

namespace {

// The file's rowid is the autoincrement field where the table has one: that field then gives it.
bool rowidIsAutoInc(const TableDef& def)
{
    return std::any_of(def.fields.cbegin(), def.fields.cend(),
                       [](const FieldDef& f) { return f.type == FieldType::AutoInc; });
}

qint64 copyRows(ServerConnection& server, TableStore& store, const TableDef& def)
{
    const bool byField = rowidIsAutoInc(def);
    QStringList names;
    QStringList marks;
    if (!byField) {
        names << QStringLiteral("rowid");
        marks << QStringLiteral("?");
    }
    for (const FieldDef& f : def.fields) {
        names << quoted(f.name);
        marks << QStringLiteral("?");
    }
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(def.tableName()), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    const FieldDef identity{QStringLiteral("row"), FieldType::Int64};
    TableStore::Transaction change(store, {def.tableName()});
    QSqlQuery rows = server.exec(serverRowsSql(def));
    qint64 count = 0;
    while (rows.next()) {
        QVariantList values;
        if (!byField)
            values << copiedValue(identity, rows.value(0));
        for (int i = 0; i < def.fields.size(); ++i)
            values << fileStoredValue(def.fields[i],
                                      copiedValue(def.fields[i], rows.isNull(i + 1) ? QVariant() : rows.value(i + 1)));
        store.execBulk(insert, values, {def.tableName()});
        ++count;
    }
    change.commit();
    return count;
}

} // namespace

qint64 fillFolderFromServer(ServerConnection& server, const QString& folder, const TableCopied& copied)
{
    const QList<TableDef> tables = schema::tablesOf(TableFolder::Data);
    server.begin();
    server.exec(QStringLiteral("set transaction isolation level repeatable read, read only"));
    const QStringList there = pevoTablesOnServer(server, tables);
    QStringList missing;
    for (const TableDef& def : tables)
        if (!there.contains(def.tableName()))
            missing << def.tableName();
    if (!missing.isEmpty())
        throw PevoError(QStringLiteral("The database %1 lacks the Pevo tables %2; nothing was copied.")
                            .arg(server.shown(), missing.join(QLatin1String(", "))));
    qint64 total = 0;
    buildDataFolder(folder, [&](const QString& building) {
        TableStore store(building);
        for (const TableDef& def : tables) {
            store.createTable(def);
            const qint64 rows = copyRows(server, store, def);
            total += rows;
            if (copied)
                copied(def.tableName(), rows);
        }
        for (const TableDef& def : tables) {
            QSqlQuery serverRows = server.exec(serverRowsSql(def));
            QSqlQuery fileRows = store.exec(fileRowsSql(def), {}, {def.tableName()});
            compareRows(def, {serverRows, QStringLiteral("the server %1").arg(server.shown())},
                        {fileRows, QStringLiteral("the new data folder")});
        }
        store.detachAll();
    });
    server.commit();
    return total;
}

} // namespace pevo
