#include "paths/DataFolder.h"

#include "errors/PevoError.h"
#include "paths/AliasFile.h"
#include "paths/FileNoCase.h"
#include "schema/SchemaRegistry.h"
#include "serverlink/ServerAddress.h"
#include "tables/ShippedTable.h"
#include "tables/TableFile.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pevo {

bool isValidDataFolder(const QString& folder)
{
    return QFileInfo(folder).isDir() && !findFileNoCase(folder, QStringLiteral("Pevo.db")).isEmpty();
}

QString dataFolderProblem(const QString& folder, const QString& foldersOnly)
{
    const QString how = relocarRemedy();
    if (folder.isEmpty())
        return QStringLiteral("The data folder alias PEVODATA is not set.\n") + how;
    if (isServerAddress(folder)) {
        if (!foldersOnly.isEmpty())
            return QStringLiteral("%1 is a server connection; %2 works on data folders only so far.\n")
                       .arg(shownDataLocation(folder), foldersOnly)
                + how;
        QString problem;
        if (!parseServerAddress(folder, &problem))
            return problem + QLatin1Char('\n') + how;
        return {};
    }
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 is a file, not a data folder. Name the folder that holds Pevo.DB.\n").arg(shown)
            + how;
    if (!info.isDir())
        return QStringLiteral("The data folder %1 does not exist.\n").arg(shown) + how;
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral(
                   "The data folder %1 cannot be read: your user has no access to it. Give your user read and "
                   "write access to the folder and its files.\n")
                   .arg(shown)
            + how;
    if (!isValidDataFolder(folder))
        return QStringLiteral("The folder %1 holds no Pevo.db, so it is not a Pevo data folder.\n")
                   .arg(QDir::toNativeSeparators(folder))
            + how;
    return {};
}

QString aliasedDataFolder(QString* problem, const QString& foldersOnly)
{
    const QString alias = QStringLiteral("PEVODATA");
    *problem = aliasFileProblem(alias);
    if (!problem->isEmpty())
        return {};
    const QString folder = readAlias(alias);
    *problem = dataFolderProblem(folder, foldersOnly);
    return folder;
}

namespace {

// A folder left by an interrupted run holds only table files, the catalog and their journals.
bool isLeftoverBuild(const QString& folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        QString name = e.fileName();
        if (name.endsWith(QLatin1String("-journal")))
            name.chop(8);
        if (!e.isFile() || (name != QLatin1String(".pevo-catalog.sqlite") && !schema::findTable(name)))
            return false;
    }
    return true;
}

} // namespace

ShippedTable shippedRows(const TableDef& def)
{
    QFile shipped(QStringLiteral(":/shipped/tables/%1.tsv").arg(def.tableName()));
    if (!shipped.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return parseShippedTable(QString::fromUtf8(shipped.readAll()), shipped.fileName());
}

void buildDataFolder(const QString& folder, const std::function<void(const QString& building)>& build)
{
    const QFileInfo target(QDir::cleanPath(QDir(folder).absolutePath()));
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    if (isValidDataFolder(target.absoluteFilePath()))
        throw PevoError(QStringLiteral("The folder %1 already holds Pevo tables.").arg(shown));
    if (target.exists()
        && !(target.isDir()
             && QDir(target.absoluteFilePath())
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)))
        throw PevoError(
            QStringLiteral("%1 already exists and is not an empty folder. Name a new or empty folder for the data.")
                .arg(shown));
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent))
        throw PevoError(QStringLiteral("Unable to create the folder %1.").arg(QDir::toNativeSeparators(parent)));

    // Built beside its place and renamed into it, so the folder is there whole or not at all.
    const QString building = QDir(parent).filePath(QStringLiteral(".%1.pevo-partial").arg(target.fileName()));
    if (QFileInfo::exists(building)) {
        if (!isLeftoverBuild(building) || !QDir(building).removeRecursively())
            throw PevoError(
                QStringLiteral("The folder %1 is in the way of a new data folder; move or remove it and run again.")
                    .arg(QDir::toNativeSeparators(building)));
    }
    if (!QDir().mkdir(building))
        throw PevoError(QStringLiteral("Unable to create the folder %1.").arg(QDir::toNativeSeparators(building)));
    try {
        build(building);
        if (target.exists() && !QDir().rmdir(target.absoluteFilePath()))
            throw PevoError(QStringLiteral("Unable to replace the empty folder %1.").arg(shown));
        if (!QDir().rename(building, target.absoluteFilePath()))
            throw PevoError(QStringLiteral("Unable to move the new tables into %1.").arg(shown));
        syncFolder(parent);
    } catch (...) {
        QDir(building).removeRecursively();
        throw;
    }
}

void createDataFolder(const QString& folder, const std::function<void(const QString&)>& tableMade)
{
    buildDataFolder(folder, [&](const QString& building) {
        TableStore store(building);
        for (const TableDef& def : schema::tablesOf(TableFolder::Data)) {
            store.createTable(def);
            const ShippedTable rows = shippedRows(def);
            if (!rows.fields.isEmpty())
                loadShippedRows(store, def.tableName(), rows);
            if (tableMade)
                tableMade(def.fileName);
        }
        store.detachAll();
    });
}

} // namespace pevo
