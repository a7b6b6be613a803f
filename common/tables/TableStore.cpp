#include "tables/TableStore.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "schema/ServerTableSql.h"
#include "serverlink/ServerAddress.h"
#include "tables/FolderUpgrade.h"
#include "tables/RawStatement.h"
#include "tables/ServerHome.h"
#include "tables/SqliteConnection.h"
#include "tables/TableCheck.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>

#include <algorithm>

#include <sys/stat.h>

namespace pevo {

namespace {

// Debian's SQLite attaches at most ten files to one connection.
constexpr int kMaxAttached = 10;

// Qt's connection names are process-wide; a library that carries its own copy of this code
// (the inspection loader) has its own counter, so the store's address keeps the names apart.
QString nextConnectionName(const void* store)
{
    static QAtomicInt counter;
    return QStringLiteral("pevo-store-%1-%2").arg(counter.fetchAndAddRelaxed(1)).arg(quintptr(store), 0, 16);
}

// How a message names the folder of a table and what the user can do about a damaged one: the
// inspection store belongs to the inspection system and is filled again from its files.
struct FolderWords {
    QString folder, remedy;
};
FolderWords folderWords(const QString& tableName)
{
    const TableDef* def = schema::findTable(tableName);
    if (def && def->folder == TableFolder::InspectionStore)
        return {QStringLiteral("the inspection store"),
                QStringLiteral("Move the store folder aside and load the inspection files again, or restore the "
                               "folder from a backup.")};
    return {QStringLiteral("the data folder"),
            QStringLiteral("Run Database Repair, or restore the file from a backup.")};
}

} // namespace

// The table's name as the registry spells it, also when a file name is given.
static QString schemaNameOf(const QString& tableName);

TableStore::TableStore(const QString& location)
{
    if (isServerAddress(location)) {
        m_server = std::make_unique<ServerHome>(location);
        m_connection = m_server->database().connectionName();
        return;
    }
    m_folder = QDir(location).absolutePath();
    m_connection = nextConnectionName(this);
    const QFileInfo info(m_folder);
    if (info.exists() && !info.isDir())
        throw PevoError(QStringLiteral("%1 is a file, not a data folder. Name the folder that holds Pevo.DB.")
                            .arg(QDir::toNativeSeparators(m_folder)));
    if (!info.isDir())
        throw PevoError(QStringLiteral("The data folder %1 does not exist.").arg(QDir::toNativeSeparators(m_folder)));
    // A folder made by an earlier version is brought up to date before any table is used.
    schema::upgradeDataFolder(*this);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // A real file as the main database keeps a commit over several attached files all-or-nothing.
    const QString catalog = QDir(m_folder).filePath(QStringLiteral(".pevo-catalog.sqlite"));
    db.setDatabaseName(catalog);
    if (QFileInfo(catalog).isDir())
        throw PevoError(QStringLiteral("The helper file %1 of the data folder is a folder. It should hold no data: "
                                       "move the folder out of the data folder, and Pevo makes the file when the "
                                       "folder is opened again.")
                            .arg(QDir::toNativeSeparators(catalog)));
    if (!openSqlite(db))
        throw PevoError(
            QStringLiteral("Unable to open the data folder %1 (%2). Make sure your user may read and write in it.")
                .arg(QDir::toNativeSeparators(m_folder), db.lastError().databaseText()));
    QSqlQuery q(db);
    // The catalog holds no data; a damaged one would otherwise be blamed on the first table attached.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"))
        || !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        throw PevoError(QStringLiteral("The helper file %1 of the data folder cannot be used (%2). It holds no data: "
                                       "delete it, and Pevo makes a new one when the folder is opened again.")
                            .arg(QDir::toNativeSeparators(catalog), q.lastError().databaseText()));
    q.finish();
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

TableStore::~TableStore()
{
    {
        m_statements.clear();
        m_bulk.clear();
        QSqlDatabase db = database();
        if (db.isOpen()) {
            if (m_depth > 0)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            if (!m_server)
                db.close();
        }
    }
    if (m_server)
        m_server.reset(); // closes its connection
    else
        QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase TableStore::database() const
{
    return m_server ? m_server->database() : QSqlDatabase::database(m_connection, false);
}

QString TableStore::shownLocation() const { return m_server ? m_server->shown() : QDir::toNativeSeparators(m_folder); }

QString TableStore::quotedName(const QString& identifier) const
{
    return m_server ? serverName(identifier) : quoted(identifier);
}

QString TableStore::qualifiedTable(const QString& tableName) const
{
    const QString name = schemaNameOf(tableName);
    return m_server ? serverName(name) : quoted(name) + QLatin1Char('.') + quoted(name);
}

QString TableStore::rowIdName() const { return m_server ? kServerRowId : QStringLiteral("rowid"); }

QString TableStore::shownTable(const QString& tableName) const
{
    return m_server ? schemaNameOf(tableName) : QFileInfo(filePath(tableName)).fileName();
}

QString TableStore::filePath(const QString& tableName) const
{
    if (m_server)
        throw PevoError(QStringLiteral("Table %1 is on the server %2, which has no table files.")
                            .arg(schemaNameOf(tableName), m_server->shown()));
    const TableDef* def = schema::findTable(tableName);
    QString wanted = def ? def->fileName : tableName;
    if (QFileInfo(wanted).suffix().isEmpty())
        wanted += QStringLiteral(".DB");
    QStringList found;
    const QStringList files = QDir(m_folder).entryList(QDir::Files);
    for (const QString& f : files)
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            found << f;
    if (found.size() > 1)
        throw PevoError(
            QStringLiteral("Table %1 has %2 files in the data folder %3: %4. Pevo cannot tell which one holds "
                           "the table, so it changes neither. Move the wrong one out of the folder, then try again.")
                .arg(wanted)
                .arg(found.size())
                .arg(QDir::toNativeSeparators(m_folder), found.join(QStringLiteral(" and "))));
    return QDir(m_folder).filePath(found.isEmpty() ? wanted : found.first());
}

bool TableStore::tableExists(const QString& tableName) const
{
    return m_server ? m_server->tableExists(tableName) : QFileInfo::exists(filePath(tableName));
}

void TableStore::createTable(const TableDef& def)
{
    if (m_server) {
        m_server->createTable(def, m_depth > 0);
        return;
    }
    const QString path = filePath(def.tableName());
    if (QFileInfo::exists(path))
        throw PevoError(QStringLiteral("Table %1 already exists.").arg(QDir::toNativeSeparators(path)));
    const QString name = QStringLiteral("pevo-create-%1").arg(m_connection);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QString error;
        if (!openSqlite(db))
            error = db.lastError().text();
        else if (QSqlQuery q(db); !q.exec(createTableSql(def)))
            error = q.lastError().text();
        else
            for (const auto& [name, statement] : indexStatements(def))
                if (error.isEmpty() && !q.exec(statement))
                    error = q.lastError().text();
        db.close();
        if (!error.isEmpty()) {
            QFile::remove(path);
            QSqlDatabase::removeDatabase(name);
            throw PevoError(QStringLiteral("Unable to create table %1: %2").arg(def.fileName, error));
        }
    }
    QSqlDatabase::removeDatabase(name);
}

QStringList TableStore::tablesNamedIn(const QString& sql)
{
    static const QList<std::pair<QString, QRegularExpression>> words = [] {
        QList<std::pair<QString, QRegularExpression>> w;
        for (const TableDef& t : schema::allTables())
            w.append({t.tableName(),
                      QRegularExpression(
                          QStringLiteral("(?<![\\w.])%1(?!\\w)").arg(QRegularExpression::escape(t.tableName())),
                          QRegularExpression::CaseInsensitiveOption)});
        return w;
    }();
    static QHash<QString, QStringList> seen; // statements repeat; the scan is the costly part
    if (const auto it = seen.constFind(sql); it != seen.cend())
        return *it;
    QStringList names;
    for (const auto& [name, word] : words)
        if (sql.contains(name, Qt::CaseInsensitive) && word.match(sql).hasMatch())
            names << name;
    if (seen.size() > 1000)
        seen.clear();
    seen.insert(sql, names);
    return names;
}

void TableStore::attach(const QStringList& tables)
{
    for (const QString& t : tables)
        attachOne(t);
}

static QString schemaNameOf(const QString& tableName)
{
    static QHash<QString, QString> known; // asked for on every statement
    if (const auto it = known.constFind(tableName); it != known.cend())
        return *it;
    const TableDef* def = schema::findTable(tableName);
    const QString name = def ? def->tableName() : QFileInfo(tableName).completeBaseName();
    known.insert(tableName, name);
    return name;
}

bool TableStore::isAttached(const QString& tableName) const
{
    return m_attached.contains(schemaNameOf(tableName), Qt::CaseInsensitive);
}

void TableStore::attachOne(const QString& tableName)
{
    if (m_server)
        return; // every table of the database is there
    if (!m_attached.isEmpty() && m_attached.last() == tableName)
        return; // the table the last statement used
    const QString schemaName = schemaNameOf(tableName);
    for (int i = 0; i < m_attached.size(); ++i)
        if (m_attached[i].compare(schemaName, Qt::CaseInsensitive) == 0) {
            m_attached.move(i, m_attached.size() - 1);
            return;
        }
    if (m_depth > 0)
        throw PevoError(QStringLiteral("Table %1 was not made ready for this change.").arg(schemaName));
    const QString path = filePath(tableName);
    const QString shown = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile())
        throw PevoError(QStringLiteral("Table %1 is missing from %2 %3.")
                            .arg(shown, folderWords(tableName).folder, QDir::toNativeSeparators(m_folder)));
    const QString where = QDir::toNativeSeparators(m_folder);
    if (!QFileInfo(path).isReadable())
        throw PevoError(QStringLiteral("Table %1 in %2 %3 cannot be read: your user has no access to the file. Give "
                                       "your user read and write access to it (and to the folder), then try again.")
                            .arg(shown, folderWords(tableName).folder, where));
    std::unique_ptr<TableFileLock>& lock = m_locks[schemaName.toLower()];
    if (!lock)
        lock = std::make_unique<TableFileLock>();
    if (!lock->held() && !lock->acquire(path, TableFileLock::Mode::Shared))
        throw PevoError(QStringLiteral("Table %1 in %3 %2 is being changed by another program (its field "
                                       "set is being upgraded or the table repaired). Wait until that has finished, "
                                       "then try again.")
                            .arg(shown, QDir::toNativeSeparators(m_folder), folderWords(tableName).folder));
    while (!m_attached.isEmpty() && m_attached.size() + m_readOnly.size() >= kMaxAttached)
        detach(m_attached.first());

    QSqlQuery q(database());
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(quoted(schemaName)));
    q.addBindValue(path);
    if (!q.exec()) {
        if (isBusy(q.lastError()))
            throw failure(q.lastError(), QString(), {tableName});
        throw PevoError(QStringLiteral("Table %1 in %2 %3 cannot be opened (%4). %5")
                            .arg(shown, folderWords(tableName).folder, where, engineText(q.lastError()),
                                 folderWords(tableName).remedy));
    }
    m_attached << schemaName;

    QSqlQuery check(database());
    check.prepare(
        QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
            .arg(quoted(schemaName)));
    check.addBindValue(schemaName);
    const bool ok = check.exec() && check.next() && check.value(0).toInt() == 1;
    const QSqlError why = check.lastError();
    check.finish();
    if (!ok) {
        detach(schemaName);
        // A file another program holds locked is sound as far as anyone knows: it is not damage.
        if (isBusy(why))
            throw failure(why, QString(), {tableName});
        throw PevoError(
            QStringLiteral("Table %1 in the data folder %2 holds no table %3: the file is %4. Put the right file in "
                           "its place, for example from a backup; Database Repair cannot make a table of it.")
                .arg(shown, where, schemaName,
                     QFileInfo(path).size() == 0 ? QStringLiteral("empty")
                         : why.isValid()         ? QStringLiteral("no table file (%1)").arg(engineText(why))
                                                 : QStringLiteral("a table file of another table")));
    }
    useRollbackJournal(schemaName, shown);
    checkOnce(schemaName, path, shown);
}

// Fields and pages are judged once per file while the store is open: a file replaced meanwhile
// (restored, rebuilt) is another file and is judged again.
void TableStore::checkOnce(const QString& schemaName, const QString& path, const QString& shownName)
{
    const TableDef* def = schema::findTable(schemaName);
    struct stat st { };
    if (!def || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    const auto identity = std::pair<quint64, quint64>(st.st_dev, st.st_ino);
    const QString key = schemaName.toLower();
    if (const auto it = m_checked.constFind(key); it != m_checked.cend() && *it == identity)
        return;
    QSqlError failed;
    QString problem;
    try {
        problem = tableFileProblem(database(), schemaName, *def, &failed);
    } catch (const PevoError& e) {
        problem = QStringLiteral("its structure cannot be read (%1)").arg(e.message());
    }
    const QString where = QDir::toNativeSeparators(m_folder);
    if (failed.isValid() && !isBusy(failed))
        problem = QStringLiteral("its pages cannot be read (%1)").arg(engineText(failed));
    if (!problem.isEmpty() || failed.isValid()) {
        detach(schemaName);
        if (problem.isEmpty())
            throw PevoError(QStringLiteral("Table %1 in the data folder %2 is in use by another program (%3). "
                                           "Nothing was read or saved. Close the other program or wait until it is "
                                           "done, then try again.")
                                .arg(shownName, where, engineText(failed)));
        throw PevoError(QStringLiteral("Table %1 in the data folder %2 cannot be used: %3. Nothing was read from it. "
                                       "Run Database Repair (Tools menu) to check and rebuild the tables, or "
                                       "restore the file from a backup.")
                            .arg(shownName, where, problem));
    }
    m_checked.insert(key, identity);
}

// A file kept with a write-ahead log commits on its own, so a change over several tables could be
// left half done by a crash: such a file is switched back to a rollback journal, or refused.
void TableStore::useRollbackJournal(const QString& schemaName, const QString& shownName)
{
    const QString pragma = QStringLiteral("PRAGMA %1.journal_mode").arg(quoted(schemaName));
    QSqlQuery q(database());
    if (q.exec(pragma) && q.next() && q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return;
    q.finish();
    if (q.exec(pragma + QStringLiteral(" = DELETE")) && q.next()
        && q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
        return;
    const QString why = q.lastError().databaseText();
    q.finish();
    detach(schemaName);
    throw PevoError(
        QStringLiteral("Table %1 in the data folder %2 is kept with a write-ahead log (WAL), and it could not be "
                       "switched to the rollback journal Pevo needs to save changes over several tables whole%3. "
                       "Close every other program that uses %1, then try again.")
            .arg(shownName, QDir::toNativeSeparators(m_folder),
                 why.trimmed().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
}

void TableStore::detach(const QString& schema)
{
    m_statements.clear(); // prepared statements must not hold a file that is let go
    m_bulk.clear();
    QSqlQuery q(database());
    q.exec(QStringLiteral("DETACH DATABASE %1").arg(quoted(schema)));
    m_attached.removeAll(schema);
}

void TableStore::detachAll()
{
    if (m_depth > 0)
        throw PevoError(QStringLiteral("Tables cannot be released during a change."));
    if (m_server)
        return;
    while (!m_attached.isEmpty())
        detach(m_attached.first());
    while (!m_readOnly.isEmpty())
        releaseReadOnly(m_readOnly.first());
    m_locks.clear();
}

QString TableStore::attachReadOnly(const QString& path, const QStringList& keep)
{
    if (m_depth > 0)
        return {};
    QStringList kept;
    for (const QString& t : keep)
        kept << schemaNameOf(t);
    for (int i = 0; i < m_attached.size() && m_attached.size() + m_readOnly.size() >= kMaxAttached;) {
        if (kept.contains(m_attached[i], Qt::CaseInsensitive))
            ++i;
        else
            detach(m_attached[i]);
    }
    if (m_attached.size() + m_readOnly.size() >= kMaxAttached)
        return {};
    const QString schemaName = QStringLiteral("readonly%1").arg(++m_readOnlyCount);
    if (!pevo::attachReadOnly(database(), path, schemaName))
        return {};
    m_readOnly << schemaName;
    return schemaName;
}

void TableStore::releaseReadOnly(const QString& schema)
{
    if (!m_readOnly.contains(schema))
        return;
    detach(schema);
    m_readOnly.removeAll(schema);
}

QSqlQuery TableStore::exec(const QString& sql, const QVariantList& values, const QStringList& tables)
{
    attachFor(sql, tables);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // The server prepares no transaction or savepoint statement: those are sent as they are.
    if (m_server && values.isEmpty()) {
        if (!q.exec(sql))
            throw failure(q.lastError(), sql, tables);
        return q;
    }
    if (!q.prepare(sql))
        throw failure(q.lastError(), sql, tables);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw failure(q.lastError(), sql, tables);
    return q;
}

// What went wrong, naming the table files and what the user can do where that is known.
PevoError TableStore::failure(const QSqlError& e, const QString& sql, const QStringList& tables) const
{
    QStringList involved = tables.isEmpty() ? tablesNamedIn(sql) : tables;
    if (m_server) {
        m_conflict = ServerHome::isConflict(e);
        return m_server->failure(e, involved);
    }
    if (involved.isEmpty()) // e.g. a commit: every table of the change
        involved = m_attached;
    QStringList files, replaced;
    for (const QString& t : involved) {
        files << QFileInfo(filePath(t)).fileName();
        if (isAttached(t) && fileReplaced(database(), schemaNameOf(t)))
            replaced << files.last();
    }
    const QString which = QStringLiteral("%1 in the data folder %2")
                              .arg(files.join(QStringLiteral(", ")), QDir::toNativeSeparators(m_folder));
    if (isBusy(e))
        return PevoError(
            QStringLiteral("Table %1 is in use by another program (%2). Nothing of this step was saved. Close "
                           "the other program or wait until it is done, then try again.")
                .arg(which, e.databaseText()));
    // SQLite's primary result codes; extended codes keep them in the low byte.
    enum { ReadOnly = 8, CantOpen = 14 };
    switch (e.nativeErrorCode().toInt() & 0xff) {
    case ReadOnly:
    case CantOpen:
        if (!replaced.isEmpty())
            return PevoError(
                QStringLiteral(
                    "Table %1 in the data folder %2 was replaced or removed by another program while this "
                    "program had it open. Nothing of this step was saved. Close this program and start it again: it "
                    "then works on the table now in the folder.")
                    .arg(replaced.join(QStringLiteral(", ")), QDir::toNativeSeparators(m_folder)));
        return PevoError(
            QStringLiteral(
                "Table %1 cannot be changed (%2): the file or the folder is read-only for you. "
                "Nothing of this step was saved. Give your user write access to the folder and its files, or "
                "copy the folder to a place you can write and point PEVODATA at it with Relocar.")
                .arg(which, e.databaseText()));
    default:
        return PevoError(QStringLiteral("Database error: %1 (table %2)").arg(engineText(e), which));
    }
}

QSqlQuery& TableStore::execCached(const QString& sql, const QVariantList& values, const QStringList& tables)
{
    attachFor(sql, tables);
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw failure(q.lastError(), sql, tables);
        it = m_statements.insert(sql, q);
    }
    QSqlQuery& q = *it;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw failure(q.lastError(), sql, tables);
    return q;
}

int TableStore::execBulk(const QString& sql, const QVariantList& values, const QStringList& tables)
{
    if (m_server)
        return execCached(sql, values, tables).numRowsAffected();
    // A kept statement's tables are attached: letting a table go drops every kept statement.
    auto it = m_bulk.find(sql);
    if (it == m_bulk.end())
        attachFor(sql, tables);
    try {
        if (it == m_bulk.end())
            it = m_bulk.emplace(sql, std::make_unique<RawStatement>(database(), sql)).first;
        it->second->start(values);
        it->second->next();
        return it->second->changes();
    } catch (const PevoError&) {
        throw failure(engineError(database()), sql, tables);
    }
}

void TableStore::attachFor(const QString& sql, const QStringList& tables)
{
    if (!tables.isEmpty()) {
        attach(tables);
        return;
    }
    for (const QString& t : tablesNamedIn(sql)) {
        // A word that merely looks like a table (a field named like one) must not break a running change.
        if (m_depth == 0 || isAttached(t))
            attachOne(t);
    }
}

QSqlQuery TableStore::execNamed(const QString& sql, const QVariantMap& values)
{
    attach(tablesNamedIn(sql));
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(q.lastError(), sql, {});
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        throw failure(q.lastError(), sql, {});
    return q;
}

TableStore::Transaction::Transaction(TableStore& store, const QStringList& tables, Kind kind) : m_store(store)
{
    if (store.m_depth == 0) {
        store.attach(tables);
        // A deferred change that reads first and then writes fails at once when another program
        // reads meanwhile (SQLite does not wait where waiting could deadlock); taking the write
        // locks up front lets it wait for them instead.
        if (store.m_server)
            store.exec(ServerHome::beginStatement(kind == Kind::Change));
        else
            store.exec(kind == Kind::Change ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else {
        store.attach(tables); // must already be attached: throws otherwise
    }
    m_level = ++store.m_depth;
    if (m_level > 1)
        store.exec(QStringLiteral("SAVEPOINT pevo_%1").arg(m_level));
}

TableStore::Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        if (m_level > 1) {
            m_store.exec(QStringLiteral("ROLLBACK TO pevo_%1").arg(m_level));
            m_store.exec(QStringLiteral("RELEASE pevo_%1").arg(m_level));
        } else {
            m_store.exec(QStringLiteral("ROLLBACK"));
        }
    } catch (const PevoError&) {
        // nothing more can be done from a destructor; SQLite rolls back an open transaction on close
    }
    --m_store.m_depth;
    m_store.rolledBack(m_level);
}

void TableStore::Transaction::commit()
{
    if (m_level > 1)
        m_store.exec(QStringLiteral("RELEASE pevo_%1").arg(m_level));
    else
        m_store.exec(QStringLiteral("COMMIT"));
    m_done = true;
    --m_store.m_depth;
    // What was written inside stays pending in the enclosing change, if any.
    if (m_level == 1)
        m_store.m_rereads.clear();
    for (Reread& r : m_store.m_rereads)
        r.level = std::min(r.level, m_level - 1);
}

qint64 TableStore::insertRow(const QString& sql, const QVariantList& values, const QString& table,
                             const QString& autoIncField, QVariant* autoInc)
{
    if (!m_server) {
        const qint64 rowid = execCached(sql, values, {table}).lastInsertId().toLongLong();
        // An autoinc field is the row's number in a table file.
        if (autoInc)
            *autoInc = rowid;
        return rowid;
    }
    QString returning = QStringLiteral(" returning ") + kServerRowId;
    if (!autoIncField.isEmpty())
        returning += QStringLiteral(", ") + serverName(autoIncField);
    QSqlQuery& q = execCached(sql + returning, values, {table});
    if (!q.next())
        throw PevoError(QStringLiteral("The server %1 gave no number for the row added to table %2.")
                            .arg(m_server->shown(), schemaNameOf(table)));
    const qint64 rowid = q.value(0).toLongLong();
    if (autoInc)
        *autoInc = autoIncField.isEmpty() ? QVariant(rowid) : q.value(1);
    q.finish();
    return rowid;
}

void TableStore::runChange(const QStringList& tables, const std::function<void()>& change)
{
    // A collision needs another user's change at the same moment; a few tries outlast it.
    constexpr int kTries = 5;
    for (int attempt = 1;; ++attempt) {
        m_conflict = false;
        try {
            Transaction tx(*this, tables);
            change();
            tx.commit();
            return;
        } catch (const PevoError&) {
            if (!m_server || m_depth > 0 || !m_conflict || attempt == kTries)
                throw;
        }
    }
}

void TableStore::lockKeyForChange(const QString& key)
{
    if (!m_server)
        return;
    // The two-number form keeps these locks apart from one-number advisory locks of other uses.
    constexpr int kChangeLockSpace = 0x5065; // "Pe"
    exec(QStringLiteral("select pg_advisory_xact_lock(%1, hashtext(?))").arg(kChangeLockSpace), {key});
}

void TableStore::onRollback(const void* owner, std::function<void()> reread)
{
    if (m_depth == 0)
        return;
    for (Reread& r : m_rereads)
        if (r.owner == owner) {
            r.level = std::max(r.level, m_depth);
            return;
        }
    m_rereads.append(Reread{owner, m_depth, std::move(reread)});
}

void TableStore::forget(const void* owner)
{
    m_rereads.removeIf([owner](const Reread& r) { return r.owner == owner; });
    m_readers.removeIf([owner](const auto& r) { return r.first == owner; });
}

void TableStore::addReader(const void* owner, std::function<void(const QString& table)> changed)
{
    m_readers.append({owner, std::move(changed)});
}

void TableStore::tableChanged(const QString& table, const void* by)
{
    // A copy: a reader told may open or close others.
    const auto readers = m_readers;
    for (const auto& [owner, changed] : readers)
        if (owner != by)
            changed(table);
}

void TableStore::rolledBack(int level)
{
    QList<Reread> due;
    for (Reread& r : m_rereads)
        if (r.level >= level) {
            due << r;
            r.level = level - 1; // still pending in the enclosing change
        }
    m_rereads.removeIf([](const Reread& r) { return r.level < 1; });
    for (const Reread& r : due)
        r.run();
}

} // namespace pevo
