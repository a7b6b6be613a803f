#include "backup/RestoreCopy.h"

#include "backup/BackupSet.h"
#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFileInfo>

namespace pevo {

namespace {

// A live table as statements on the store's connection name it, with its fields.
TableSide liveSide(TableStore& live, const QString& file)
{
    const TableDef* def = schema::findTable(file);
    const QString name = quoted(def ? def->tableName() : QFileInfo(file).completeBaseName());
    return {live.database(), name + QLatin1Char('.') + name, liveTableFields(live.folder(), file)};
}

int count(BackupSetConnection& set, const QString& file, const QString& where, const QVariantList& values)
{
    QSqlQuery q = set.run(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(set.qualified(file), where), values);
    return q.next() ? q.value(0).toInt() : 0;
}

// The copy's rows of a table: by row number, and still carrying the copy's stamp.
QString rowsOfCopy(const QString& where) { return rowidListCondition() + QStringLiteral(" AND ") + where; }

} // namespace

CopyRestored restoreCopy(TableStore& live, BackupSetConnection& set, const BraConfig& config, const ListingRow& copy,
                         const CopyRowIndex& index)
{
    const QString where = identityCondition(config);
    const CopyIdentity id{copy.key, copy.timeBack, QDate::fromString(copy.dateBack, Qt::ISODate)};
    const QVariantList stamp = identityValues(id);
    // The main row is the listed one itself, even should the set hold two with the same stamp.
    const QString mainWhere = where + QStringLiteral(" AND rowid = ?");
    const QVariantList mainValues = stamp + QVariantList{copy.rowid};
    if (count(set, config.mainFile(), mainWhere, mainValues) != 1)
        throw PevoError(QStringLiteral("The backup set in %1 no longer holds the copy of %2 of %3 %4. Choose the "
                                       "folder again to list what it holds now.")
                            .arg(QDir::toNativeSeparators(set.folder()), copy.key, copy.dateBack, copy.timeBack));
    QStringList children;
    QStringList touched{config.mainFile()};
    for (const QString& name : config.childTables) {
        const QString child = tableFileName(name);
        if (!set.has(child) || children.contains(child, Qt::CaseInsensitive))
            continue;
        if (live.tableExists(child)) {
            children << child;
            touched << child;
        } else if (const qsizetype rows = index.rowids(child, id).size(); rows > 0) {
            throw PevoError(QStringLiteral("The data folder %1 has no table %2 for the %3 rows of %4 in the backup "
                                           "set. Nothing of %4 was restored. Make the table with Database Repair, or "
                                           "remove it from the child tables of BRA.ini.")
                                .arg(QDir::toNativeSeparators(live.folder()), child)
                                .arg(rows)
                                .arg(copy.key));
        }
    }

    CopyRestored result;
    const QString key = quoted(config.uniqueKey);
    TableStore::Transaction tx(live, touched);
    const TableSide main = liveSide(live, config.mainFile());
    QSqlQuery held = live.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(main.table, key), {copy.key},
                               {config.mainFile()});
    if (held.next() && held.value(0).toInt() > 0) {
        result.alreadyExists = true;
        return result;
    }
    held.finish();
    const QStringList leaveOut{QStringLiteral("RESERVED5")};
    QString table = config.mainFile(); // the one being written, for the message
    try {
        CopyRecords(set.side(table), mainWhere, mainValues, main, leaveOut);
        for (const QString& child : children) {
            table = child;
            const TableSide target = liveSide(live, child);
            QSqlQuery gone =
                live.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(target.table, key), {copy.key}, {child});
            result.orphansRemoved += gone.numRowsAffected();
            CopyRecords(set.side(child), rowsOfCopy(where),
                        QVariantList{rowidListValue(index.rowids(child, id))} + stamp, target, leaveOut);
        }
    } catch (const PevoError& e) {
        throw PevoError(QStringLiteral("%1 could not be restored into %2 of the data folder %3 (%4). Nothing of %1 "
                                       "was restored.")
                            .arg(copy.key, table, QDir::toNativeSeparators(live.folder()), e.message()));
    }
    tx.commit();
    return result;
}

} // namespace pevo
