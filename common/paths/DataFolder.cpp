#include "paths/DataFolder.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/ShippedTable.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace pevo {

bool isValidDataFolder(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QStringList files = QDir(folder).entryList(QDir::Files);
    for (const QString& f : files)
        if (f.compare(QLatin1String("Pevo.db"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString dataFolderProblem(const QString& folder)
{
    const QString how = QStringLiteral("Use Relocar to point PEVODATA at the folder that holds the Pevo tables.");
    if (folder.isEmpty())
        return QStringLiteral("The data folder alias PEVODATA is not set.\n") + how;
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 is a file, not a data folder. Name the folder that holds Pevo.DB.\n").arg(shown) + how;
    if (!info.isDir())
        return QStringLiteral("The data folder %1 does not exist.\n").arg(shown) + how;
    if (!info.isReadable() || !info.isExecutable())
        return QStringLiteral("The data folder %1 cannot be read: your user has no access to it. Give your user read and "
                              "write access to the folder and its files.\n").arg(shown) + how;
    if (!isValidDataFolder(folder))
        return QStringLiteral("The folder %1 holds no Pevo.db, so it is not a Pevo data folder.\n")
                   .arg(QDir::toNativeSeparators(folder)) + how;
    return {};
}

void createDataFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw PevoError(QStringLiteral("Unable to create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    if (isValidDataFolder(folder))
        throw PevoError(QStringLiteral("The folder %1 already holds Pevo tables.").arg(QDir::toNativeSeparators(folder)));
    // Pevo.DB comes last, so a folder left half made by a failure is never taken for a data folder.
    QList<TableDef> order = schema::allTables();
    std::stable_partition(order.begin(), order.end(),
                          [](const TableDef& d) { return d.tableName().compare(QLatin1String("Pevo"), Qt::CaseInsensitive) != 0; });
    QStringList created;
    try {
        TableStore store(folder);
        for (const TableDef& def : order) {
            store.createTable(def);
            created << store.filePath(def.tableName());
            QFile shipped(QStringLiteral(":/shipped/tables/%1.tsv").arg(def.tableName()));
            if (shipped.open(QIODevice::ReadOnly | QIODevice::Text))
                loadShippedRows(store, def.tableName(),
                                parseShippedTable(QString::fromUtf8(shipped.readAll()), shipped.fileName()));
        }
        store.detachAll();
    } catch (...) {
        for (const QString& f : created)
            QFile::remove(f);
        throw;
    }
}

} // namespace pevo
