#include "restructure/RestructureTable.h"

#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "tables/TableFile.h"
#include "util/Finally.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace pevo {

namespace {

const QString kNotOpen = QStringLiteral("Table must be opened to restructure");
const QString kNotExclusive = QStringLiteral("Table must be opened exclusively to restructure");

// The copy a change is made on, beside the table so the final rename stays within the folder.
QString workCopyOf(const QString& path)
{
    const QFileInfo f(path);
    return f.dir().filePath(QLatin1Char('.') + f.fileName() + QStringLiteral(".restructure"));
}

void removeWorkCopy(const QString& copy)
{
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-journal"));
}

// Makes `change` on a copy of the table file and puts the copy in the file's place only when it is
// complete: a change that fails or is killed leaves the file as it was. While the copy is made,
// an exclusive transaction on the file keeps programs that use it without the file lock out.
void changeOnCopy(const QString& path, const std::function<void(TableFile& copy, const QString& table)>& change)
{
    const QString copy = workCopyOf(path);
    removeWorkCopy(copy); // one left by an interrupted change
    bool replaced = false;
    Finally cleanUp{[&] {
        if (!replaced)
            removeWorkCopy(copy);
    }};
    TableFile original(path);
    original.run(QStringLiteral("PRAGMA journal_mode=DELETE"));
    original.run(QStringLiteral("BEGIN EXCLUSIVE"));
    Finally endRead{[&] { QSqlQuery(original.database()).exec(QStringLiteral("ROLLBACK")); }};
    const QString table = original.tableName(QFileInfo(path).completeBaseName());
    if (table.isEmpty())
        throw PevoError(QStringLiteral("it holds no table %1").arg(QFileInfo(path).completeBaseName()));
    copyFileWhole(path, copy);
    {
        TableFile work(copy);
        work.run(QStringLiteral("PRAGMA journal_mode=DELETE"));
        work.run(QStringLiteral("PRAGMA synchronous=FULL"));
        work.run(QStringLiteral("BEGIN IMMEDIATE"));
        change(work, table);
        QSqlQuery check = work.run(QStringLiteral("PRAGMA integrity_check"));
        if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
            throw PevoError(QStringLiteral("the changed copy failed its check"));
        check.finish();
        work.run(QStringLiteral("COMMIT"));
    }
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0)
        throw PevoError(QStringLiteral("the changed copy could not take the table's place"));
    replaced = true;
    syncFolder(QFileInfo(path).path());
}

// The column's declared type and whether the file knows the field at all.
QString declaredType(TableFile& file, const QString& table, const QString& field, QString* storedName)
{
    QSqlQuery q = file.run(QStringLiteral("SELECT name, type FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
                           {table, field});
    if (!q.next())
        return {};
    *storedName = q.value(0).toString();
    return q.value(1).toString();
}

// An expression that turns the old column's values into values of the new field's kind.
QString converted(const QString& column, const FieldDef& to)
{
    const QString c = quoted(column);
    switch (to.type) {
    case FieldType::Text:
        return QStringLiteral("substr(CAST(%1 AS TEXT), 1, %2)").arg(c).arg(to.size);
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
        return QStringLiteral("CAST(%1 AS INTEGER)").arg(c);
    case FieldType::Float:
    case FieldType::Money:
        return QStringLiteral("CAST(%1 AS REAL)").arg(c);
    case FieldType::Logical:
        return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN typeof(%1) IN ('integer', 'real') THEN %1 <> 0 "
                              "ELSE upper(trim(%1)) IN ('T', 'TRUE', 'Y', 'YES', '1') END")
            .arg(c);
    case FieldType::Memo:
    case FieldType::Time:
    case FieldType::Date:
        return QStringLiteral("CAST(%1 AS TEXT)").arg(c);
    case FieldType::AutoInc:
        break;
    }
    return c;
}

} // namespace

RestructureTable::RestructureTable(const QString& folder, const QString& fileName)
    : m_folder(folder), m_fileName(fileName)
{ }

QString RestructureTable::path() const
{
    const QString found = findFileNoCase(m_folder, m_fileName);
    return found.isEmpty() ? QDir(m_folder).filePath(m_fileName) : found;
}

QString RestructureTable::shownName() const { return QFileInfo(path()).fileName(); }

void RestructureTable::open()
{
    if (isOpen())
        return;
    const QString file = path();
    if (!QFileInfo(file).isFile())
        throw PevoError(QStringLiteral("Table %1 is missing from the data folder %2.")
                            .arg(m_fileName, QDir::toNativeSeparators(m_folder)));
    if (!m_lock.acquire(file, m_exclusive ? TableFileLock::Mode::Exclusive : TableFileLock::Mode::Shared))
        throw PevoError(QStringLiteral("Table %1 in %2 is in use by another program. Close every Pevo program that "
                                       "uses the data folder, then try again.")
                            .arg(shownName(), QDir::toNativeSeparators(m_folder)));
}

void RestructureTable::close() { m_lock.release(); }

QStringList RestructureTable::fieldNames() const
{
    TableFile file(path(), TableFile::Access::ReadOnly);
    return file.columns(file.tableName(QFileInfo(m_fileName).completeBaseName()));
}

void AddField(RestructureTable& table, const FieldDescription& field)
{
    if (!table.isOpen())
        throw PevoError(kNotOpen);
    if (!table.exclusive())
        throw PevoError(kNotExclusive);
    FieldDef def;
    if (field.name.trimmed().isEmpty() || !fieldDefOf(field, &def))
        throw PevoError(QStringLiteral("Field %1 of type %2 cannot be added to %3.")
                            .arg(field.name)
                            .arg(field.type)
                            .arg(table.shownName()));
    const QString path = table.path();
    try {
        changeOnCopy(path, [&](TableFile& copy, const QString& name) {
            copy.run(
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoted(name), quoted(def.name), sqlType(def)));
        });
    } catch (const PevoError& e) {
        // The lock stays on the file as it was; open again means locking the file now in place.
        table.close();
        table.open();
        throw PevoError(QStringLiteral("Field %1 could not be added to %2: %3. The table is unchanged.")
                            .arg(field.name, table.shownName(), e.message()));
    }
    table.close();
    table.open();
}

void ChangeField(RestructureTable& table, const QString& fieldName, const FieldDescription& field)
{
    table.close();
    table.setExclusive(true);
    Finally reopen{[&table] {
        table.close();
        table.setExclusive(false);
        table.open();
    }};
    table.open();
    const QString path = table.path();
    try {
        changeOnCopy(path, [&](TableFile& copy, const QString& name) {
            QString stored;
            const QString oldType = declaredType(copy, name, fieldName, &stored);
            if (stored.isEmpty())
                throw PevoError(QStringLiteral("it has no field %1").arg(fieldName));
            FieldDef from;
            if (!parseSqlType(oldType, &from.type, &from.size))
                throw PevoError(QStringLiteral("the type %1 of field %2 is not known").arg(oldType, stored));
            FieldDef to = from;
            to.name = field.name.isEmpty() ? stored : field.name;
            if (field.type != 0) {
                FieldDescription wanted = field;
                wanted.size = field.size != 0 ? field.size : qint16(from.size);
                if (!fieldDefOf(wanted, &to))
                    throw PevoError(QStringLiteral("type %1 is not known").arg(field.type));
                to.name = field.name.isEmpty() ? stored : field.name;
            } else if (field.size != 0 && from.type == FieldType::Text) {
                to.size = field.size;
            }
            if (to.name != stored)
                copy.run(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                             .arg(quoted(name), quoted(stored), quoted(to.name)));
            if (sqlType(to) == sqlType(from))
                return;
            QSqlQuery create =
                copy.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
            const QString sql = create.next() ? create.value(0).toString() : QString();
            create.finish();
            const QRegularExpression column(QRegularExpression::escape(quoted(to.name)) + QStringLiteral("\\s+")
                                                + QRegularExpression::escape(oldType),
                                            QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = column.match(sql);
            if (!m.hasMatch())
                throw PevoError(QStringLiteral("its definition of field %1 is not understood").arg(to.name));
            const QString newSql = sql.left(m.capturedStart()) + quoted(to.name) + QLatin1Char(' ') + sqlType(to)
                + sql.mid(m.capturedEnd());
            QStringList indexes;
            QSqlQuery idx =
                copy.run(QStringLiteral(
                             "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"),
                         {name});
            while (idx.next())
                indexes << idx.value(0).toString();
            idx.finish();
            const QStringList columns = copy.columns(name);
            QStringList select;
            for (const QString& c : columns)
                select << (c == to.name ? converted(c, to) : quoted(c));
            remakeTable(copy.database(), name, newSql, columns, select, indexes);
        });
    } catch (const PevoError& e) {
        throw PevoError(QStringLiteral("Field %1 of %2 could not be changed: %3. The table is unchanged.")
                            .arg(fieldName, table.shownName(), e.message()));
    }
}

} // namespace pevo
