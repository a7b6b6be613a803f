#include "backup/BackupRun.h"

#include "backup/CompressDestination.h"
#include "backup/DestinationChecks.h"
#include "backup/DestinationUpgrade.h"
#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "tables/RawStatement.h"
#include "tables/TableFile.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace pevo {

namespace {

QString schemaOf(const QString& fileName) { return QFileInfo(fileName).completeBaseName(); }

QString liveName(const QString& fileName)
{
    return quoted(schemaOf(fileName)) + QLatin1Char('.') + quoted(schemaOf(fileName));
}

} // namespace

BackupRun::BackupRun(const BraConfig& config, BraMode mode, TableStore& live, const QString& programHome,
                     UserInteraction& ui)
    : freeSpace(DriveFreeSpace), m_config(config), m_mode(mode), m_live(live), m_home(programHome), m_ui(ui)
{ }

QStringList BackupRun::liveTables() const { return m_config.tableFiles(); }

bool BackupRun::checkDestination()
{
    if (!CheckDestinationDrive(dest(), m_ui))
        return false;
    if (QFileInfo(dest()).canonicalFilePath() == QFileInfo(m_live.folder()).canonicalFilePath()) {
        m_ui.ShowMessageKind(
            QStringLiteral("%1 is the data folder itself. Choose another folder for the %2.")
                .arg(QDir::toNativeSeparators(dest()),
                     m_mode == BraMode::Archive ? QStringLiteral("archive") : QStringLiteral("backup")),
            MessageKind::Error);
        return false;
    }
    return CheckDestinationSpace(m_config, m_live.folder(), dest(), m_ui, freeSpace);
}

void BackupRun::checkLiveTables() const
{
    // A table missing from the data folder would leave its rows out of every copy, and archive
    // would then delete a subject whose rows of that table the set never got.
    for (const QString& f : liveTables()) {
        const QString path = findFileNoCase(m_live.folder(), f);
        const QString shown = QDir::toNativeSeparators(path.isEmpty() ? QDir(m_live.folder()).filePath(f) : path);
        QString why;
        if (path.isEmpty())
            why = QStringLiteral("is missing");
        else if (!QFileInfo(path).isFile())
            why = QStringLiteral("is not a file");
        else
            try {
                TableFile file(path, TableFile::Access::ReadOnly);
                if (file.tableName(QFileInfo(f).completeBaseName()).isEmpty())
                    why = QStringLiteral("holds no table %1").arg(QFileInfo(f).completeBaseName());
            } catch (const PevoError& e) {
                why = QStringLiteral("cannot be read (%1)").arg(e.message());
            }
        if (!why.isEmpty())
            throw PevoError(QStringLiteral("The table %1 of the data folder %2. Nothing was copied or deleted. Put the "
                                           "table back (or run Database Repair), or remove it from the child tables "
                                           "of BRA.ini.")
                                .arg(shown, why));
    }
}

void BackupRun::createMissingSetTables()
{
    // The first write makes every table of the set, also those the subject has no rows in.
    QList<TableDef> missing;
    for (const QString& f : liveTables())
        if (findFileNoCase(dest(), f).isEmpty())
            missing << backupSetTableDef(f, liveTableFields(m_live.folder(), f));
    if (!missing.isEmpty())
        createSetTables(dest(), missing);
}

QStringList BackupRun::copiedFields(const QString& table) const
{
    QStringList names;
    for (const FieldDef& f : liveTableFields(m_live.folder(), table))
        if (f.type != FieldType::AutoInc)
            names << f.name;
    return names;
}

void BackupRun::checkSetFields(BackupSetConnection& set)
{
    for (const QString& t : liveTables()) {
        const TableSide side = set.side(t);
        for (const QString& name : copiedFields(t)) {
            if (!hasField(side.fields, name))
                throw PevoError(QStringLiteral("The backup table %1 in %2 has no field %3, so the %3 of every subject "
                                               "would be lost. Nothing was copied. Choose another folder for the "
                                               "set.")
                                    .arg(t, QDir::toNativeSeparators(dest()), name));
        }
    }
}

bool BackupRun::heldInSet(const QString& key)
{
    if (findFileNoCase(dest(), m_config.mainFile()).isEmpty())
        return false;
    BackupSetConnection set(dest(), m_config, BackupSetConnection::Access::ReadOnly);
    QSqlQuery q = set.run(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                              .arg(set.qualified(m_config.mainFile()), quoted(m_config.uniqueKey)),
                          {key});
    return q.next();
}

bool BackupRun::isLive(const QString& key)
{
    QSqlQuery q = m_live.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                                  .arg(liveName(m_config.mainFile()), quoted(m_config.uniqueKey)),
                              {key}, {m_config.mainFile()});
    return q.next();
}

QStringList BackupRun::unknownKeys(const QStringList& keys)
{
    QStringList unknown;
    for (const QString& key : keys)
        if (!isLive(key) && !heldInSet(key))
            unknown << key;
    return unknown;
}

// The statements of a run, prepared once for every subject: the copy of each table and the test
// for a copy the set holds already.
struct BackupRun::Statements {
    std::vector<std::pair<QString, std::unique_ptr<RecordCopier>>> copiers; // the main table first
    std::unique_ptr<RawStatement> held;
};

int BackupRun::Backup_Archive(const QStringList& keys)
{
    m_written.clear();
    m_skipped.clear();
    m_notLive.clear();
    m_pending.clear();
    m_cancelled = false;
    if (!checkDestination())
        return 0;
    checkLiveTables();
    createMissingSetTables();
    // A subject selected twice is taken once.
    QStringList subjects;
    for (const QString& k : keys)
        if (!subjects.contains(k))
            subjects << k;
    BackupSetConnection set(dest(), m_config);
    checkSetFields(set);
    m_live.attach(liveTables());
    Statements statements;
    for (const QString& t : liveTables()) {
        // A live table the set's connection can read is copied by the engine in one statement
        // per subject; the others row by row through the store.
        TableSide live{m_live.database(), liveName(t), liveTableFields(m_live.folder(), t)};
        if (const QString source = set.attachSource(m_live.filePath(t)); !source.isEmpty())
            live = {set.database(), quoted(source) + QLatin1Char('.') + quoted(schemaOf(t)), live.fields};
        statements.copiers.emplace_back(
            t,
            std::make_unique<RecordCopier>(live, quoted(m_config.uniqueKey) + QStringLiteral(" = ?"), set.side(t),
                                           QStringList(), QStringList{kTimeBack, kDateBack}));
    }
    statements.held =
        std::make_unique<RawStatement>(set.database(),
                                       QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                                           .arg(set.qualified(m_config.mainFile()), identityCondition(m_config)));
    int next = 0;
    while (next < subjects.size() && !m_cancelled)
        copyBatch(set, statements, subjects, next);
    if (progress && !m_cancelled)
        progress(int(subjects.size()), int(subjects.size()));
    return int(m_written.size());
}

// Subjects are copied by batches, each committed to the set once (a subject is still whole or
// absent: its own savepoint), then read back and, in Archive mode, deleted from the live tables.
void BackupRun::copyBatch(BackupSetConnection& set, Statements& statements, const QStringList& keys, int& next)
{
    QList<std::pair<CopyIdentity, Copied>> batch;
    std::optional<PevoError> failure;
    {
        // Read as one snapshot of the live tables, written as one change of the set; the commit is
        // on disk before anything else happens to the subjects.
        TableStore::Transaction snapshot(m_live, liveTables(), TableStore::Transaction::Kind::Read);
        BackupSetConnection::Transaction tx(set);
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; next < keys.size() && n < kCopyBatch && clock.elapsed() < kCopyBatchMilliseconds; ++n) {
            if (progress && !progress(next, int(keys.size()))) {
                m_cancelled = true;
                break;
            }
            const QDateTime t = now();
            const CopyIdentity id{keys[next], runTimeText(t.time()), t.date()};
            try {
                batch.append({id, copySubject(set, statements, id)});
            } catch (const PevoError& e) {
                failure = PevoError(QStringLiteral("Subject %1 could not be copied into the backup set in %2. %3")
                                        .arg(id.key, QDir::toNativeSeparators(dest()), e.message()));
                break;
            }
            ++next;
        }
        try {
            tx.commit();
        } catch (const PevoError& e) {
            throw failure ? *failure : e; // nothing of the batch was written
        }
    }
    QList<CopyIdentity> held;
    for (const auto& [id, copied] : batch) {
        if (copied == Copied::Written)
            m_pending << id;
        if (copied != Copied::NotLive)
            held << id;
    }
    if (!m_pending.isEmpty())
        writeVersionFile();
    if (m_mode == BraMode::Archive) {
        // A copy a cut-short archive committed in the same minute is held already: the subject is
        // still live, so it goes now.
        DeleteSubjectTables(held);
    } else {
        compareWithSet(m_pending);
    }
    m_pending.clear();
    for (const auto& [id, copied] : batch) {
        if (copied == Copied::NotLive)
            m_notLive << id.key;
        else if (copied == Copied::HeldAlready && m_mode == BraMode::Backup)
            m_skipped << id.key;
        else
            m_written << id.key;
    }
    if (failure)
        throw *failure;
}

BackupRun::Copied BackupRun::copySubject(BackupSetConnection& set, Statements& statements, const CopyIdentity& id)
{
    statements.held->start(identityValues(id));
    const bool held = statements.held->next();
    statements.held->start({});
    if (held)
        return Copied::HeldAlready; // the same subject, the same minute
    const QVariantList stamp{id.timeBack, id.dateBack.toString(Qt::ISODate)};
    set.run(QStringLiteral("SAVEPOINT pevo_subject"));
    try {
        // A subject without child rows keeps its main row in the set: it is held, and may be archived.
        for (const auto& [table, copier] : statements.copiers) {
            try {
                if (copier->copy({id.key}, stamp) == 0 && table == m_config.mainFile()) {
                    set.run(QStringLiteral("RELEASE pevo_subject"));
                    return Copied::NotLive;
                }
            } catch (const PevoError& e) {
                throw PevoError(
                    QStringLiteral("The rows of %1 in %2 could not be copied into %3: %4")
                        .arg(id.key, table, QDir::toNativeSeparators(tablePath(dest(), table)), e.message()));
            }
        }
        set.run(QStringLiteral("RELEASE pevo_subject"));
    } catch (const PevoError&) {
        QSqlQuery undo(set.database());
        undo.exec(QStringLiteral("ROLLBACK TO pevo_subject"));
        undo.exec(QStringLiteral("RELEASE pevo_subject"));
        throw;
    }
    return Copied::Written;
}

void BackupRun::compareWithSet(const QList<CopyIdentity>& copies)
{
    if (copies.isEmpty())
        return;
    // Read through connections of their own on the set's files as they are at their path now: a
    // set removed or replaced meanwhile, or writes that went to a file no longer there, do not pass.
    for (const QString& t : liveTables()) {
        QString difference;
        try {
            difference = differenceFromLive(tablePath(dest(), t), findFileNoCase(m_live.folder(), t), m_config,
                                            copiedFields(t), copies);
        } catch (const PevoError& e) {
            difference = e.message();
        }
        if (!difference.isEmpty())
            throw PevoError(QStringLiteral("The subjects were not removed from the live tables: the backup set in %1 "
                                           "does not hold them whole (%2).")
                                .arg(QDir::toNativeSeparators(dest()), difference));
    }
}

void BackupRun::DeleteSubjectTables(const QList<CopyIdentity>& copies)
{
    if (copies.isEmpty())
        return;
    const QStringList tables = liveTables();
    // The change holds every table against other writers while readers, the comparison among
    // them, still see it as committed: what is compared is what goes. Nothing is deleted that the
    // set does not hold whole, field by field.
    TableStore::Transaction tx(m_live, tables);
    compareWithSet(copies);
    QStringList keys;
    for (const CopyIdentity& id : copies)
        keys << id.key;
    const QString keyList = jsonText(QJsonArray::fromStringList(keys));
    const QString byKey = quoted(m_config.uniqueKey) + QStringLiteral(" IN (SELECT value FROM json_each(?))");
    for (const QString& t : tables.mid(1))
        m_live.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(liveName(t), byKey), {keyList}, tables);
    m_live.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(liveName(tables.first()), byKey), {keyList}, tables);
    tx.commit();
}

void BackupRun::writeVersionFile()
{
    const QString target = QDir(dest()).filePath(QStringLiteral("Ver") + m_config.version + QStringLiteral(".txt"));
    if (QFileInfo::exists(target))
        return; // written once, never replaced
    const QString source = findFileNoCase(m_home, QStringLiteral("Ver.Txt"));
    if (source.isEmpty())
        throw PevoError(QStringLiteral("The version file Ver.Txt is missing from the program folder %1, so the set "
                                       "cannot be marked with its version. Copy Ver.Txt back into that folder.")
                            .arg(QDir::toNativeSeparators(m_home)));
    copyFileWhole(source, target);
}

void BackupRun::recover()
{
    // Only copies committed to the set can be there; those that failed before were rolled back.
    if (m_pending.isEmpty())
        return;
    try {
        BackupSetConnection set(dest(), m_config);
        BackupSetConnection::Transaction tx(set);
        for (const CopyIdentity& id : std::as_const(m_pending)) {
            // A subject the live tables no longer hold keeps its copy: it is the only one left.
            if (!isLive(id.key))
                continue;
            for (const QString& t : set.tables())
                set.run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(set.qualified(t), identityCondition(m_config)),
                        identityValues(id));
        }
        tx.commit();
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind(QStringLiteral("Recovery failed.\n\r%1").arg(e.message()), MessageKind::Error);
    }
}

int BackupRun::Run(const QStringList& keys)
{
    const bool archive = m_mode == BraMode::Archive;
    int n = 0;
    try {
        UpgradeDestinationTables(dest());
        n = Backup_Archive(keys);
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind((archive ? QStringLiteral("Incomplete Archive.  Will attempt recovery.")
                                      : QStringLiteral("Incomplete Backup.  Will attempt recovery."))
                                 + QStringLiteral("\n\r") + e.message(),
                             MessageKind::Error);
        recover();
        m_pending.clear();
        return -1;
    }
    m_zipFailed = false;
    if (compress && !m_config.zipName(m_mode).isEmpty() && zipOutOfDate(m_config, m_mode, dest()))
        m_zipFailed = !CompressDestination(m_config, m_mode, dest(), m_home, m_ui, freeSpace);
    if (m_cancelled)
        m_ui.QuikMsg(QStringLiteral("%1 stopped after %2 of %3 subject(s).")
                         .arg(archive ? QStringLiteral("Archive") : QStringLiteral("Backup"))
                         .arg(n)
                         .arg(keys.size()),
                     1.5);
    else if (n > 0)
        m_ui.QuikMsg((archive ? QStringLiteral("Archive completed.\n\r%1 subject(s) archived to %2.")
                              : QStringLiteral("Backup completed.\n\r%1 subject(s) backed up to %2."))
                         .arg(n)
                         .arg(QDir::toNativeSeparators(dest())),
                     1.5);
    return n;
}

} // namespace pevo
