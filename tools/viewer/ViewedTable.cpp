/*
 * Checks a chosen path before it is shown as a table. The path must name a readable file, the file
 * must get a shared lock, and it must hold exactly one user table, whose name is kept. Each failed
 * check throws PevoError with a message naming the path in native separators and saying what is
 * wrong.
 */
#include "ViewedTable.h"

#include "errors/PevoError.h"
#include "schema/TableDef.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace pevo {

namespace {
QString notATableFile(const QString& path, const QString& why)
{
    return QStringLiteral("%1 cannot be shown: %2.\nChoose a table file of a Pevo data folder, such as Pevo.DB.")
        .arg(QDir::toNativeSeparators(path), why);
}
} // namespace

// The path is made absolute first, so the checks, the lock and every message use the same full
// path.
ViewedTable::ViewedTable(const QString& path) : m_path(QFileInfo(path).absoluteFilePath())
{
    const QFileInfo info(m_path);
    if (!info.isFile())
        throw PevoError(notATableFile(
            m_path, info.exists() ? QStringLiteral("it is not a file") : QStringLiteral("there is no such file")));
    if (!info.isReadable())
        throw PevoError(notATableFile(m_path, QStringLiteral("your user may not read it")));
    // The lock is taken before the file is opened; when it fails, no TableFile is made.
    if (!m_lock.acquire(m_path, TableFileLock::Mode::Shared))
        throw PevoError(QStringLiteral("%1 is in use by another program that is changing its structure.\nOpen it "
                                       "again when that program has finished.")
                            .arg(QDir::toNativeSeparators(m_path)));
    m_file = std::make_unique<TableFile>(m_path, TableFile::Access::ReadOnly);
    QStringList tables;
    try {
        // SQLite's own tables, named "sqlite_…", are not counted. The backslash escapes the
        // underscore, which LIKE would otherwise match as any one character.
        QSqlQuery q = m_file->run(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (q.next())
            tables << q.value(0).toString();
    } catch (const PevoError& e) {
        // Any failure of this first query, such as on a file that is no database, becomes the same
        // "cannot be shown" message.
        throw PevoError(notATableFile(m_path, QStringLiteral("it is not a Pevo table file (%1)").arg(e.message())));
    }
    if (tables.isEmpty())
        throw PevoError(notATableFile(m_path, QStringLiteral("it holds no table")));
    if (tables.size() > 1)
        throw PevoError(notATableFile(
            m_path, QStringLiteral("it holds %1 tables, and a Pevo table file holds one").arg(tables.size())));
    m_table = tables.first();
}

QString ViewedTable::fileName() const { return QFileInfo(m_path).fileName(); }

QString ViewedTable::queryText() const { return QStringLiteral("Select * from ") + quoted(m_table); }

} // namespace pevo
