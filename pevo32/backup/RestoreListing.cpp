#include "backup/RestoreListing.h"

#include "backup/BackupSet.h"
#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "schema/TableDef.h"
#include "tables/TableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace pevo {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The set's main table file, opened; its table and fields as the file spells them.
struct MainTable {
    MainTable(const QString& folder, const BraConfig& config, TableFile::Access access)
        : path(required(folder, config)), file(path, access),
          name(file.tableName(QFileInfo(config.mainFile()).completeBaseName()))
    {
        if (name.isEmpty())
            throw PevoError(QStringLiteral("The file %1 holds no table %2. Choose a folder holding a backup set made "
                                           "by Pevo.")
                                .arg(shown(path), QFileInfo(config.mainFile()).completeBaseName()));
        columns = file.columns(name);
    }
    static QString required(const QString& folder, const BraConfig& config)
    {
        const QString path = findFileNoCase(folder, config.mainFile());
        if (path.isEmpty())
            throw PevoError(QStringLiteral("The folder %1 holds no %2. Choose a folder holding a backup set.")
                                .arg(shown(folder), config.mainFile()));
        return path;
    }
    // The field as the file spells it; one the file lacks is refused, naming both.
    QString field(const QString& wanted, const QString& what) const
    {
        for (const QString& c : columns)
            if (c.compare(wanted, Qt::CaseInsensitive) == 0)
                return c;
        throw PevoError(QStringLiteral("The table %1 has no field %2 (%3). Check BRA.ini, or choose a folder "
                                       "holding a backup set made by Pevo.")
                            .arg(shown(path), wanted, what));
    }
    QString path;
    TableFile file;
    QString name;
    QStringList columns;
};

} // namespace

QList<ListingRow> readListing(const QString& folder, const BraConfig& config, bool ordered)
{
    MainTable t(folder, config, TableFile::Access::ReadOnly);
    const QString key = t.field(config.uniqueKey, QStringLiteral("UNIQUEKEY in BRA.ini"));
    const QString display =
        t.field(config.displayList.value(0, config.uniqueKey), QStringLiteral("the first DISPLAYFIELD in BRA.ini"));
    const QString date = t.field(kDateBack, QStringLiteral("the backup stamp"));
    const QString time = t.field(kTimeBack, QStringLiteral("the backup stamp"));
    const auto optional = [&t](const char* wanted) {
        for (const QString& c : t.columns)
            if (c.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                return quoted(c);
        return QStringLiteral("NULL");
    };
    QString sql = QStringLiteral("SELECT rowid, %1, %2, %3, %4, %5, %6 FROM %7")
                      .arg(quoted(key), optional("NAME"), quoted(display), quoted(date), quoted(time),
                           optional("PROSCNUMB"), quoted(t.name));
    sql += ordered ? QStringLiteral(" ORDER BY %1, %2, %3 DESC, rowid").arg(quoted(display), quoted(date), quoted(time))
                   : QStringLiteral(" ORDER BY rowid");
    QSqlQuery q = t.file.run(sql);
    QList<ListingRow> rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
    return rows;
}

const ListingRow* firstCopyOf(const QList<ListingRow>& listing, const QString& key)
{
    for (const ListingRow& r : listing)
        if (r.key == key)
            return &r;
    return nullptr;
}

void deleteListingRow(const QString& folder, const BraConfig& config, const ListingRow& row)
{
    // The copy's child rows go with its main row, unless another main row carries the same stamp
    // (then they may be that one's).
    BackupSetConnection set(folder, config);
    BackupSetConnection::Transaction tx(set);
    const QString main = set.qualified(config.mainFile());
    const QVariantList identity = identityValues({row.key, row.timeBack, QDate::fromString(row.dateBack, Qt::ISODate)});
    QSqlQuery same =
        set.run(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(main, identityCondition(config)), identity);
    const bool alone = same.next() && same.value(0).toInt() == 1;
    same.finish();
    set.run(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(main), {row.rowid});
    if (alone)
        for (const QString& t : set.tables().mid(1))
            set.run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(set.qualified(t), identityCondition(config)),
                    identity);
    tx.commit();
}

} // namespace pevo
