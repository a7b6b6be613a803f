#include "tables/TableStore.h"

#include "errors/PevoError.h"
#include "schema/FolderUpgrade.h"
#include "schema/SchemaRegistry.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>

namespace pevo {

namespace {

// Debian's SQLite attaches at most ten files to one connection.
constexpr int kMaxAttached = 10;

QString quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("pevo-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TableStore::TableStore(const QString& dataFolder)
    : m_folder(QDir(dataFolder).absolutePath()), m_connection(nextConnectionName())
{
    if (!QFileInfo(m_folder).isDir())
        throw PevoError(QStringLiteral("The data folder %1 does not exist.").arg(QDir::toNativeSeparators(m_folder)));
    // A folder made by an earlier version is brought up to date before any table is used.
    schema::upgradeDataFolder(*this);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // A real file as the main database keeps a commit over several attached files all-or-nothing.
    db.setDatabaseName(QDir(m_folder).filePath(QStringLiteral(".pevo-catalog.sqlite")));
    if (!db.open())
        throw PevoError(QStringLiteral("Unable to open the data folder %1: %2")
                            .arg(QDir::toNativeSeparators(m_folder), db.lastError().text()));
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

TableStore::~TableStore()
{
    {
        m_statements.clear();
        QSqlDatabase db = database();
        if (db.isOpen()) {
            if (m_depth > 0)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase TableStore::database() const { return QSqlDatabase::database(m_connection, false); }

QString TableStore::filePath(const QString& tableName) const
{
    const TableDef* def = schema::findTable(tableName);
    QString wanted = def ? def->fileName : tableName;
    if (QFileInfo(wanted).suffix().isEmpty())
        wanted += QStringLiteral(".DB");
    const QStringList files = QDir(m_folder).entryList(QDir::Files);
    for (const QString& f : files)
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return QDir(m_folder).filePath(f);
    return QDir(m_folder).filePath(wanted);
}

bool TableStore::tableExists(const QString& tableName) const { return QFileInfo::exists(filePath(tableName)); }

void TableStore::createTable(const TableDef& def)
{
    const QString path = filePath(def.tableName());
    if (QFileInfo::exists(path))
        throw PevoError(QStringLiteral("Table %1 already exists.").arg(QDir::toNativeSeparators(path)));
    const QString name = QStringLiteral("pevo-create-%1").arg(m_connection);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QString error;
        if (!db.open())
            error = db.lastError().text();
        else if (QSqlQuery q(db); !q.exec(createTableSql(def)))
            error = q.lastError().text();
        else if (const QString index = createOrderIndexSql(def); !index.isEmpty() && !q.exec(index))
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
                      QRegularExpression(QStringLiteral("(?<![\\w.])%1(?!\\w)").arg(QRegularExpression::escape(t.tableName())),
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
        throw PevoError(QStringLiteral("Table %1 is missing from the data folder %2.")
                            .arg(shown, QDir::toNativeSeparators(m_folder)));
    while (m_attached.size() >= kMaxAttached)
        detach(m_attached.first());

    QSqlQuery q(database());
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(quoted(schemaName)));
    q.addBindValue(path);
    if (!q.exec())
        throw PevoError(QStringLiteral("Table %1 cannot be opened: %2").arg(shown, q.lastError().text()));
    m_attached << schemaName;

    QSqlQuery check(database());
    check.prepare(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                      .arg(quoted(schemaName)));
    check.addBindValue(schemaName);
    const bool ok = check.exec() && check.next() && check.value(0).toInt() == 1;
    const QString why = check.lastError().text();
    check.finish();
    if (!ok) {
        detach(schemaName);
        throw PevoError(QStringLiteral("Table %1 cannot be opened: it is not a table file%2")
                            .arg(shown, why.trimmed().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
    }
}

void TableStore::detach(const QString& schema)
{
    m_statements.clear(); // prepared statements must not hold a file that is let go
    QSqlQuery q(database());
    q.exec(QStringLiteral("DETACH DATABASE %1").arg(quoted(schema)));
    m_attached.removeAll(schema);
}

void TableStore::detachAll()
{
    if (m_depth > 0)
        throw PevoError(QStringLiteral("Tables cannot be released during a change."));
    while (!m_attached.isEmpty())
        detach(m_attached.first());
}

QSqlQuery TableStore::exec(const QString& sql, const QVariantList& values, const QStringList& tables)
{
    attachFor(sql, tables);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw PevoError(QStringLiteral("Database error: %1").arg(q.lastError().text()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw PevoError(QStringLiteral("Database error: %1").arg(q.lastError().text()));
    return q;
}

QSqlQuery& TableStore::execCached(const QString& sql, const QVariantList& values, const QStringList& tables)
{
    attachFor(sql, tables);
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw PevoError(QStringLiteral("Database error: %1").arg(q.lastError().text()));
        it = m_statements.insert(sql, q);
    }
    QSqlQuery& q = *it;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw PevoError(QStringLiteral("Database error: %1").arg(q.lastError().text()));
    return q;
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
        throw PevoError(QStringLiteral("Database error: %1").arg(q.lastError().text()));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        throw PevoError(QStringLiteral("Database error: %1").arg(q.lastError().text()));
    return q;
}

TableStore::Transaction::Transaction(TableStore& store, const QStringList& tables) : m_store(store)
{
    if (store.m_depth == 0) {
        store.attach(tables);
        store.exec(QStringLiteral("BEGIN"));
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
}

void TableStore::Transaction::commit()
{
    if (m_level > 1)
        m_store.exec(QStringLiteral("RELEASE pevo_%1").arg(m_level));
    else
        m_store.exec(QStringLiteral("COMMIT"));
    m_done = true;
    --m_store.m_depth;
}

} // namespace pevo
