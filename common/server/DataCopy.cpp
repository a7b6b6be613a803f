#include "server/DataCopy.h"

#include "errors/PevoError.h"
#include "paths/DataFolder.h"
#include "restructure/FieldSetUpgrade.h"
#include "schema/SchemaRegistry.h"
#include "server/ServerTables.h"
#include "server/ServerToFolder.h"
#include "serverlink/ServerAddress.h"
#include "serverlink/ServerConnection.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFileInfo>

namespace pevo {

namespace {

ServerAddress serverAddress(const QString& text)
{
    QString problem;
    std::optional<ServerAddress> address = parseServerAddress(text, &problem);
    if (!address)
        throw PevoError(problem);
    return *address;
}

QString shownFolder(const QString& folder) { return QDir::toNativeSeparators(QDir(folder).absolutePath()); }

// Table files of the folder that are no table of a data folder.
QStringList unknownTables(const QString& folder)
{
    QStringList unknown;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (QFileInfo(name).suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) != 0)
            continue;
        const TableDef* def = schema::findTable(name);
        if (!def || def->folder != TableFolder::Data)
            unknown << name;
    }
    return unknown;
}

// A source folder that is whole and of the current field set; refused otherwise before anything
// is written anywhere.
void checkSourceFolder(const QString& folder, const QList<TableDef>& tables)
{
    const QString shown = shownFolder(folder);
    if (!QFileInfo(folder).isDir())
        throw PevoError(QStringLiteral("The data folder %1 does not exist.").arg(shown));
    if (!isValidDataFolder(folder))
        throw PevoError(QStringLiteral("The folder %1 holds no Pevo.db, so it is not a Pevo data folder.").arg(shown));
    TableStore probe(folder);
    QStringList missing;
    for (const TableDef& def : tables)
        if (!probe.tableExists(def.tableName()))
            missing << def.fileName;
    if (!missing.isEmpty())
        throw PevoError(QStringLiteral("The data folder %1 lacks the table files %2. Restore them "
                                       "from a backup first.")
                            .arg(shown, missing.join(QLatin1String(", "))));
    if (const QString problem = fieldSetProblem(folder); !problem.isEmpty())
        throw PevoError(problem);
}

DataCopySummary folderToServer(const QString& folder, const ServerAddress& address, const TableCopied& copied)
{
    const QList<TableDef> tables = schema::tablesOf(TableFolder::Data);
    checkSourceFolder(folder, tables);
    DataCopySummary summary;
    summary.notCopied = unknownTables(folder);
    ServerConnection server(address);
    server.begin();
    if (const QStringList there = pevoTablesOnServer(server, tables); !there.isEmpty())
        throw PevoError(QStringLiteral("The database %1 already holds Pevo tables (%2).")
                            .arg(server.shown(), there.join(QLatin1String(", "))));
    TableStore store(folder);
    summary.rows = fillServerFromFolder(server, store, tables, copied);
    summary.tables = int(tables.size());
    server.commit();
    store.detachAll();
    return summary;
}

DataCopySummary serverToFolder(const ServerAddress& address, const QString& folder, const TableCopied& copied)
{
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
        throw PevoError(QStringLiteral("%1 already exists. Name a new folder for the copy.").arg(shownFolder(folder)));
    const QList<TableDef> tables = schema::tablesOf(TableFolder::Data);
    ServerConnection server(address);
    DataCopySummary summary;
    summary.notCopied = otherTablesOnServer(server, tables);
    summary.rows = fillFolderFromServer(server, folder, copied);
    summary.tables = int(tables.size());
    return summary;
}

} // namespace

DataCopySummary copyData(const QString& from, const QString& to, const TableCopied& copied)
{
    const bool fromServer = isServerAddress(from);
    const bool toServer = isServerAddress(to);
    if (fromServer == toServer)
        throw PevoError(fromServer
                            ? QStringLiteral("%1 and %2 are both server connections; copy-data copies between a data "
                                             "folder and a server. Copy through a data folder, or use the server's "
                                             "own tools (pg_dump).")
                                  .arg(shownDataLocation(from), shownDataLocation(to))
                            : QStringLiteral("%1 and %2 are both folders; copy-data copies between a data folder and "
                                             "a server. Copy the folder itself, or make a backup set.")
                                  .arg(shownFolder(from), shownFolder(to)));
    try {
        if (toServer)
            return folderToServer(from, serverAddress(to), copied);
        return serverToFolder(serverAddress(from), to, copied);
    } catch (const PevoError& e) {
        throw PevoError(e.message().trimmed() + QStringLiteral("\nNothing was copied."));
    }
}

} // namespace pevo
