#pragma once

// The backup-set format: a folder holding, for the main table and each child table, a table file
// of the same name with the live table's fields followed by TimeBack and DateBack. A copy of a
// subject is the rows stamped with (key, TimeBack, DateBack); the set's main table lists them.

#include "backup/BraConfig.h"
#include "schema/TableDef.h"
#include "tables/RawStatement.h"
#include "tables/TableFileLock.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>
#include <QVariantMap>
#include <map>
#include <memory>

namespace pevo {

extern const QString kTimeBack; // "hh:mm" at which the subject's turn began
extern const QString kDateBack; // the day of the run

// Path of a table file in a folder, found in any letter case; for a missing file, the name as given.
QString tablePath(const QString& folder, const QString& fileName);

// The live table's fields: the registry's when it knows the table, else as the file declares them.
QList<FieldDef> liveTableFields(const QString& liveFolder, const QString& fileName);

// Whether the fields hold one of the name (any letter case).
bool hasField(const QList<FieldDef>& fields, const QString& name);

// A list bound as one value and read in statements with json_each(?).
QString jsonText(const QJsonArray& values);

// Copies go by batches of at most this many subjects, or what this many milliseconds copy: each
// batch is one commit, each subject in it a savepoint of its own.
constexpr int kCopyBatch = 1000;
constexpr qint64 kCopyBatchMilliseconds = 1000;

// A set table: the live fields, then TimeBack (text 5) and DateBack (date); no key and no index, so
// the rows stay in the order they were added and a subject may be held many times.
TableDef backupSetTableDef(const QString& fileName, const QList<FieldDef>& liveFields);

// Creates set tables in `folder`, each whole or not at all; one sync of the folder makes their
// names last. Throws PevoError naming the file.
void createSetTables(const QString& folder, const QList<TableDef>& defs);

// True when the folder holds the main table and it has a TimeBack or DateBack field (any case);
// a live data folder therefore does not count.
bool holdsBackupSet(const QString& folder, const BraConfig& config);
// Why the folder holds no backup set (naming the file and what it lacks); empty when it does.
QString whyNoBackupSet(const QString& folder, const BraConfig& config);

// What identifies one copy of a subject in a set.
struct CopyIdentity {
    QString key;
    QString timeBack;
    QDate dateBack;
};
// "hh:mm" of a time, as TimeBack holds it.
QString runTimeText(const QTime& time);
// Condition over a set table that picks one copy, and its values in order.
QString identityCondition(const BraConfig& config);
QVariantList identityValues(const CopyIdentity& id);

// One side of a copy: a connection, the table as a statement names it on that connection
// (e.g. "PevoViol"."PevoViol") and its fields as the file has them.
struct TableSide {
    QSqlDatabase db;
    QString table;
    QList<FieldDef> fields;
};

// Appends to the target the source rows that meet `where`, in the source's order, with the values
// as stored (text byte for byte). Copied are the source fields that are no autoinc field, that
// the target has (any letter case) and that `leaveOut` does not name, each into the target field
// of its name; `extra` names further target fields, set for each copy. The statements are
// prepared once for many copies; the copy runs inside the caller's transaction. When both sides
// are on one connection the engine copies the rows in one statement; otherwise row by row.
class RecordCopier {
public:
    RecordCopier(const TableSide& source, const QString& where, const TableSide& target,
                 const QStringList& leaveOut = {}, const QStringList& extra = {});
    ~RecordCopier();
    RecordCopier(const RecordCopier&) = delete;
    RecordCopier& operator=(const RecordCopier&) = delete;
    // `values` bind the condition, `extraValues` the extra fields; returns the rows copied.
    int copy(const QVariantList& values, const QVariantList& extraValues = {});

private:
    std::unique_ptr<RawStatement> m_select; // null when m_insert reads the source itself
    std::unique_ptr<RawStatement> m_insert;
    int m_fields = 0;
};

// Compares the rows of `copies`' subjects in the live table file `liveFile` with the rows of those
// copies in the set's table file `setFile`, field by field as stored (`fields`), each subject's
// rows in row order. Reads through a connection of its own opened read-only on the set's file as
// it is at its path now. Empty when every copy holds exactly its subject's live rows; otherwise
// says what differs (the subject, the field). Throws PevoError when a file or field is missing.
QString differenceFromLive(const QString& setFile, const QString& liveFile, const BraConfig& config,
                           const QStringList& fields, const QList<CopyIdentity>& copies);

// A condition over `rowid` picking the rows of a list, bound as one value (rowidListValue).
QString rowidListCondition();
QVariant rowidListValue(const QList<qint64>& rowids);

// One connection over a backup set: its main table file is the main database, each child table
// file present is attached under its table name, so a change over them commits whole. Journal
// DELETE and synchronous FULL: a commit is on disk when it returns. Holds a shared lock on each
// file while open. Throws PevoError naming the file when the main table is missing or unreadable,
// or a table lacks the key, TimeBack or DateBack. ReadOnly reads the set as it is now at its path.
class BackupSetConnection {
public:
    enum class Access { ReadWrite, ReadOnly };
    BackupSetConnection(const QString& folder, const BraConfig& config, Access access = Access::ReadWrite);
    ~BackupSetConnection();
    BackupSetConnection(const BackupSetConnection&) = delete;
    BackupSetConnection& operator=(const BackupSetConnection&) = delete;

    QString folder() const { return m_folder; }
    QSqlDatabase database() const;
    QSqlQuery run(const QString& sql, const QVariantList& values = {});

    // Attaches another table file read-only, e.g. a live table to copy from in one statement, and
    // returns its schema name; empty when the engine's limit of attached files is reached or the
    // file cannot be attached (its rows then go another way). Not during a transaction.
    QString attachSource(const QString& path);

    // Whether the set holds the table (main or child), by file name as BRA.ini gives it.
    bool has(const QString& fileName) const;
    // The table as statements name it, e.g. "main"."Pevo"; empty when the set lacks it.
    QString qualified(const QString& fileName) const;
    // The table's name inside its file, as stored; empty when the set lacks it.
    QString tableName(const QString& fileName) const;
    TableSide side(const QString& fileName);
    // File names present: the main table, then the children in list order.
    QStringList tables() const { return m_files; }

    // All-or-nothing change over the set's tables; leaving the scope without commit() rolls back.
    // A read keeps each file it touches locked for reading until it ends: many statements then
    // see one state of the set, without taking and checking the file's lock for each of them.
    class Transaction {
    public:
        enum class Kind { Change, Read };
        explicit Transaction(BackupSetConnection& set, Kind kind = Kind::Change);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        BackupSetConnection& m_set;
        bool m_done = false;
    };

private:
    void lock(const QString& path);
    QString damagedFileNote();
    QString m_folder;
    QString m_connection;
    QStringList m_files;
    int m_sources = 0;                                      // files attached by attachSource
    std::map<QString, std::pair<QString, QString>> m_names; // lower-case file name -> schema, table
    std::map<QString, std::unique_ptr<TableFileLock>> m_locks;
};

// Where each copy's rows lie in a set's tables, read in one pass over each table: a restore of
// many copies then reaches each copy's rows by row number instead of reading every table again.
class CopyRowIndex {
public:
    CopyRowIndex(BackupSetConnection& set, const BraConfig& config);
    // The copy's rows of the table, in row order; empty when the set lacks the table.
    QList<qint64> rowids(const QString& fileName, const CopyIdentity& id) const;

private:
    static QString identityText(const QString& key, const QString& time, const QString& date);
    std::map<QString, QHash<QString, QList<qint64>>> m_rows; // lower-case file name -> identity -> rows
};

} // namespace pevo
