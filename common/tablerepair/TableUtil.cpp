#include "tablerepair/TableUtil.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tablerepair/RowSalvage.h"
#include "tables/TableFile.h"
#include "util/Finally.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace pevo {

struct TUSession {
    QString workFolder;
    QString error; // why the last call failed, or what a verify found
    qint64 rowsKept = 0;
    bool rowsLost = false;
    QString keptCopy;
};

namespace {

const QByteArray kTableFileHeader("SQLite format 3\0", 16);

int failed(TUHandle s, const QString& why)
{
    s->error = why;
    return 1;
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

void removeWithJournal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// The findings of a verify as a table of their own in the work folder.
void writeFindings(TUHandle s, const QString& findingsTable, const QStringList& findings)
{
    const QString path = QDir(s->workFolder).filePath(findingsTable);
    removeWithJournal(path);
    TableFile file(path);
    const QString table = quoted(QFileInfo(findingsTable).completeBaseName());
    file.run(QStringLiteral("CREATE TABLE %1 (Finding TEXT)").arg(table));
    for (const QString& f : findings)
        file.run(QStringLiteral("INSERT INTO %1 (Finding) VALUES (?)").arg(table), {f});
}

// What is wrong with a table file, and how badly.
int judge(const QString& tablePath, QStringList* findings)
{
    QFile raw(tablePath);
    if (!raw.open(QIODevice::ReadOnly))
        throw PevoError(QStringLiteral("Table file %1 cannot be read (%2).").arg(shown(tablePath), raw.errorString()));
    if (raw.read(kTableFileHeader.size()) != kTableFileHeader) {
        *findings << QStringLiteral("it is not a table file");
        return TUNotATable;
    }
    raw.close();
    const QString expected = QFileInfo(tablePath).completeBaseName();
    try {
        // Opened for writing, so a change cut short is rolled back before the check.
        TableFile file(tablePath);
        QString table;
        QStringList fields;
        try {
            table = file.tableName(expected);
            if (!table.isEmpty())
                fields = file.columns(table);
        } catch (const PevoError& e) {
            *findings << QStringLiteral("its list of tables cannot be read (%1)").arg(e.message());
            return TUWrongTable;
        }
        if (table.isEmpty()) {
            *findings << QStringLiteral("it holds no table %1").arg(expected);
            return TUWrongTable;
        }
        if (const TableDef* def = schema::findTable(QFileInfo(tablePath).fileName())) {
            for (const QString& f : fields)
                if (!def->field(f)) {
                    *findings << QStringLiteral("its field %1 is no field of table %2").arg(f, def->tableName());
                    return TUWrongTable;
                }
        }
        QSqlQuery check = file.run(QStringLiteral("PRAGMA integrity_check"));
        while (check.next())
            *findings << check.value(0).toString();
        if (check.lastError().isValid())
            *findings << check.lastError().text();
        if (*findings == QStringList{QStringLiteral("ok")}) {
            findings->clear();
            return TUSound;
        }
    } catch (const PevoError& e) {
        // The check itself failing is damage as well.
        *findings << e.message();
    }
    return TUDamaged;
}

struct StoredTable {
    QString name;
    QString createSql;
    QList<TUFieldDesc> fields;
    QList<TUIndexDesc> indexes;
};

StoredTable readDefinition(const QString& tablePath)
{
    TableFile file(tablePath, TableFile::Access::ReadOnly);
    StoredTable t;
    t.name = file.tableName(QFileInfo(tablePath).completeBaseName());
    if (t.name.isEmpty())
        throw PevoError(
            QStringLiteral("%1 holds no table %2.").arg(shown(tablePath), QFileInfo(tablePath).completeBaseName()));
    QSqlQuery q = file.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {t.name});
    t.createSql = q.next() ? q.value(0).toString() : QString();
    q = file.run(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {t.name});
    while (q.next())
        t.fields << TUFieldDesc{q.value(0).toString(), q.value(1).toString()};
    q = file.run(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS "
                                "NOT NULL ORDER BY rowid"),
                 {t.name});
    while (q.next())
        t.indexes << TUIndexDesc{q.value(0).toString(), q.value(1).toString()};
    return t;
}

// The first name beside the table that is free for the damaged file.
QString keptCopyName(const QString& tablePath)
{
    const QString base = tablePath + QStringLiteral(".damaged");
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

// The fresh table filled with every row the copy of the damaged file still gives.
SalvageCount fillFresh(TableFile& from, TableFile& to, const CRTblDesc& desc, qint64* notPlaced)
{
    to.run(desc.createSql);
    // Indexes first, so a row clashing with a key is refused alone, not the whole rebuild.
    for (const TUIndexDesc& index : desc.indexes)
        to.run(index.createSql);
    QStringList columns, targets, marks;
    for (const TUFieldDesc& f : desc.fields) {
        columns << f.name;
        targets << quoted(f.name);
        marks << QStringLiteral("?");
    }
    const bool withRowid = !rowidIsField(to.database(), desc.table);
    if (withRowid) {
        targets.prepend(QStringLiteral("rowid"));
        marks << QStringLiteral("?");
    }
    QSqlQuery insert(to.database());
    if (!insert.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoted(desc.table), targets.join(QLatin1String(", ")), marks.join(QLatin1String(", ")))))
        throw PevoError(insert.lastError().text());
    const SalvageCount count =
        salvageRows(from.database(), desc.table, columns, [&](qint64 rowid, const QVariantList& values) {
            if (withRowid)
                insert.addBindValue(rowid);
            for (const QVariant& v : values)
                insert.addBindValue(v);
            if (!insert.exec())
                ++*notPlaced;
        });
    insert.finish();
    // Numbers of rows lost or deleted are not handed out again.
    QSqlQuery seq(from.database());
    seq.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"));
    seq.addBindValue(desc.table);
    if (seq.exec() && seq.next()
        && to.tableName(QStringLiteral("sqlite_sequence")) == QLatin1String("sqlite_sequence")) {
        const QVariant last = seq.value(0);
        seq.finish();
        to.run(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {desc.table});
        to.run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {desc.table, last});
    }
    return count;
}

} // namespace

int TUInit(TUHandle* handle, const QString& workFolder)
{
    if (!handle)
        return 1;
    *handle = nullptr;
    const QFileInfo work(workFolder);
    if (!work.isDir() || !work.isWritable())
        return 1;
    *handle = new TUSession;
    (*handle)->workFolder = work.absoluteFilePath();
    return 0;
}

int TUExit(TUHandle handle)
{
    if (!handle)
        return 1;
    delete handle;
    return 0;
}

int TUVerifyTable(TUHandle handle, const QString& tablePath, const QString& tableType, const QString& findingsTable,
                  int* errorLevel)
{
    if (!handle || !errorLevel)
        return 1;
    handle->error.clear();
    if (tableType != QLatin1String("PARADOX"))
        return failed(handle, QStringLiteral("Table type %1 is not known.").arg(tableType));
    if (!QFileInfo(tablePath).isFile())
        return failed(handle, QStringLiteral("Table file %1 is missing.").arg(shown(tablePath)));
    try {
        QStringList findings;
        *errorLevel = judge(tablePath, &findings);
        handle->error = findings.join(QLatin1String("; "));
        writeFindings(handle, findingsTable, findings);
    } catch (const PevoError& e) {
        return failed(handle, e.message());
    }
    return 0;
}

int TUGetCRTblDescCount(TUHandle handle, const QString& tablePath, TUDescCounts* counts)
{
    if (!handle || !counts)
        return 1;
    try {
        const StoredTable t = readDefinition(tablePath);
        counts->fields = int(t.fields.size());
        counts->indexes = int(t.indexes.size());
    } catch (const PevoError& e) {
        return failed(handle, e.message());
    }
    return 0;
}

int TUFillCRTblDesc(TUHandle handle, CRTblDesc* desc, const QString& tablePath)
{
    if (!handle || !desc)
        return 1;
    if (desc->tableName != tablePath || desc->tableType != QLatin1String("PARADOX"))
        return failed(handle, QStringLiteral("The description is not made for %1.").arg(shown(tablePath)));
    try {
        const StoredTable t = readDefinition(tablePath);
        if (t.createSql.isEmpty())
            return failed(handle, QStringLiteral("The definition of table %1 cannot be read.").arg(t.name));
        if (desc->fields.size() != t.fields.size() || desc->indexes.size() != t.indexes.size())
            return failed(handle, QStringLiteral("The description is not sized for table %1.").arg(t.name));
        desc->table = t.name;
        desc->createSql = t.createSql;
        desc->fields = t.fields;
        desc->indexes = t.indexes;
    } catch (const PevoError& e) {
        return failed(handle, e.message());
    }
    return 0;
}

int TURebuildTable(TUHandle handle, const QString& tablePath, const QString& tableType, const QString& backupTable,
                   CRTblDesc* desc)
{
    if (!handle || !desc)
        return 1;
    handle->error.clear();
    handle->rowsKept = 0;
    handle->rowsLost = false;
    handle->keptCopy.clear();
    if (tableType != desc->tableType || desc->tableName != tablePath || desc->createSql.isEmpty()
        || desc->table.isEmpty())
        return failed(handle, QStringLiteral("The description of %1 is not filled.").arg(shown(tablePath)));
    const QFileInfo target(tablePath);
    const QString folder = target.absolutePath();
    // The fresh file is made beside the table so that it takes the table's place by a rename.
    const QString fresh = QDir(folder).filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".rebuild"));
    const QString backup = QDir(handle->workFolder).filePath(backupTable);
    bool replaced = false;
    Finally cleanUp{[&] {
        if (!replaced)
            removeWithJournal(fresh);
    }};
    try {
        removeWithJournal(fresh); // left by a rebuild cut short
        removeWithJournal(backup);
        // The rows are read from a copy, so nothing the engine does on reading touches the file.
        if (!QFile::copy(tablePath, backup))
            throw PevoError(
                QStringLiteral("%1 cannot be copied into the work folder %2.").arg(shown(tablePath), shown(backup)));
        qint64 notPlaced = 0;
        SalvageCount count;
        {
            TableFile from(backup, TableFile::Access::ReadOnly);
            TableFile to(fresh);
            to.run(QStringLiteral("PRAGMA journal_mode=DELETE"));
            to.run(QStringLiteral("PRAGMA synchronous=FULL"));
            to.run(QStringLiteral("BEGIN IMMEDIATE"));
            count = fillFresh(from, to, *desc, &notPlaced);
            QSqlQuery check = to.run(QStringLiteral("PRAGMA integrity_check"));
            if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
                throw PevoError(QStringLiteral("the rebuilt copy of %1 failed its check").arg(target.fileName()));
            check.finish();
            to.run(QStringLiteral("COMMIT"));
            // Rows read backwards and indexes filled row by row leave half-empty pages.
            to.run(QStringLiteral("VACUUM"));
        }
        // The damaged file stays beside the table: rows it still holds may be read by other means.
        const QString kept = keptCopyName(tablePath);
        if (::link(QFile::encodeName(tablePath).constData(), QFile::encodeName(kept).constData()) != 0)
            copyFileWhole(tablePath, kept);
        // A journal left with the damaged file belongs to it, never to the fresh one.
        const QString journal = tablePath + QStringLiteral("-journal");
        if (QFileInfo::exists(journal) && !QFile::rename(journal, kept + QStringLiteral("-journal")))
            throw PevoError(QStringLiteral("the journal %1 cannot be moved aside").arg(shown(journal)));
        if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(tablePath).constData()) != 0)
            throw PevoError(QStringLiteral("the rebuilt copy could not take the place of %1").arg(shown(tablePath)));
        replaced = true;
        syncFolder(folder);
        handle->rowsKept = count.rows - notPlaced;
        handle->rowsLost = count.gaps || notPlaced > 0;
        handle->keptCopy = kept;
    } catch (const PevoError& e) {
        return failed(handle, e.message());
    }
    return 0;
}

QString TUErrorText(TUHandle handle) { return handle ? handle->error : QString(); }
qint64 TURowsKept(TUHandle handle) { return handle ? handle->rowsKept : 0; }
bool TURowsLost(TUHandle handle) { return handle && handle->rowsLost; }
QString TUKeptCopy(TUHandle handle) { return handle ? handle->keptCopy : QString(); }

struct TBDEUtil::WorkFolder {
    QTemporaryDir dir{QDir(QDir::tempPath()).filePath(QStringLiteral("pevo-rebuild-XXXXXX"))};
};

TBDEUtil::TBDEUtil() : m_work(std::make_unique<WorkFolder>())
{
    if (!m_work->dir.isValid())
        throw PevoError(QStringLiteral("A work folder for the rebuild cannot be made in %1 (%2). Free space there or "
                                       "point TMPDIR at a writable folder.")
                            .arg(shown(QDir::tempPath()), m_work->dir.errorString()));
    if (TUInit(&m_handle, m_work->dir.path()) != 0)
        throw PevoError(
            QStringLiteral("The table utility cannot start in the work folder %1.").arg(shown(m_work->dir.path())));
}

TBDEUtil::~TBDEUtil() { TUExit(m_handle); }

QString TBDEUtil::workFolder() const { return m_work->dir.path(); }

void TBDEUtil::reopen()
{
    const int exited = TUExit(m_handle);
    m_handle = nullptr;
    if (exited != 0)
        throw PevoError(QStringLiteral("The table utility could not be closed."));
    if (TUInit(&m_handle, workFolder()) != 0)
        throw PevoError(
            QStringLiteral("The table utility cannot start in the work folder %1.").arg(shown(workFolder())));
}

} // namespace pevo
