#pragma once

// One table file reached directly, without a table store: for the work that changes or replaces
// whole files (structure upgrades, restructure) and for checks of a file's fields.

#include "schema/TableDef.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace pevo {

class TableFile {
public:
    enum class Access { ReadWrite, ReadOnly };
    // Throws PevoError naming the file when it cannot be opened.
    explicit TableFile(const QString& path, Access access = Access::ReadWrite);
    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    QSqlDatabase& database() { return m_db; }
    // One statement with bound values; throws PevoError with the engine's text.
    QSqlQuery run(const QString& sql, const QVariantList& values = {});
    // The table the file holds, as stored (any letter case; `expected` picks it when given), and
    // its fields in order. Empty when the file holds no such table.
    QString tableName(const QString& expected = {});
    QStringList columns(const QString& table);

private:
    QString m_connection;
    QSqlDatabase m_db;
};

// The fields of `table` in the database `schema` ("main" for a file opened alone) as the file
// declares them, in order; a type the system does not know reads as memo.
QList<FieldDef> declaredFields(QSqlDatabase db, const QString& schema, const QString& table);

// One statement with bound values on a connection; throws PevoError with the engine's text.
QSqlQuery runStatement(QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// True when the file begins with SQLite's header: a table file, whatever its name.
bool isTableFile(const QString& path);

// A complete copy or none: written beside its place and renamed. Throws naming the folder.
void copyFileWhole(const QString& from, const QString& to);

// Makes a rename in the folder last through a power cut.
void syncFolder(const QString& folder);

// True when the table keeps its row numbers in a field (an autoinc field), not in the rowid alone.
bool rowidIsField(QSqlDatabase& db, const QString& table);

// Makes `table` again from `createSql`, copying every row with its row number: `columns` of the
// new table are filled from `select`, one expression over the old table each. The autoinc
// counter is kept; `indexSql` statements run afterwards. Runs inside the caller's transaction.
void remakeTable(QSqlDatabase& db, const QString& table, const QString& createSql, const QStringList& columns,
                 const QStringList& select, const QStringList& indexSql = {});

} // namespace pevo
