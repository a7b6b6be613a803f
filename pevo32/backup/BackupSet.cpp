#include "backup/BackupSet.h"

#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "schema/SchemaRegistry.h"
#include "tables/RawStatement.h"
#include "tables/SqliteConnection.h"
#include "tables/TableFile.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QTime>

namespace pevo {

const QString kTimeBack = QStringLiteral("TimeBack");
const QString kDateBack = QStringLiteral("DateBack");

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("pevo-backup-set-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString baseName(const QString& fileName) { return QFileInfo(fileName).completeBaseName(); }

// Walks two row streams ordered by the key in column 0 and then row order, side by side: the
// first subject whose rows do not match one for one, and the field that differs (empty when the
// rows themselves are missing or too many). Empty subject when everything matches.
std::pair<QString, QString> firstMismatch(RawStatement& live, RawStatement& copy, const QStringList& fields)
{
    bool liveRow = live.next();
    bool copyRow = copy.next();
    while (liveRow || copyRow) {
        if (!liveRow || !copyRow || !live.sameStored(0, copy, 0)) {
            const bool liveFirst = liveRow && (!copyRow || live.text(0).toUtf8() < copy.text(0).toUtf8());
            return {liveFirst ? live.text(0) : copy.text(0), QString()};
        }
        for (int c = 1; c <= fields.size(); ++c)
            if (!live.sameStored(c, copy, c))
                return {live.text(0), fields[c - 1]};
        liveRow = live.next();
        copyRow = copy.next();
    }
    return {};
}

} // namespace

bool hasField(const QList<FieldDef>& fields, const QString& name)
{
    for (const FieldDef& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString jsonText(const QJsonArray& values)
{
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

QString tablePath(const QString& folder, const QString& fileName)
{
    const QString found = findFileNoCase(folder, fileName);
    return found.isEmpty() ? QDir(folder).filePath(fileName) : found;
}

QList<FieldDef> liveTableFields(const QString& liveFolder, const QString& fileName)
{
    if (const TableDef* def = schema::findTable(fileName))
        return def->fields;
    const QString path = tablePath(liveFolder, fileName);
    TableFile file(path, TableFile::Access::ReadOnly);
    const QString table = file.tableName(baseName(fileName));
    if (table.isEmpty())
        throw PevoError(
            QStringLiteral("%1 holds no table %2.").arg(QDir::toNativeSeparators(path), baseName(fileName)));
    return declaredFields(file.database(), QStringLiteral("main"), table);
}

TableDef backupSetTableDef(const QString& fileName, const QList<FieldDef>& liveFields)
{
    TableDef def{fileName, liveFields, {}, {}};
    def.fields << text(kTimeBack, 5) << date(kDateBack);
    return def;
}

void createSetTables(const QString& folder, const QList<TableDef>& defs)
{
    for (const TableDef& def : defs) {
        const QString target = QDir(folder).filePath(def.fileName);
        const QString partial = QDir(folder).filePath(QLatin1Char('.') + def.fileName + QStringLiteral(".creating"));
        QFile::remove(partial); // left by a run that was cut short
        try {
            TableFile file(partial);
            // A file not yet in its place needs no journal: cut short, it is removed or made anew.
            // Its commit is on disk before it is renamed into place.
            file.run(QStringLiteral("PRAGMA journal_mode=OFF"));
            file.run(createTableSql(def));
        } catch (const PevoError& e) {
            QFile::remove(partial);
            throw PevoError(QStringLiteral("The backup table %1 cannot be created (%2). Make sure the folder can be "
                                           "written.")
                                .arg(QDir::toNativeSeparators(target), e.message()));
        }
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            throw PevoError(QStringLiteral("The backup table %1 cannot be created: the name cannot be taken in %2.")
                                .arg(def.fileName, QDir::toNativeSeparators(folder)));
        }
    }
    syncFolder(folder);
}

QString whyNoBackupSet(const QString& folder, const BraConfig& config)
{
    const QString path = findFileNoCase(folder, config.mainFile());
    if (path.isEmpty())
        return QStringLiteral("it holds no %1").arg(config.mainFile());
    const QString shown = QDir::toNativeSeparators(path);
    try {
        TableFile file(path, TableFile::Access::ReadOnly);
        const QString table = file.tableName(baseName(config.mainFile()));
        if (table.isEmpty())
            return QStringLiteral("%1 holds no table %2").arg(shown, baseName(config.mainFile()));
        const QStringList columns = file.columns(table);
        if (columns.contains(kTimeBack, Qt::CaseInsensitive) || columns.contains(kDateBack, Qt::CaseInsensitive))
            return {};
        return QStringLiteral("it holds Pevo tables, not a backup set: %1 has no backup date and time").arg(shown);
    } catch (const PevoError& e) {
        return QStringLiteral("%1 cannot be read as a table file (%2)").arg(shown, e.message());
    }
}

bool holdsBackupSet(const QString& folder, const BraConfig& config) { return whyNoBackupSet(folder, config).isEmpty(); }

QString runTimeText(const QTime& time) { return time.toString(QStringLiteral("HH:mm")); }

QString identityCondition(const BraConfig& config)
{
    return QStringLiteral("%1 = ? AND %2 = ? AND %3 = ?")
        .arg(quoted(config.uniqueKey), quoted(kTimeBack), quoted(kDateBack));
}

QVariantList identityValues(const CopyIdentity& id) { return {id.key, id.timeBack, id.dateBack.toString(Qt::ISODate)}; }

RecordCopier::RecordCopier(const TableSide& source, const QString& where, const TableSide& target,
                           const QStringList& leaveOut, const QStringList& extra)
{
    QStringList from, to;
    for (const FieldDef& f : source.fields) {
        if (f.type == FieldType::AutoInc || leaveOut.contains(f.name, Qt::CaseInsensitive)
            || extra.contains(f.name, Qt::CaseInsensitive) || !hasField(target.fields, f.name))
            continue;
        from << quoted(f.name);
        to << quoted(f.name);
    }
    m_fields = int(from.size());
    if (from.isEmpty())
        return;
    QStringList marks;
    for (const QString& e : extra) {
        to << quoted(e);
        marks << QStringLiteral("?");
    }
    const QString filter = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    const QString into = QStringLiteral("INSERT INTO %1 (%2) ").arg(target.table, to.join(QLatin1String(", ")));
    if (source.db.connectionName() == target.db.connectionName()) {
        // The extra values come first among the parameters, then those of the condition.
        m_insert = std::make_unique<RawStatement>(
            target.db,
            into
                + QStringLiteral("SELECT %1 FROM %2%3 ORDER BY rowid")
                      .arg((from + marks).join(QLatin1String(", ")), source.table, filter));
        return;
    }
    m_select = std::make_unique<RawStatement>(
        source.db,
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY rowid").arg(from.join(QLatin1String(", ")), source.table, filter));
    for (int i = 0; i < m_fields; ++i)
        marks << QStringLiteral("?");
    m_insert = std::make_unique<RawStatement>(
        target.db, into + QStringLiteral("VALUES (%1)").arg(marks.join(QLatin1String(", "))));
}

RecordCopier::~RecordCopier() = default;

int RecordCopier::copy(const QVariantList& values, const QVariantList& extraValues)
{
    if (!m_insert)
        return 0;
    if (!m_select) {
        m_insert->start(extraValues);
        m_insert->bind(values, int(extraValues.size()) + 1);
        m_insert->next();
        return m_insert->changes();
    }
    m_select->start(values);
    int copied = 0;
    while (m_select->next()) {
        m_insert->start(extraValues, m_fields + 1);
        for (int i = 0; i < m_fields; ++i)
            m_insert->bindStored(i + 1, *m_select, i);
        m_insert->next();
        ++copied;
    }
    return copied;
}

QString differenceFromLive(const QString& setFile, const QString& liveFile, const BraConfig& config,
                           const QStringList& fields, const QList<CopyIdentity>& copies)
{
    if (!QFileInfo(setFile).isFile())
        throw PevoError(QStringLiteral("%1 is not there").arg(QDir::toNativeSeparators(setFile)));
    TableFile set(setFile, TableFile::Access::ReadOnly);
    const QString setTable = set.tableName(baseName(setFile));
    set.run(QStringLiteral("ATTACH DATABASE ? AS live"), {liveFile});
    QSqlQuery named = set.run(QStringLiteral("SELECT name FROM live.sqlite_master WHERE type = 'table' AND name = ? "
                                             "COLLATE NOCASE"),
                              {baseName(liveFile)});
    const QString liveTable = named.next() ? named.value(0).toString() : baseName(liveFile);
    named.finish();
    QJsonArray ids, keys;
    for (const CopyIdentity& id : copies) {
        ids.append(QJsonArray{id.key, id.timeBack, id.dateBack.toString(Qt::ISODate)});
        keys.append(id.key);
    }
    const QString key = quoted(config.uniqueKey);
    QStringList columns{key};
    for (const QString& f : fields)
        columns << quoted(f);
    // Both sides in the same order, each subject's rows in row order, walked side by side: the
    // rows of a subject must match one for one, every field of the same kind and byte for byte.
    RawStatement live(set.database(),
                      QStringLiteral("SELECT %1 FROM live.%2 WHERE %3 IN (SELECT value FROM "
                                     "json_each(?)) ORDER BY %3 COLLATE BINARY, rowid")
                          .arg(columns.join(QLatin1String(", ")), quoted(liveTable), key));
    RawStatement copy(
        set.database(),
        QStringLiteral("SELECT %1 FROM main.%2 WHERE (%3, %4, %5) IN (SELECT value ->> 0, value ->> 1, "
                       "value ->> 2 FROM json_each(?)) ORDER BY %3 COLLATE BINARY, rowid")
            .arg(columns.join(QLatin1String(", ")), quoted(setTable), key, quoted(kTimeBack), quoted(kDateBack)));
    live.start({jsonText(keys)});
    copy.start({jsonText(ids)});
    const auto [subject, differs] = firstMismatch(live, copy, fields);
    if (subject.isEmpty())
        return {};
    // A row missing or added shows as a field that differs further on: the counts come first.
    CopyIdentity id{subject, {}, {}};
    for (const CopyIdentity& c : copies)
        if (c.key == subject)
            id = c;
    QSqlQuery held = set.run(
        QStringLiteral("SELECT count(*) FROM main.%1 WHERE %2").arg(quoted(setTable), identityCondition(config)),
        identityValues(id));
    QSqlQuery had =
        set.run(QStringLiteral("SELECT count(*) FROM live.%1 WHERE %2 = ?").arg(quoted(liveTable), key), {subject});
    const qint64 heldRows = held.next() ? held.value(0).toLongLong() : 0;
    const qint64 hadRows = had.next() ? had.value(0).toLongLong() : 0;
    const QString what = heldRows != hadRows || differs.isEmpty()
        ? QStringLiteral("holds %1 of its %2 rows").arg(heldRows).arg(hadRows)
        : QStringLiteral("the field %1 differs").arg(differs);
    return QStringLiteral("%1 of %2: %3").arg(QDir::toNativeSeparators(setFile), subject, what);
}

QString rowidListCondition() { return QStringLiteral("rowid IN (SELECT value FROM json_each(?))"); }

QVariant rowidListValue(const QList<qint64>& rowids)
{
    QStringList numbers;
    for (qint64 r : rowids)
        numbers << QString::number(r);
    return QStringLiteral("[%1]").arg(numbers.join(QLatin1Char(',')));
}

CopyRowIndex::CopyRowIndex(BackupSetConnection& set, const BraConfig& config)
{
    BackupSetConnection::Transaction reading(set, BackupSetConnection::Transaction::Kind::Read);
    for (const QString& file : set.tables()) {
        const QString sql =
            QStringLiteral("SELECT rowid, %1, %2, %3 FROM %4 ORDER BY rowid")
                .arg(quoted(config.uniqueKey), quoted(kTimeBack), quoted(kDateBack), set.qualified(file));
        std::unique_ptr<RawStatement> q;
        try {
            q = std::make_unique<RawStatement>(set.database(), sql);
            q->start({});
            auto& rows = m_rows[file.toLower()];
            while (q->next())
                rows[identityText(q->text(1), q->text(2), q->text(3))] << q->integer(0);
        } catch (const PevoError&) {
            q.reset();
            set.run(sql); // the set's own words, naming the file at fault
            throw;
        }
    }
}

QList<qint64> CopyRowIndex::rowids(const QString& fileName, const CopyIdentity& id) const
{
    const auto table = m_rows.find(fileName.toLower());
    if (table == m_rows.end())
        return {};
    return table->second.value(identityText(id.key, id.timeBack, id.dateBack.toString(Qt::ISODate)));
}

QString CopyRowIndex::identityText(const QString& key, const QString& time, const QString& date)
{
    return key + QChar(0x1f) + time + QChar(0x1f) + date;
}

BackupSetConnection::BackupSetConnection(const QString& folder, const BraConfig& config, Access access)
    : m_folder(QDir(folder).absolutePath()), m_connection(nextConnectionName())
{
    const QString mainPath = findFileNoCase(m_folder, config.mainFile());
    if (mainPath.isEmpty())
        throw PevoError(QStringLiteral("The folder %1 holds no backup set: %2 is missing.")
                            .arg(QDir::toNativeSeparators(m_folder), config.mainFile()));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(mainPath);
    // Read-only also means that a file gone from its place is not made anew, empty.
    if (access == Access::ReadOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!openSqlite(db))
        throw PevoError(QStringLiteral("The backup table %1 cannot be opened (%2).")
                            .arg(QDir::toNativeSeparators(mainPath), db.lastError().text()));
    if (access == Access::ReadWrite) {
        run(QStringLiteral("PRAGMA journal_mode=DELETE"));
        run(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    lock(mainPath);
    const auto attachTable = [this, &config](const QString& schemaName, const QString& fileName, const QString& path) {
        QSqlQuery q = run(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name = ? "
                                         "COLLATE NOCASE")
                              .arg(quoted(schemaName)),
                          {baseName(fileName)});
        if (!q.next())
            throw PevoError(QStringLiteral("%1 is no backup table: it holds no table %2.")
                                .arg(QDir::toNativeSeparators(path), baseName(fileName)));
        const QString table = q.value(0).toString();
        q.finish();
        // Without these a copy cannot be told apart, and no row of the table could be found.
        const QList<FieldDef> fields = declaredFields(database(), schemaName, table);
        for (const QString& needed : QStringList{config.uniqueKey, kTimeBack, kDateBack})
            if (!hasField(fields, needed))
                throw PevoError(QStringLiteral("%1 is no backup table: it has no field %2. Restore from another "
                                               "copy of the set.")
                                    .arg(QDir::toNativeSeparators(path), needed));
        m_files << fileName;
        m_names[fileName.toLower()] = {schemaName, table};
    };
    attachTable(QStringLiteral("main"), config.mainFile(), mainPath);
    for (const QString& child : config.childTables) {
        const QString file = tableFileName(child);
        const QString path = findFileNoCase(m_folder, file);
        if (path.isEmpty() || has(file))
            continue;
        lock(path);
        try {
            run(QStringLiteral("ATTACH DATABASE ? AS %1").arg(quoted(baseName(file))), {path});
            if (access == Access::ReadWrite)
                run(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(quoted(baseName(file))));
            attachTable(baseName(file), file, path);
        } catch (const PevoError& e) {
            throw PevoError(QStringLiteral("The backup table %1 cannot be opened: %2")
                                .arg(QDir::toNativeSeparators(path), e.message()));
        }
    }
}

BackupSetConnection::~BackupSetConnection()
{
    {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void BackupSetConnection::lock(const QString& path)
{
    auto l = std::make_unique<TableFileLock>();
    if (!l->acquire(path, TableFileLock::Mode::Shared))
        throw PevoError(QStringLiteral("The backup table %1 is being changed by another program. Wait until it has "
                                       "finished, then try again.")
                            .arg(QDir::toNativeSeparators(path)));
    m_locks[path] = std::move(l);
}

QSqlDatabase BackupSetConnection::database() const { return QSqlDatabase::database(m_connection, false); }

QSqlQuery BackupSetConnection::run(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = database();
    try {
        return runStatement(db, sql, values);
    } catch (const PevoError& e) {
        throw PevoError(QStringLiteral("The backup set in %1 cannot be used (%2%3). Make sure the folder can be read "
                                       "and written.")
                            .arg(QDir::toNativeSeparators(m_folder), e.message(), damagedFileNote()));
    }
}

QString BackupSetConnection::damagedFileNote()
{
    // A statement over several files names none of them when one is damaged: find it.
    QSqlDatabase db = database();
    for (const auto& [file, names] : m_names) {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(quoted(names.first))))
            return QStringLiteral(": %1 cannot be read")
                .arg(QDir::toNativeSeparators(findFileNoCase(m_folder, file).isEmpty()
                                                  ? QDir(m_folder).filePath(file)
                                                  : findFileNoCase(m_folder, file)));
    }
    return {};
}

QString BackupSetConnection::attachSource(const QString& path)
{
    const QString schemaName = QStringLiteral("source%1").arg(m_sources + 1);
    if (!attachReadOnly(database(), path, schemaName))
        return {};
    ++m_sources;
    return schemaName;
}

bool BackupSetConnection::has(const QString& fileName) const { return m_names.count(fileName.toLower()) > 0; }

QString BackupSetConnection::qualified(const QString& fileName) const
{
    const auto it = m_names.find(fileName.toLower());
    return it == m_names.end() ? QString() : quoted(it->second.first) + QLatin1Char('.') + quoted(it->second.second);
}

QString BackupSetConnection::tableName(const QString& fileName) const
{
    const auto it = m_names.find(fileName.toLower());
    return it == m_names.end() ? QString() : it->second.second;
}

TableSide BackupSetConnection::side(const QString& fileName)
{
    const QString table = qualified(fileName);
    if (table.isEmpty())
        throw PevoError(QStringLiteral("The backup set in %1 holds no table %2.")
                            .arg(QDir::toNativeSeparators(m_folder), fileName));
    const auto& [schemaName, name] = m_names.at(fileName.toLower());
    QSqlDatabase db = database();
    return {db, table, declaredFields(db, schemaName, name)};
}

BackupSetConnection::Transaction::Transaction(BackupSetConnection& set, Kind kind) : m_set(set)
{
    m_set.run(kind == Kind::Change ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

BackupSetConnection::Transaction::~Transaction()
{
    if (!m_done)
        QSqlQuery(m_set.database()).exec(QStringLiteral("ROLLBACK"));
}

void BackupSetConnection::Transaction::commit()
{
    m_set.run(QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace pevo
