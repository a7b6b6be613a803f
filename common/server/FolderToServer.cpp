#include "server/FolderToServer.h"

#include "errors/PevoError.h"
#include "schema/ServerTableSql.h"
#include "server/AssessmentHold.h"
#include "server/CopiedValue.h"
#include "server/RowComparison.h"
#include "server/ServerTables.h"
#include "serverlink/ServerConnection.h"
#include "tables/TableStore.h"

#include <QDir>

namespace pevo {

namespace {

QString folderHome(const TableStore& store)
{
    return QStringLiteral("the data folder %1").arg(QDir::toNativeSeparators(store.folder()));
}

// The fields a refused row holds that its field cannot take, for the message.
QString overlongFields(const TableDef& def, const QVariantList& values)
{
    QStringList fields;
    for (int i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].type == FieldType::Text && values[i + 1].toString().size() > def.fields[i].size)
            fields << QStringLiteral("%1 holds %2 characters, the field takes %3")
                          .arg(def.fields[i].name)
                          .arg(values[i + 1].toString().size())
                          .arg(def.fields[i].size);
    return fields.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(fields.join(QLatin1String("; ")));
}

qint64 copyRows(ServerConnection& server, TableStore& store, const TableDef& def)
{
    QStringList names{serverName(kServerRowId)};
    QStringList marks{QStringLiteral("?")};
    for (const FieldDef& f : def.fields) {
        names << serverName(f.name);
        marks << QStringLiteral("?");
    }
    // The row identity is the server's own; a copy keeps the file's numbers.
    QSqlQuery insert = server.prepare(
        QStringLiteral("insert into %1 (%2) overriding system value values (%3)")
            .arg(serverName(def.tableName()), names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
    QSqlQuery rows = store.exec(fileRowsSql(def), {}, {def.tableName()});
    const FieldDef identity{QStringLiteral("rowid"), FieldType::Int64};
    qint64 count = 0;
    while (rows.next()) {
        QVariantList values{copiedValue(identity, rows.value(0))};
        for (int i = 0; i < def.fields.size(); ++i)
            values << copiedValue(def.fields[i], rows.isNull(i + 1) ? QVariant() : rows.value(i + 1));
        try {
            server.run(insert, values);
        } catch (const PevoError& e) {
            throw PevoError(QStringLiteral("Table %1, row %2 of %3 could not be copied%4: %5")
                                .arg(def.tableName(), values[0].toString(), folderHome(store),
                                     overlongFields(def, values), e.message()));
        }
        ++count;
    }
    return count;
}

} // namespace

qint64 fillServerFromFolder(ServerConnection& server, TableStore& store, const QList<TableDef>& tables,
                            const TableCopied& copied)
{
    qint64 total = 0;
    for (const TableDef& def : tables) {
        createServerTable(server, def);
        const qint64 rows = copyRows(server, store, def);
        continueIdentities(server, def);
        total += rows;
        if (copied)
            copied(def.tableName(), rows);
    }
    server.exec(holdersTableSql());
    for (const TableDef& def : tables) {
        QSqlQuery fileRows = store.exec(fileRowsSql(def), {}, {def.tableName()});
        QSqlQuery serverRows = server.exec(serverRowsSql(def));
        compareRows(def, {fileRows, folderHome(store)},
                    {serverRows, QStringLiteral("the server %1").arg(server.shown())});
    }
    return total;
}

} // namespace pevo
