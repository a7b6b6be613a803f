#pragma once

#include "schema/TableDef.h"
#include "tables/TableFileLock.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>

namespace pevo {

class PevoError;
class RawStatement;
class ServerHome;

// The tables of one data folder, each an SQLite file holding one table named after the file.
// One connection serves them all: a table file is attached under its table name when a
// statement needs it, so queries name tables without a path. Errors are thrown as PevoError.
// A server address (isServerAddress) opens the tables of a PostgreSQL database instead
// (ServerHome): statements read the same there, as tables and fields are named unquoted or
// through quotedName() and rows through rowIdName().
class TableStore {
public:
    explicit TableStore(const QString& location);
    ~TableStore();
    TableStore(const TableStore&) = delete;
    TableStore& operator=(const TableStore&) = delete;

    // The data folder; empty for a server home, which has no files.
    QString folder() const { return m_folder; }
    bool isServer() const { return m_server != nullptr; }
    // Where the tables are as it may be shown: the folder, or the server without any password.
    QString shownLocation() const;

    // A registry name quoted as this home holds it: "VKEY" in files, "vkey" on the server.
    QString quotedName(const QString& identifier) const;
    // A registry table as statements built from its name address it.
    QString qualifiedTable(const QString& tableName) const;
    // The column that tells a table's rows apart: rowid in files, pevo_rowid on the server.
    QString rowIdName() const;

    // Path of a table's file, found in any letter case; for a missing file the registry's spelling.
    // Two files that both match the name are an error: which one holds the table is not known.
    // A data folder's only: a server home has no files.
    QString filePath(const QString& tableName) const;
    // The table as a message names it: its file's name, or on the server its table name.
    QString shownTable(const QString& tableName) const;
    bool tableExists(const QString& tableName) const;

    // Creates the table's file from its definition; an existing file is an error.
    void createTable(const TableDef& def);

    // Runs one statement with bound values after attaching `tables`, or when none are given,
    // the tables the statement names.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}, const QStringList& tables = {});
    // Same, keeping the prepared statement for the next run of the same text. The reference is
    // valid until the next statement.
    QSqlQuery& execCached(const QString& sql, const QVariantList& values, const QStringList& tables);

    // Same for a change run for very many rows (a load of a large file): the statement is kept on
    // the engine and the values bound there, without the driver's cost per value. Returns the
    // number of rows it changed.
    int execBulk(const QString& sql, const QVariantList& values, const QStringList& tables);

    // Same with named values (":sgrevkey").
    QSqlQuery execNamed(const QString& sql, const QVariantMap& values);

    // Runs an INSERT of one row into `table`; gives the row's identity (rowIdName) and, when
    // `autoIncField` is named, the number the table gave that field in *autoInc.
    qint64 insertRow(const QString& sql, const QVariantList& values, const QString& table,
                     const QString& autoIncField = {}, QVariant* autoInc = nullptr);

    // Runs `change` inside one Change transaction over `tables` and commits it. On the server a
    // collision with another user's change (serialization failure, deadlock) of an outermost
    // change is not shown: everything is rolled back and `change` runs again from the start.
    void runChange(const QStringList& tables, const std::function<void()>& change);
    // Inside a change: another change that locks the same key waits until this one ends. In
    // files the write locks of a change serialize it already.
    void lockKeyForChange(const QString& key);

    // Makes sure the tables can be used by the next statements (attaching them when needed).
    void attach(const QStringList& tables);
    // Releases every table file and its lock, e.g. before a file is copied, replaced or rebuilt.
    void detachAll();

    // Attaches a file from outside the data folder read-only beside the tables (e.g. a backup
    // set's table, to copy its rows in one statement) and returns its schema name. Attached tables
    // but those in `keep` make room, least recently used first; empty when there is none left or
    // the file cannot be attached. Not during a change. It stays until releaseReadOnly() or
    // detachAll(); the tables never push it out.
    QString attachReadOnly(const QString& path, const QStringList& keep);
    void releaseReadOnly(const QString& schema);

    // Tables a statement names: registry tables whose names occur as words in it.
    static QStringList tablesNamedIn(const QString& sql);

    bool inTransaction() const { return m_depth > 0; }

    // Runs `reread` if the change under way is rolled back, so what `owner` holds in memory
    // follows the files again. Asked once per owner and change; forget() drops the owner.
    void onRollback(const void* owner, std::function<void()> reread);
    void forget(const void* owner);

    // Readers that keep rows in memory: told when a table was changed by someone else, so that
    // an edit of a reference table shows everywhere at once. forget() drops the reader too.
    void addReader(const void* owner, std::function<void(const QString& table)> changed);
    void tableChanged(const QString& table, const void* by);

    QSqlDatabase database() const;

    // All-or-nothing change over several table files. Leaving the scope without commit() rolls back.
    // A change takes the write lock of every attached file at once, waiting a few seconds for
    // another program to finish; a read (a snapshot of the tables) takes no write lock and must
    // not write. A nested one is a savepoint of the outermost, whose kind counts.
    class Transaction {
    public:
        enum class Kind { Change, Read };
        Transaction(TableStore& store, const QStringList& tables, Kind kind = Kind::Change);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        TableStore& m_store;
        int m_level;
        bool m_done = false;
    };

private:
    void attachOne(const QString& tableName);
    void attachFor(const QString& sql, const QStringList& tables);
    bool isAttached(const QString& tableName) const;
    void detach(const QString& schema);
    void useRollbackJournal(const QString& schemaName, const QString& shownName);
    void checkOnce(const QString& schemaName, const QString& path, const QString& shownName);
    PevoError failure(const QSqlError& e, const QString& sql, const QStringList& tables) const;
    void rolledBack(int level);
    struct Reread {
        const void* owner;
        int level; // the deepest change level it wrote in
        std::function<void()> run;
    };
    QList<Reread> m_rereads;
    QList<std::pair<const void*, std::function<void(const QString&)>>> m_readers;
    std::unique_ptr<ServerHome> m_server;
    mutable bool m_conflict = false; // the last failure was a collision another try resolves
    QString m_folder;
    QString m_connection;
    QStringList m_attached; // least recently used first
    QStringList m_readOnly; // files attached by attachReadOnly
    int m_readOnlyCount = 0;
    // A shared lock on every table file used since the last detachAll, attached or not.
    std::map<QString, std::unique_ptr<TableFileLock>> m_locks;
    QHash<QString, QSqlQuery> m_statements;
    std::map<QString, std::unique_ptr<RawStatement>> m_bulk;
    // Files whose fields and pages were found fit, by device and inode.
    QHash<QString, std::pair<quint64, quint64>> m_checked;
    int m_depth = 0;
};

} // namespace pevo
