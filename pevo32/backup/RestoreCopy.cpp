#include "backup/RestoreCopy.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFileInfo>

namespace pevo {

namespace {

const QStringList kLeaveOut{QStringLiteral("RESERVED5")};

// A live table as statements on the store's connection name it, with its fields.
TableSide liveSide(TableStore& live, const QString& file)
{
    const TableDef* def = schema::findTable(file);
    const QString name = quoted(def ? def->tableName() : QFileInfo(file).completeBaseName());
    return {live.database(), name + QLatin1Char('.') + name, liveTableFields(live.folder(), file)};
}

// The copy's rows of a table: by row number, and still carrying the copy's stamp.
QString rowsOfCopy(const BraConfig& config)
{
    return rowidListCondition() + QStringLiteral(" AND ") + identityCondition(config);
}

} // namespace

struct CopyRestorer::Child {
    QString file;
    QString table; // as statements on the live connection name it
    std::unique_ptr<RecordCopier> copier;
};

CopyRestorer::CopyRestorer(TableStore& live, BackupSetConnection& set, const BraConfig& config)
    : m_live(live), m_set(set), m_config(config), m_index(set, config)
{
    QStringList seen;
    for (const QString& name : config.childTables) {
        const QString child = tableFileName(name);
        if (!set.has(child) || seen.contains(child, Qt::CaseInsensitive))
            continue;
        seen << child;
        if (!live.tableExists(child)) {
            m_missing << child;
            continue;
        }
        m_children.push_back({child, {}, nullptr});
    }
    m_live.attach(tablesTouched());
    const TableSide main = liveSide(live, config.mainFile());
    m_mainTable = main.table;
    try {
        // The main row is the listed one itself, even should the set hold two with the same stamp.
        m_main = std::make_unique<RecordCopier>(
            setSide(config.mainFile()), QStringLiteral("rowid = ? AND ") + identityCondition(config), main, kLeaveOut);
        for (Child& c : m_children) {
            const TableSide target = liveSide(live, c.file);
            c.table = target.table;
            c.copier = std::make_unique<RecordCopier>(setSide(c.file), rowsOfCopy(config), target, kLeaveOut);
        }
    } catch (const PevoError&) {
        releaseSetFiles();
        throw;
    }
}

CopyRestorer::~CopyRestorer() { releaseSetFiles(); }

void CopyRestorer::releaseSetFiles()
{
    m_main.reset();
    m_children.clear(); // their statements let go of the files first
    for (const QString& schema : std::as_const(m_readOnly))
        m_live.releaseReadOnly(schema);
    m_readOnly.clear();
}

// The set's table as read on the live tables' connection when it has room for the file, else
// on the set's own connection (its rows then go over one by one).
TableSide CopyRestorer::setSide(const QString& fileName)
{
    TableSide side = m_set.side(fileName);
    const QString schema = m_live.attachReadOnly(tablePath(m_set.folder(), fileName), tablesTouched());
    if (schema.isEmpty())
        return side;
    m_readOnly << schema;
    return {m_live.database(), quoted(schema) + QLatin1Char('.') + quoted(m_set.tableName(fileName)), side.fields};
}

QStringList CopyRestorer::tablesTouched() const
{
    QStringList tables{m_config.mainFile()};
    for (const Child& c : m_children)
        tables << c.file;
    return tables;
}

CopyRestored CopyRestorer::restore(const ListingRow& copy)
{
    const CopyIdentity id{copy.key, copy.timeBack, QDate::fromString(copy.dateBack, Qt::ISODate)};
    const QVariantList stamp = identityValues(id);
    if (!m_index.rowids(m_config.mainFile(), id).contains(copy.rowid))
        throw PevoError(QStringLiteral("The backup set in %1 no longer holds the copy of %2 of %3 %4. Choose the "
                                       "folder again to list what it holds now.")
                            .arg(QDir::toNativeSeparators(m_set.folder()), copy.key, copy.dateBack, copy.timeBack));
    for (const QString& child : m_missing)
        if (const qsizetype rows = m_index.rowids(child, id).size(); rows > 0)
            throw PevoError(QStringLiteral("The data folder %1 has no table %2 for the %3 rows of %4 in the backup "
                                           "set. Nothing of %4 was restored. Make the table with Database Repair, or "
                                           "remove it from the child tables of BRA.ini.")
                                .arg(QDir::toNativeSeparators(m_live.folder()), child)
                                .arg(rows)
                                .arg(copy.key));

    CopyRestored result;
    const QString key = quoted(m_config.uniqueKey);
    const QStringList touched = tablesTouched();
    TableStore::Transaction tx(m_live, touched);
    QSqlQuery& held = m_live.execCached(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(m_mainTable, key),
                                        {copy.key}, {m_config.mainFile()});
    const bool exists = held.next() && held.value(0).toInt() > 0;
    held.finish();
    if (exists) {
        result.alreadyExists = true;
        return result;
    }
    QString table = m_config.mainFile(); // the one being written, for the message
    try {
        if (m_main->copy(QVariantList{copy.rowid} + stamp) != 1)
            throw PevoError(QStringLiteral("its main row is no longer in the set"));
        for (Child& c : m_children) {
            table = c.file;
            QSqlQuery& gone =
                m_live.execCached(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(c.table, key), {copy.key}, touched);
            result.orphansRemoved += gone.numRowsAffected();
            const QList<qint64> rows = m_index.rowids(c.file, id);
            if (c.copier->copy(QVariantList{rowidListValue(rows)} + stamp) != rows.size())
                throw PevoError(QStringLiteral("the set no longer holds the copy's %1 rows of it").arg(rows.size()));
        }
    } catch (const PevoError& e) {
        throw PevoError(QStringLiteral("%1 could not be restored into %2 of the data folder %3 (%4). Nothing of %1 "
                                       "was restored.")
                            .arg(copy.key, table, QDir::toNativeSeparators(m_live.folder()), e.message()));
    }
    tx.commit();
    return result;
}

} // namespace pevo
