#include "tables/TableFile.h"

#include "errors/PevoError.h"
#include "schema/TableDef.h"
#include "tables/SqliteConnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>

#include <fcntl.h>
#include <unistd.h>

namespace pevo {

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("pevo-table-file-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

TableFile::TableFile(const QString& path, Access access) : m_connection(nextConnectionName())
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    if (access == Access::ReadOnly)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!openSqlite(m_db))
        throw PevoError(QStringLiteral("Table file %1 cannot be opened (%2).")
                            .arg(QDir::toNativeSeparators(path), m_db.lastError().text()));
}

TableFile::~TableFile()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

namespace {
// The engine's words, and for a file another program holds, what that means to the user.
PevoError statementFailure(const QSqlError& e)
{
    if (isBusy(e))
        return PevoError(QStringLiteral("%1: another program is changing the file; wait until it is done, then try "
                                        "again")
                             .arg(engineText(e)));
    return PevoError(engineText(e));
}
} // namespace

QSqlQuery runStatement(QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(db);
    // A statement the engine cannot read is reported in the engine's words, not as "No query".
    if (!q.prepare(sql))
        throw statementFailure(q.lastError());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw statementFailure(q.lastError());
    return q;
}

QSqlQuery TableFile::run(const QString& sql, const QVariantList& values) { return runStatement(m_db, sql, values); }

QString TableFile::tableName(const QString& expected)
{
    QSqlQuery q = expected.isEmpty()
        ? run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                             "ESCAPE '\\' ORDER BY rowid LIMIT 1"))
        : run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
              {expected});
    return q.next() ? q.value(0).toString() : QString();
}

QStringList TableFile::columns(const QString& table)
{
    QSqlQuery q = run(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QList<FieldDef> declaredFields(QSqlDatabase db, const QString& schema, const QString& table)
{
    QSqlQuery q = runStatement(db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoted(schema), quoted(table)));
    QList<FieldDef> fields;
    while (q.next()) {
        FieldDef f{q.value(1).toString(), FieldType::Memo, 0, q.value(3).toBool()};
        const QString type = q.value(2).toString();
        // The declared type of an autoinc field reads back as plain INTEGER; its key tells it.
        if (q.value(5).toInt() > 0 && type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            f.type = FieldType::AutoInc;
        else if (!parseSqlType(type, &f.type, &f.size))
            f.type = FieldType::Memo;
        fields << f;
    }
    return fields;
}

bool isTableFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArrayLiteral("SQLite format 3\0");
}

void copyFileWhole(const QString& from, const QString& to)
{
    QFile in(from);
    QSaveFile out(to);
    const QString where = QDir::toNativeSeparators(QFileInfo(to).path());
    const auto failed = [&](const QString& why) {
        out.cancelWriting();
        return PevoError(
            QStringLiteral("a copy of %1 cannot be made in %2 (%3)").arg(QDir::toNativeSeparators(from), where, why));
    };
    if (!in.open(QIODevice::ReadOnly))
        throw failed(in.errorString());
    if (!out.open(QIODevice::WriteOnly))
        throw failed(out.errorString());
    // A short write (a full disk) must never pass as a whole copy: every write is checked, and the
    // size at the end, before the copy takes the name.
    const qint64 size = in.size();
    qint64 written = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw failed(in.errorString());
        if (out.write(chunk) != chunk.size())
            throw failed(out.errorString());
        written += chunk.size();
    }
    if (in.error() != QFileDevice::NoError)
        throw failed(in.errorString());
    if (written != size)
        throw failed(QStringLiteral("%1 of %2 bytes read").arg(written).arg(size));
    if (!out.flush())
        throw failed(out.errorString());
    if (out.size() != size)
        throw failed(QStringLiteral("%1 of %2 bytes written").arg(out.size()).arg(size));
    if (!out.commit())
        throw PevoError(QStringLiteral("a copy of %1 cannot be made in %2 (%3)")
                            .arg(QDir::toNativeSeparators(from), where, out.errorString()));
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool rowidIsField(QSqlDatabase& db, const QString& table)
{
    QSqlQuery alias = runStatement(
        db, QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0 AND upper(type) = 'INTEGER'"),
        {table});
    return alias.next() && alias.value(0).toInt() > 0;
}

void remakeTable(QSqlDatabase& db, const QString& table, const QString& createSql, const QStringList& columns,
                 const QStringList& select, const QStringList& indexSql)
{
    const QString previous = table + QStringLiteral("_before_change");
    const bool rowidField = rowidIsField(db, table);
    QSqlQuery seq = runStatement(db, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'sqlite_sequence'"));
    const bool sequences = seq.next();
    seq.finish();
    QVariant last;
    if (sequences) {
        QSqlQuery q =
            runStatement(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {table});
        last = q.next() ? q.value(0) : QVariant();
    }
    runStatement(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(table), quoted(previous)));
    runStatement(db, createSql);
    QStringList target, source = select;
    for (const QString& c : columns)
        target << quoted(c);
    if (!rowidField) {
        target.prepend(QStringLiteral("rowid"));
        source.prepend(QStringLiteral("rowid"));
    }
    runStatement(
        db,
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
            .arg(quoted(table), target.join(QLatin1String(", ")), source.join(QLatin1String(", ")), quoted(previous)));
    runStatement(db, QStringLiteral("DROP TABLE %1").arg(quoted(previous)));
    if (!last.isNull()) {
        // Numbers of deleted rows are not handed out again.
        runStatement(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {table});
        runStatement(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, last});
    }
    for (const QString& statement : indexSql)
        runStatement(db, statement);
}

} // namespace pevo
