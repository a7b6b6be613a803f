#include "tablerepair/TableUtil.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tablerepair/PageSalvage.h"
#include "tables/TableFile.h"
#include "tables/TableFileLock.h"
#include "util/Finally.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace pevo {

struct TUSession {
    QString workFolder;
    QString error; // why the last call failed, or what a verify found
    TURebuildCounts counts;
    QString keptCopy;
    QString setAsideCopy;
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
    const QByteArray bytes = raw.readAll();
    raw.close();
    const bool ours = schema::findTable(QFileInfo(tablePath).fileName()) != nullptr;
    if (!bytes.startsWith(kTableFileHeader)) {
        // A table of the system whose header alone is damaged still holds its rows.
        if (ours && looksLikeTablePages(bytes)) {
            *findings << QStringLiteral("its header is damaged");
            return TUDamaged;
        }
        *findings << QStringLiteral("it is not a table file");
        return TUNotATable;
    }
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
            return ours ? TUDamaged : TUWrongTable;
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

// Fields and indexes as a scratch file made from the statements reads them back.
StoredTable fromStatements(const QString& workFolder, const QString& name, const QString& createSql,
                           const QStringList& indexSql)
{
    const QString scratch = QDir(workFolder).filePath(QStringLiteral("definition.db"));
    removeWithJournal(scratch);
    Finally gone{[&] { removeWithJournal(scratch); }};
    TableFile file(scratch);
    file.run(createSql);
    for (const QString& sql : indexSql)
        file.run(sql);
    StoredTable t;
    t.name = file.tableName(name);
    t.createSql = createSql;
    QSqlQuery q = file.run(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {t.name});
    while (q.next())
        t.fields << TUFieldDesc{q.value(0).toString(), q.value(1).toString()};
    q = file.run(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS "
                                "NOT NULL ORDER BY rowid"),
                 {t.name});
    while (q.next())
        t.indexes << TUIndexDesc{q.value(0).toString(), q.value(1).toString()};
    return t;
}

// The table's definition as its file keeps it; when the file's schema cannot be read, as a schema
// record found on any page gives it, and else as the registry defines the table.
StoredTable readDefinition(const QString& tablePath, const QString& workFolder)
{
    const QString expected = QFileInfo(tablePath).completeBaseName();
    try {
        TableFile file(tablePath, TableFile::Access::ReadOnly);
        const QString name = file.tableName(expected);
        if (!name.isEmpty()) {
            QSqlQuery q =
                file.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {name});
            const QString createSql = q.next() ? q.value(0).toString() : QString();
            q = file.run(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql "
                                        "IS NOT NULL ORDER BY rowid"),
                         {name});
            QStringList indexSql;
            while (q.next())
                indexSql << q.value(0).toString();
            if (!createSql.isEmpty())
                return fromStatements(workFolder, name, createSql, indexSql);
        }
    } catch (const PevoError&) {
        // The schema page is damaged: the pages and the registry still know the table.
    }
    const TableDef* def = schema::findTable(QFileInfo(tablePath).fileName());
    QFile raw(tablePath);
    if (raw.open(QIODevice::ReadOnly)) {
        const PageScan scan = scanTablePages(raw.readAll(), def ? def->tableName() : expected);
        if (!scan.createSql.isEmpty())
            return fromStatements(workFolder, def ? def->tableName() : expected, scan.createSql, scan.indexSql);
    }
    if (!def)
        throw PevoError(QStringLiteral("%1 holds no table %2.").arg(shown(tablePath), expected));
    QStringList indexSql;
    for (const auto& [name, sql] : indexStatements(*def))
        indexSql << sql;
    return fromStatements(workFolder, def->tableName(), createTableSql(*def), indexSql);
}

} // namespace

QString rebuildWorkName(const QString& tablePath)
{
    const QFileInfo target(tablePath);
    return QDir(target.absolutePath()).filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".rebuild"));
}

namespace {

// The first name beside the table that is free for a kept copy.
QString freeName(const QString& tablePath, const QString& suffix)
{
    const QString base = tablePath + suffix;
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

// A row whose values do not fit the table's fields, with the reason.
struct AsideRow {
    PageRow row;
    QString why;
};

// Why the row cannot go into the table as it is; empty when it can.
QString misfit(const PageRow& row, const QList<TUFieldDesc>& fields, const TableDef* def)
{
    if (row.values.size() > fields.size())
        return QStringLiteral("it holds %1 values for %2 fields").arg(row.values.size()).arg(fields.size());
    for (int i = 0; i < row.values.size(); ++i) {
        const FieldDef* f = def ? def->field(fields[i].name) : nullptr;
        FieldDef declared;
        if (!f && parseSqlType(fields[i].declaredType, &declared.type, &declared.size))
            f = &declared;
        if (f && !readableAs(*f, row.values[i]))
            return QStringLiteral("its value of %1 does not fit the field").arg(fields[i].name);
    }
    return {};
}

// Rows set aside go into a table file of their own beside the table, values as they were found.
void writeAside(const QString& path, const CRTblDesc& desc, const QList<AsideRow>& rows)
{
    TableFile file(path);
    QStringList columns{QStringLiteral("RowId"), QStringLiteral("Reason")};
    int widest = 0;
    for (const AsideRow& r : rows)
        widest = qMax(widest, int(r.row.values.size()));
    for (int i = 0; i < widest; ++i)
        columns << (i < desc.fields.size() ? desc.fields[i].name : QStringLiteral("Value%1").arg(i + 1));
    QStringList quotedColumns, marks;
    for (const QString& c : columns) {
        quotedColumns << quoted(c);
        marks << QStringLiteral("?");
    }
    file.run(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(desc.table), quotedColumns.join(QLatin1String(", "))));
    for (const AsideRow& r : rows) {
        QVariantList values{r.row.rowid, r.why};
        values += r.row.values;
        while (values.size() < columns.size())
            values << QVariant();
        file.run(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(desc.table), marks.join(QLatin1String(", "))),
                 values);
    }
}

// The fresh table filled with every row the page scan found that fits it.
void fillFresh(TableFile& to, const CRTblDesc& desc, const PageScan& scan, TURebuildCounts* counts,
               QList<AsideRow>* aside)
{
    to.run(desc.createSql);
    // Indexes first, so a row clashing with a key is set aside alone, not the whole rebuild.
    for (const TUIndexDesc& index : desc.indexes)
        to.run(index.createSql);
    const TableDef* def = schema::findTable(desc.table);
    // A field that is the row id is stored as null in the record: its value is the row id.
    int rowidField = -1;
    {
        QSqlQuery q =
            to.run(QStringLiteral("SELECT cid FROM pragma_table_info(?) WHERE pk > 0 AND upper(type) = "
                                  "'INTEGER' AND (SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0) = 1"),
                   {desc.table, desc.table});
        if (q.next())
            rowidField = q.value(0).toInt();
    }
    // One statement for each number of values a row holds: later fields missing from a row
    // take the field's default, as they would have on reading.
    QMap<int, QSqlQuery> inserts;
    for (PageRow row : scan.rows) {
        if (rowidField >= 0 && rowidField < row.values.size())
            row.values[rowidField] = row.rowid;
        QString why = misfit(row, desc.fields, def);
        if (why.isEmpty()) {
            const int n = int(row.values.size());
            auto it = inserts.find(n);
            if (it == inserts.end()) {
                QStringList targets{QStringLiteral("rowid")}, marks{QStringLiteral("?")};
                for (int i = 0; i < n; ++i) {
                    targets << quoted(desc.fields[i].name);
                    marks << QStringLiteral("?");
                }
                QSqlQuery q(to.database());
                if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoted(desc.table), targets.join(QLatin1String(", ")),
                                        marks.join(QLatin1String(", ")))))
                    throw PevoError(q.lastError().text());
                it = inserts.insert(n, q);
            }
            it->addBindValue(row.rowid);
            for (const QVariant& v : row.values)
                it->addBindValue(v);
            if (it->exec()) {
                ++counts->kept;
                continue;
            }
            why = QStringLiteral("it clashes with another row's key (%1)").arg(it->lastError().databaseText());
        }
        aside->append({row, why});
        ++counts->setAside;
    }
    for (QSqlQuery& q : inserts)
        q.finish();
    // Numbers of rows lost or deleted are not handed out again.
    if (to.tableName(QStringLiteral("sqlite_sequence")) == QLatin1String("sqlite_sequence")) {
        qint64 last = scan.sequence;
        for (const PageRow& row : scan.rows)
            last = qMax(last, row.rowid);
        to.run(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"), {desc.table});
        to.run(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {desc.table, last});
    }
}

// How many rows the engine counts in the file as an index of the table counts them (which may
// hold rows the table's pages lost), or -1 when it cannot count them.
qint64 rowsIndexed(const QString& copy, const QString& table)
{
    try {
        TableFile file(copy, TableFile::Access::ReadOnly);
        QSqlQuery q(file.database());
        if (q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table))) && q.next())
            return q.value(0).toLongLong();
    } catch (const PevoError&) { }
    return -1;
}

// Rows the engine itself still reads from the file, through the table's own pages, that the page
// scan did not find. A cell of zeros (a page cut off reads as zeros) reads as row 0 with every field
// empty or at its default: it is no row.
qint64 rowsMissed(const QString& copy, const CRTblDesc& desc, const PageScan& scan)
{
    QSet<qint64> found;
    for (const PageRow& row : scan.rows)
        found.insert(row.rowid);
    qint64 missed = 0;
    try {
        TableFile file(copy, TableFile::Access::ReadOnly);
        QStringList fields;
        for (const TUFieldDesc& f : desc.fields)
            fields << quoted(f.name);
        QSqlQuery q(file.database());
        q.setForwardOnly(true);
        // Every field is read, so a row the engine cannot decode ends the read as it would for a user.
        if (!q.exec(QStringLiteral("SELECT rowid, %1 FROM %2 NOT INDEXED")
                        .arg(fields.join(QLatin1String(", ")), quoted(desc.table))))
            return 0;
        while (q.next())
            if (q.value(0).toLongLong() != 0 && !found.contains(q.value(0).toLongLong()))
                ++missed;
    } catch (const PevoError&) { }
    return missed;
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
        const StoredTable t = readDefinition(tablePath, handle->workFolder);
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
        const StoredTable t = readDefinition(tablePath, handle->workFolder);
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
                   CRTblDesc* desc, const std::function<bool()>& cancel)
{
    if (!handle || !desc)
        return 1;
    handle->error.clear();
    handle->counts = {};
    handle->keptCopy.clear();
    handle->setAsideCopy.clear();
    if (tableType != desc->tableType || desc->tableName != tablePath || desc->createSql.isEmpty()
        || desc->table.isEmpty())
        return failed(handle, QStringLiteral("The description of %1 is not filled.").arg(shown(tablePath)));
    const QFileInfo target(tablePath);
    const QString folder = target.absolutePath();
    // The fresh file is made beside the table so that it takes the table's place by a rename.
    const QString fresh = rebuildWorkName(tablePath);
    const QString backup = QDir(handle->workFolder).filePath(backupTable);
    const QString journal = tablePath + QStringLiteral("-journal");
    QString kept, aside;
    bool replaced = false;
    Finally cleanUp{[&] {
        if (replaced)
            return;
        removeWithJournal(fresh);
        // The table is as it was: copies of it are not needed.
        if (!kept.isEmpty())
            removeWithJournal(kept);
        if (!aside.isEmpty())
            removeWithJournal(aside);
    }};
    try {
        removeWithJournal(fresh); // left by a rebuild cut short
        removeWithJournal(backup);
        // The damaged file is kept byte for byte before anything else is done with it.
        kept = freeName(tablePath, QStringLiteral(".damaged"));
        copyFileWhole(tablePath, kept);
        if (QFileInfo::exists(journal))
            copyFileWhole(journal, kept + QStringLiteral("-journal"));
        copyFileWhole(tablePath, backup);
        QFile raw(backup);
        if (!raw.open(QIODevice::ReadOnly))
            throw PevoError(QStringLiteral("%1 cannot be read (%2).").arg(shown(backup), raw.errorString()));
        const PageScan scan = scanTablePages(raw.readAll(), desc->table, cancel);
        raw.close();
        if (scan.cancelled)
            return failed(handle, QStringLiteral("The rebuild was cancelled; %1 is as it was.").arg(target.fileName()));
        TURebuildCounts counts;
        counts.lost = scan.lostEstimate;
        QList<AsideRow> asideRows;
        {
            TableFile to(fresh);
            to.run(QStringLiteral("PRAGMA journal_mode=DELETE"));
            to.run(QStringLiteral("PRAGMA synchronous=FULL"));
            to.run(QStringLiteral("BEGIN IMMEDIATE"));
            fillFresh(to, *desc, scan, &counts, &asideRows);
            QSqlQuery check = to.run(QStringLiteral("PRAGMA integrity_check"));
            if (!check.next() || check.value(0).toString() != QLatin1String("ok"))
                throw PevoError(QStringLiteral("the rebuilt copy of %1 failed its check").arg(target.fileName()));
            check.finish();
            to.run(QStringLiteral("COMMIT"));
        }
        // Never fewer rows than the engine itself still reads from the damaged file.
        counts.lost = qMax(counts.lost, rowsIndexed(backup, desc->table) - counts.kept - counts.setAside);
        if (const qint64 missed = rowsMissed(backup, *desc, scan); missed > 0)
            throw PevoError(QStringLiteral("the rebuilt copy of %1 would miss %2 rows the damaged file still gives")
                                .arg(target.fileName())
                                .arg(missed));
        if (!asideRows.isEmpty()) {
            aside = freeName(tablePath, QStringLiteral(".set-aside"));
            writeAside(aside, *desc, asideRows);
        }
        if (cancel && cancel())
            return failed(handle, QStringLiteral("The rebuild was cancelled; %1 is as it was.").arg(target.fileName()));
        // A journal left with the damaged file belongs to it (its copy is kept), never to the fresh one.
        if (QFileInfo::exists(journal) && !QFile::remove(journal))
            throw PevoError(QStringLiteral("the journal %1 cannot be removed").arg(shown(journal)));
        if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(tablePath).constData()) != 0)
            throw PevoError(QStringLiteral("the rebuilt copy could not take the place of %1").arg(shown(tablePath)));
        replaced = true;
        syncFolder(folder);
        handle->counts = counts;
        handle->keptCopy = kept;
        handle->setAsideCopy = aside;
    } catch (const PevoError& e) {
        return failed(handle, e.message());
    }
    return 0;
}

QString TUErrorText(TUHandle handle) { return handle ? handle->error : QString(); }
TURebuildCounts TURowCounts(TUHandle handle) { return handle ? handle->counts : TURebuildCounts{}; }
QString TUKeptCopy(TUHandle handle) { return handle ? handle->keptCopy : QString(); }
QString TUSetAsideCopy(TUHandle handle) { return handle ? handle->setAsideCopy : QString(); }

namespace {

const QString kOwnerLock = QStringLiteral("owner.lock");

// Work folders of runs that were killed: nobody holds their owner's lock any more. One without
// the lock file is taken as left over once it is older than any start takes to make that file.
void removeLeftoverWorkFolders()
{
    const QDir temp(QDir::tempPath());
    for (const QFileInfo& folder :
         temp.entryInfoList({QStringLiteral("pevo-rebuild-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString lockFile = QDir(folder.absoluteFilePath()).filePath(kOwnerLock);
        bool leftover = false;
        if (QFileInfo::exists(lockFile)) {
            TableFileLock lock;
            leftover = lock.acquire(lockFile, TableFileLock::Mode::Exclusive);
        } else {
            leftover = folder.lastModified().secsTo(QDateTime::currentDateTime()) > 600;
        }
        if (leftover)
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

} // namespace

struct TBDEUtil::WorkFolder {
    QTemporaryDir dir{
        (removeLeftoverWorkFolders(), QDir(QDir::tempPath()).filePath(QStringLiteral("pevo-rebuild-XXXXXX")))};
    TableFileLock owner; // held for the session's life: a later run sees the folder is in use
};

TBDEUtil::TBDEUtil() : m_work(std::make_unique<WorkFolder>())
{
    if (m_work->dir.isValid()) {
        const QString lockFile = QDir(m_work->dir.path()).filePath(kOwnerLock);
        QFile(lockFile).open(QIODevice::WriteOnly);
        m_work->owner.acquire(lockFile, TableFileLock::Mode::Exclusive);
    }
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
