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

QStringList BackupRun::liveTables() const
{
    QStringList present;
    for (const QString& f : m_config.tableFiles())
        if (!findFileNoCase(m_live.folder(), f).isEmpty())
            present << f;
    return present;
}

bool BackupRun::checkDestination()
{
    return CheckDestinationDrive(dest(), m_ui)
        && CheckDestinationSpace(m_config, m_live.folder(), dest(), m_ui, freeSpace);
}

void BackupRun::createMissingSetTables()
{
    // The first write makes every table of the set, also those the subject has no rows in.
    for (const QString& f : liveTables())
        if (findFileNoCase(dest(), f).isEmpty())
            createSetTable(dest(), backupSetTableDef(f, liveTableFields(m_live.folder(), f)));
}

int BackupRun::Backup_Archive(const QStringList& keys)
{
    m_written.clear();
    m_skipped.clear();
    m_cancelled = false;
    m_copied = false;
    if (!checkDestination())
        return 0;
    if (findFileNoCase(m_live.folder(), m_config.mainFile()).isEmpty())
        throw PevoError(QStringLiteral("The data folder %1 holds no %2.")
                            .arg(QDir::toNativeSeparators(m_live.folder()), m_config.mainFile()));
    for (int i = 0; i < keys.size(); ++i) {
        if (progress && !progress(i, int(keys.size()))) {
            m_cancelled = true;
            break;
        }
        const QDateTime t = now();
        m_current = {keys[i], runTimeText(t.time()), t.date()};
        m_copied = false;
        if (copySubject(m_current))
            m_written << keys[i];
        else
            m_skipped << keys[i];
    }
    if (progress && !m_cancelled)
        progress(int(keys.size()), int(keys.size()));
    return int(m_written.size());
}

bool BackupRun::copySubject(const CopyIdentity& id)
{
    createMissingSetTables();
    BackupSetConnection set(dest(), m_config);
    QSqlQuery held = set.run(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                                 .arg(set.qualified(m_config.mainFile()), identityCondition(m_config)),
                             identityValues(id));
    if (held.next())
        return false; // the same subject, the same minute: held already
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
            return false; // no longer in the live tables: nothing to hold
        BackupChildTables(set, id, stamp);
        tx.commit();
        m_copied = true;
    }
    writeVersionFile();
    if (m_mode == BraMode::Archive)
        DeleteSubjectTables(set, id);
    return true;
}

void BackupRun::BackupChildTables(BackupSetConnection& set, const CopyIdentity& id, const QVariantMap& stamp)
{
    // A subject without child rows keeps its main row in the set: it is held, and may be archived.
    for (const QString& child : liveTables().mid(1))
        CopyRecords({m_live.database(), liveName(child), liveTableFields(m_live.folder(), child)},
                    quoted(m_config.uniqueKey) + QStringLiteral(" = ?"), {id.key}, set.side(child), {}, stamp);
}

void BackupRun::DeleteSubjectTables(BackupSetConnection& set, const CopyIdentity& id)
{
    const QStringList tables = liveTables();
    TableStore::Transaction tx(m_live, tables);
    const QString byKey = quoted(m_config.uniqueKey) + QStringLiteral(" = ?");
    // Nothing is deleted that the set does not hold whole.
    for (const QString& t : tables) {
        QSqlQuery live =
            m_live.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(liveName(t), byKey), {id.key}, tables);
        const int liveRows = live.next() ? live.value(0).toInt() : -1;
        live.finish();
        int setRows = -2;
        if (set.has(t)) {
            QSqlQuery held = set.run(
                QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(set.qualified(t), identityCondition(m_config)),
                identityValues(id));
            setRows = held.next() ? held.value(0).toInt() : -2;
        }
        if (liveRows != setRows)
            throw PevoError(QStringLiteral("Subject %1 was not removed from the live tables: the backup set in %2 does "
                                           "not hold its rows of %3 whole.")
                                .arg(id.key, QDir::toNativeSeparators(dest()), t));
    }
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
    if (compress && !m_config.zipName(m_mode).isEmpty() && zipOutOfDate(m_config, m_mode, dest()))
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
