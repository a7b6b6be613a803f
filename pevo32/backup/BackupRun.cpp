#include "backup/BackupRun.h"

#include "backup/CompressDestination.h"
#include "backup/DestinationChecks.h"
#include "backup/DestinationUpgrade.h"
#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "tables/TableFile.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QDir>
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
    for (const QString& f : liveTables())
        if (findFileNoCase(dest(), f).isEmpty())
            createSetTable(dest(), backupSetTableDef(f, liveTableFields(m_live.folder(), f)));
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
            bool found = false;
            for (const FieldDef& f : side.fields)
                found = found || f.name.compare(name, Qt::CaseInsensitive) == 0;
            if (!found)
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

int BackupRun::Backup_Archive(const QStringList& keys)
{
    m_written.clear();
    m_skipped.clear();
    m_notLive.clear();
    m_cancelled = false;
    m_copied = false;
    if (!checkDestination())
        return 0;
    checkLiveTables();
    createMissingSetTables();
    BackupSetConnection set(dest(), m_config);
    checkSetFields(set);
    for (int i = 0; i < keys.size(); ++i) {
        if (progress && !progress(i, int(keys.size()))) {
            m_cancelled = true;
            break;
        }
        const QDateTime t = now();
        m_current = {keys[i], runTimeText(t.time()), t.date()};
        m_copied = false;
        Copied copied = Copied::NotLive;
        try {
            copied = copySubject(set, m_current);
        } catch (const PevoError& e) {
            throw PevoError(QStringLiteral("Subject %1 could not be copied into the backup set in %2. %3")
                                .arg(keys[i], QDir::toNativeSeparators(dest()), e.message()));
        }
        switch (copied) {
        case Copied::Written:
            if (m_mode == BraMode::Archive)
                DeleteSubjectTables(m_current);
            else
                verifyCopy(m_current);
            m_written << keys[i];
            break;
        case Copied::HeldAlready:
            // A copy a cut-short archive committed: the subject is still live, so it goes now.
            if (m_mode == BraMode::Archive) {
                DeleteSubjectTables(m_current);
                m_written << keys[i];
            } else {
                m_skipped << keys[i];
            }
            break;
        case Copied::NotLive:
            m_notLive << keys[i];
            break;
        }
    }
    if (progress && !m_cancelled)
        progress(int(keys.size()), int(keys.size()));
    return int(m_written.size());
}

BackupRun::Copied BackupRun::copySubject(BackupSetConnection& set, const CopyIdentity& id)
{
    QSqlQuery held = set.run(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                                 .arg(set.qualified(m_config.mainFile()), identityCondition(m_config)),
                             identityValues(id));
    if (held.next())
        return Copied::HeldAlready; // the same subject, the same minute
    held.finish();
    const QVariantMap stamp{{kTimeBack, id.timeBack}, {kDateBack, id.dateBack.toString(Qt::ISODate)}};
    {
        // Read as one snapshot of the live tables, written as one change of the set; the commit is
        // on disk before anything else happens to the subject.
        TableStore::Transaction snapshot(m_live, liveTables());
        BackupSetConnection::Transaction tx(set);
        const QString main = m_config.mainFile();
        if (CopyRecords({m_live.database(), liveName(main), liveTableFields(m_live.folder(), main)},
                        quoted(m_config.uniqueKey) + QStringLiteral(" = ?"), {id.key}, set.side(main), {}, stamp)
            == 0)
            return Copied::NotLive;
        BackupChildTables(set, id, stamp);
        tx.commit();
        m_copied = true;
    }
    writeVersionFile();
    return Copied::Written;
}

void BackupRun::BackupChildTables(BackupSetConnection& set, const CopyIdentity& id, const QVariantMap& stamp)
{
    // A subject without child rows keeps its main row in the set: it is held, and may be archived.
    for (const QString& child : liveTables().mid(1))
        try {
            CopyRecords({m_live.database(), liveName(child), liveTableFields(m_live.folder(), child)},
                        quoted(m_config.uniqueKey) + QStringLiteral(" = ?"), {id.key}, set.side(child), {}, stamp);
        } catch (const PevoError& e) {
            throw PevoError(QStringLiteral("The rows of %1 in %2 could not be copied into %3: %4")
                                .arg(id.key, child, QDir::toNativeSeparators(tablePath(dest(), child)), e.message()));
        }
}

void BackupRun::compareWithSet(const CopyIdentity& id)
{
    // Read through a connection of its own on the set as it is now at its path: a set removed or
    // replaced meanwhile, or writes that went to a file no longer there, do not pass.
    const QString failed = QStringLiteral("Subject %1 was not removed from the live tables: the backup set in %2 does "
                                          "not hold it whole (%3).");
    try {
        BackupSetConnection readBack(dest(), m_config, BackupSetConnection::Access::ReadOnly);
        for (const QString& t : liveTables()) {
            const QStringList fields = copiedFields(t);
            const QList<QVariantList> live =
                readExactRows({m_live.database(), liveName(t), {}}, fields,
                              quoted(m_config.uniqueKey) + QStringLiteral(" = ?"), {id.key});
            if (!readBack.has(t))
                throw PevoError(QStringLiteral("it has no table %1").arg(t));
            const QList<QVariantList> held =
                readExactRows(readBack.side(t), fields, identityCondition(m_config), identityValues(id));
            if (held.size() != live.size())
                throw PevoError(QStringLiteral("%1 holds %2 of its %3 rows of %4")
                                    .arg(QDir::toNativeSeparators(tablePath(dest(), t)))
                                    .arg(held.size())
                                    .arg(live.size())
                                    .arg(t));
            for (int r = 0; r < live.size(); ++r)
                for (int c = 0; c < fields.size(); ++c)
                    if (live[r][c] != held[r][c])
                        throw PevoError(QStringLiteral("the field %1 of row %2 of %3 differs from the live table")
                                            .arg(fields[c])
                                            .arg(r + 1)
                                            .arg(t));
        }
    } catch (const PevoError& e) {
        throw PevoError(failed.arg(id.key, QDir::toNativeSeparators(dest()), e.message()));
    }
}

void BackupRun::verifyCopy(const CopyIdentity& id)
{
    TableStore::Transaction snapshot(m_live, liveTables());
    compareWithSet(id);
}

void BackupRun::DeleteSubjectTables(const CopyIdentity& id)
{
    const QStringList tables = liveTables();
    TableStore::Transaction tx(m_live, tables);
    // Nothing is deleted that the set does not hold whole, field by field.
    compareWithSet(id);
    const QString byKey = quoted(m_config.uniqueKey) + QStringLiteral(" = ?");
    for (const QString& t : tables.mid(1))
        m_live.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(liveName(t), byKey), {id.key}, tables);
    m_live.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(liveName(tables.first()), byKey), {id.key}, tables);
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
    // Only a copy committed to the set can be there; one that failed before was rolled back.
    if (!m_copied)
        return;
    try {
        // A subject the live tables no longer hold keeps its copy: it is the only one left.
        QSqlQuery live = m_live.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                                         .arg(liveName(m_config.mainFile()), quoted(m_config.uniqueKey)),
                                     {m_current.key}, {m_config.mainFile()});
        if (!live.next() || live.value(0).toInt() == 0)
            return;
        live.finish();
        BackupSetConnection set(dest(), m_config);
        BackupSetConnection::Transaction tx(set);
        for (const QString& t : set.tables())
            set.run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(set.qualified(t), identityCondition(m_config)),
                    identityValues(m_current));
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
        m_copied = false;
        return -1;
    }
    m_zipFailed = false;
    if (n > 0 && compress && !m_config.zipName(m_mode).isEmpty())
        m_zipFailed = !CompressDestination(m_config, m_mode, dest(), m_home, m_ui, freeSpace);
    if (m_cancelled)
        m_ui.QuikMsg(QStringLiteral("%1 stopped after %2 of %3 subject(s).")
                         .arg(archive ? QStringLiteral("Archive") : QStringLiteral("Backup"))
                         .arg(n)
                         .arg(keys.size()),
                     1.5);
    else if (n > 0)
        m_ui.QuikMsg(archive ? QStringLiteral("Archive completed.") : QStringLiteral("Backup completed."), 1.5);
    return n;
}

} // namespace pevo
