#include "tables/FolderUpgrade.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/TableFile.h"
#include "tables/TableStore.h"
#include "util/Finally.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace pevo::schema {

namespace {

const QString kCopyFolder = QStringLiteral(".pevo-upgrade");

// The name of the file's table as stored (any letter case) and its CREATE statement.
std::pair<QString, QString> storedTable(QSqlDatabase& db, const TableDef& def)
{
    QSqlQuery q = runStatement(
        db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        {def.tableName()});
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

QStringList storedColumns(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q = runStatement(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// The registry's fields, in any order: a table whose fields were appended one by one by an
// earlier tool holds them in another order, and the redefinition copies them by name.
bool sameFields(const QStringList& columns, const TableDef& def)
{
    if (columns.size() != def.fields.size())
        return false;
    for (const QString& c : columns)
        if (!def.field(c))
            return false;
    return true;
}

// Declarations and keys as the registry has them; a file with another field set is the
// field-set upgrade's to change, not this step's.
bool definitionDiffers(QSqlDatabase& db, const TableDef& def)
{
    const auto [name, sql] = storedTable(db, def);
    if (name.isEmpty() || !sameFields(storedColumns(db, name), def))
        return false;
    return sql.compare(createTableSql(def), Qt::CaseInsensitive) != 0;
}

// The table made again from the registry's statement with every row, row number and the
// autoinc counter kept; the values pass through the new declarations unchanged.
void redefine(QSqlDatabase& db, const TableDef& def)
{
    QStringList columns;
    for (const FieldDef& f : def.fields)
        columns << f.name;
    QStringList select;
    for (const QString& c : columns)
        select << quoted(c);
    remakeTable(db, storedTable(db, def).first, createTableSql(def), columns, select);
}

// Indexes of the registry that files of earlier versions lack, found by name.
QStringList missingIndexes(QSqlDatabase& db, const TableDef& def)
{
    QStringList missing;
    const QString name = storedTable(db, def).first;
    if (name.isEmpty() || !sameFields(storedColumns(db, name), def))
        return missing;
    for (const auto& [index, statement] : indexStatements(def)) {
        QSqlQuery q = runStatement(
            db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
            {index});
        if (!q.next())
            missing << statement;
    }
    return missing;
}

bool indexesMissing(QSqlDatabase& db, const TableDef& def) { return !missingIndexes(db, def).isEmpty(); }

void addIndexes(QSqlDatabase& db, const TableDef& def)
{
    for (const QString& statement : missingIndexes(db, def))
        runStatement(db, statement);
}

// Runs the steps the file needs; true when it changed.
bool upgradeFile(QSqlDatabase& db, const QString& path, const TableDef& def, const QString& copy)
{
    bool changed = false;
    for (const UpgradeStep& step : upgradeSteps()) {
        try {
            if (!step.needed(db, def))
                continue;
        } catch (const PevoError&) {
            return changed; // not readable as a table file: reported when it is used
        }
        try {
            runStatement(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
            // The lock taken here keeps other programs from writing while the copy is made.
            runStatement(db, QStringLiteral("BEGIN IMMEDIATE"));
            bool committed = false;
            Finally rollback{[&] {
                if (!committed)
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            }};
            if (!step.needed(db, def))
                continue; // another program did it first
            QDir().mkpath(QFileInfo(copy).path());
            copyFileWhole(path, copy);
            step.apply(db, def);
            runStatement(db, QStringLiteral("COMMIT"));
            committed = true;
            changed = true;
        } catch (const PevoError& e) {
            throw PevoError(QStringLiteral("Table %1 could not be brought up to date (%2): %3\n"
                                           "It is unchanged. Make sure the data folder can be written and no other "
                                           "program holds the table, then start again.")
                                .arg(QDir::toNativeSeparators(path), step.what, e.message()));
        }
    }
    return changed;
}

} // namespace

const QList<UpgradeStep>& upgradeSteps()
{
    static const QList<UpgradeStep> steps{
        {QStringLiteral("its field declarations and keys"), definitionDiffers, redefine},
        {QStringLiteral("its indexes"), indexesMissing, addIndexes},
    };
    return steps;
}

QStringList upgradeDataFolder(const TableStore& store)
{
    const QString copyFolder = QDir(store.folder()).filePath(kCopyFolder);
    QStringList changed;
    for (const TableDef& def : tablesOf(TableFolder::Data)) {
        const QString path = store.filePath(def.tableName());
        if (!QFileInfo(path).isFile())
            continue;
        const QString copy = QDir(copyFolder).filePath(QFileInfo(path).fileName());
        std::optional<TableFile> file;
        try {
            file.emplace(path);
        } catch (const PevoError&) {
            continue; // not readable as a table file: reported when it is used
        }
        if (upgradeFile(file->database(), path, def, copy))
            changed << QFileInfo(path).fileName();
        // Kept until the change is committed; one left by an interrupted run is done with too.
        QFile::remove(copy);
    }
    QDir().rmdir(copyFolder); // only when empty
    return changed;
}

} // namespace pevo::schema
