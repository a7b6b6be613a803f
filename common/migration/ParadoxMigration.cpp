#include "migration/ParadoxMigration.h"

#include "errors/PevoError.h"
#include "migration/MigrationReport.h"
#include "migration/TableCopy.h"
#include "paradox/ParadoxTable.h"
#include "paths/DataFolder.h"
#include "restructure/FieldSetUpgrade.h"
#include "schema/SchemaRegistry.h"
#include "tables/StoredValue.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace pevo::migration {

using paradox::ParadoxFault;

namespace {

// The old folder's tables by lower-case file name ("pevo.db" -> its path).
QHash<QString, QString> oldTablesIn(const QString& folder)
{
    QHash<QString, QString> tables;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*")}, QDir::Files))
        if (f.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0)
            tables.insert(f.fileName().toLower(), f.absoluteFilePath());
    return tables;
}

QStringList sortedRows(QList<QStringList> rows)
{
    QStringList joined;
    for (const QStringList& r : rows)
        joined << r.join(QChar(0x1F));
    std::sort(joined.begin(), joined.end());
    return joined;
}

// Whether the new table's rows are the shipped ones, compared over the shipped fields.
bool holdsShippedRows(TableStore& store, const TableDef& def, const ShippedTable& shipped)
{
    QStringList fields;
    for (const QString& f : shipped.fields)
        fields << quoted(f);
    QList<QStringList> stored;
    QSqlQuery q =
        store.exec(QStringLiteral("SELECT %1 FROM %2").arg(fields.join(QStringLiteral(", ")), quoted(def.tableName())));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < fields.size(); ++i)
            row << q.value(i).toString();
        stored << row;
    }
    QList<QStringList> expected;
    for (const QStringList& r : shipped.rows) {
        QStringList row;
        for (int i = 0; i < shipped.fields.size(); ++i)
            row << storedValue(*def.field(shipped.fields[i]), r.value(i)).toString();
        expected << row;
    }
    return sortedRows(stored) == sortedRows(expected);
}

void copyOldTable(TableStore& store, const TableDef& def, const QString& path, const MigrationProgress& progress,
                  MigrationResult* result)
{
    std::unique_ptr<paradox::ParadoxTable> old;
    try {
        old = std::make_unique<paradox::ParadoxTable>(path);
    } catch (const PevoError& e) {
        result->faults << ParadoxFault{QFileInfo(path).fileName(), 0, {}, e.message()};
        return;
    }
    const TableCopy copy = copyTable(store, def, *old, [&](qint64 rows) {
        if (progress)
            progress(def.fileName, rows);
    });
    result->recordsRead += copy.read;
    result->rowsWritten += copy.written;
    result->faults << copy.faults;
    for (const QString& f : copy.lacking)
        result->lackingFields << QStringLiteral("%1: %2").arg(def.fileName, f);
}

} // namespace

MigrationResult migrateParadoxFolder(const QString& oldFolder, const QString& newFolder,
                                     const MigrationProgress& progress)
{
    const QString shownOld = QDir::toNativeSeparators(oldFolder);
    if (!QFileInfo(oldFolder).isDir())
        throw PevoError(QStringLiteral("The old data folder %1 does not exist.").arg(shownOld));
    QHash<QString, QString> old = oldTablesIn(oldFolder);
    if (!old.contains(QStringLiteral("pevo.db")))
        throw PevoError(
            QStringLiteral("The folder %1 holds no Pevo.DB, so it is not an old Pevo data folder.").arg(shownOld));

    MigrationResult result;
    buildDataFolder(newFolder, [&](const QString& building) {
        {
            TableStore store(building);
            for (const TableDef& def : schema::tablesOf(TableFolder::Data)) {
                store.createTable(def);
                const QString path = old.take(def.fileName.toLower());
                const ShippedTable shipped = shippedRows(def);
                if (path.isEmpty()) {
                    if (!shipped.fields.isEmpty())
                        loadShippedRows(store, def.tableName(), shipped);
                    result.shippedOnly << def.fileName;
                    continue;
                }
                copyOldTable(store, def, path, progress, &result);
                if (!shipped.fields.isEmpty() && !holdsShippedRows(store, def, shipped))
                    result.officeRows << def.fileName;
            }
            store.detachAll();
        }
        result.upgradedFields = upgradeFieldSet(building);
    });
    for (const QString& path : std::as_const(old))
        result.unknownTables << QFileInfo(path).fileName();
    result.unknownTables.sort(Qt::CaseInsensitive);
    result.reportFile = reportPathFor(newFolder);
    writeReport(result.reportFile, reportText(oldFolder, newFolder, result));
    return result;
}

} // namespace pevo::migration
