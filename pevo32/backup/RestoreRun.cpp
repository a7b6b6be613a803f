#include "backup/RestoreRun.h"

#include "backup/BackupSet.h"
#include "backup/RestoreCopy.h"
#include "backup/SafetyCopy.h"
#include "errors/PevoError.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStorageInfo>

namespace pevo {

namespace {

void merge(RestoreOutcome& into, const RestoreOutcome& batch)
{
    into.restored << batch.restored;
    into.alreadyExisted << batch.alreadyExisted;
    into.orphansRemoved += batch.orphansRemoved;
}

bool sameFolder(const QString& a, const QString& b)
{
    return QFileInfo(a.trimmed()).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

std::unique_ptr<TableStore> storeFor(const QString& restoreDir, TableStore& dataStore)
{
    if (restoreDir.trimmed().isEmpty() || sameFolder(restoreDir, dataStore.folder()))
        return nullptr;
    return std::make_unique<TableStore>(restoreDir.trimmed());
}

// The set is only read: a volume that cannot be read (a removable disk taken out) is what stops
// a restore, not one that cannot be written (a set on a read-only medium restores well).
bool setFolderReachable(const QString& folder, UserInteraction& ui)
{
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume.isReady() && QFileInfo(folder).isReadable())
        return true;
    ui.ShowMessageKind(QStringLiteral("Disk Not in drive"), MessageKind::Error);
    return false;
}

} // namespace

RestoreRun::RestoreRun(const BraConfig& config, TableStore& dataStore, UserInteraction& ui, const QString& programHome)
    : m_config(config), m_ownStore(storeFor(config.restoreDir, dataStore)),
      m_live(m_ownStore ? *m_ownStore : dataStore), m_ui(ui), m_home(programHome)
{ }

RestoreRun::~RestoreRun() = default;

QString RestoreRun::liveFolder() const { return m_live.folder(); }

void RestoreRun::prepare()
{
    EnsureProgramSubfolder(m_home, QFileInfo(m_config.archiveDir.trimmed()).fileName());
    EnsureProgramSubfolder(m_home, QFileInfo(m_config.backupDir.trimmed()).fileName());
    try {
        m_live.detachAll();
        m_safetyCopy = TakeSafetyCopy(m_config, m_home, m_live.folder());
    } catch (const PevoError& e) {
        m_safetyCopy = false;
        throw PevoError(QStringLiteral("The safety copy of the live tables could not be made in %1, so nothing is "
                                       "restored now: %2")
                            .arg(QDir::toNativeSeparators(origDataFolder(m_home, m_live.folder())), e.message()));
    }
}

QList<ListingRow> RestoreRun::listing(const QString& folder, bool ordered) const
{
    return readListing(folder.trimmed(), m_config, ordered && orderOffered());
}

RestoreOutcome RestoreRun::RestoreSelected(const QString& listedFolder, const QList<ListingRow>& listing,
                                           const QStringList& keys, const Progress& progress)
{
    RestoreOutcome outcome;
    const QString folder = listedFolder.trimmed();
    if (!setFolderReachable(folder, m_ui))
        return outcome;
    // A subject selected in several rows is restored once.
    QStringList subjects;
    for (const QString& k : keys)
        if (!subjects.contains(k))
            subjects << k;
    try {
        restoreEach(folder, listing, subjects, progress, outcome);
    } catch (const PevoError& e) {
        // The subject that failed was rolled back by its own transaction; those restored before it
        // are whole and stay.
        outcome.failed = true;
        m_ui.ShowMessageKind(QStringLiteral("Restore incomplete. Will attempt recovery.\n\r") + e.message()
                                 + QStringLiteral("\n\rNothing of the subject that failed was restored; %1 subject(s) "
                                                  "restored before it are whole in the live tables.")
                                       .arg(outcome.restored.size()),
                             MessageKind::Error);
        return outcome;
    }
    m_ui.QuikMsg(QStringLiteral("Restore Finished"), 1.5);
    return outcome;
}

void RestoreRun::restoreEach(const QString& folder, const QList<ListingRow>& listing, const QStringList& keys,
                             const Progress& progress, RestoreOutcome& outcome)
{
    BackupSetConnection set(folder, m_config);
    CopyRestorer restorer(m_live, set, m_config);
    const QStringList tables = restorer.tablesTouched();
    // Subjects go in by batches, each committed once: a subject is still whole or absent (its own
    // savepoint inside the batch), and a failure keeps the subjects of the batch before it.
    int done = 0;
    while (done < keys.size()) {
        BackupSetConnection::Transaction reading(set, BackupSetConnection::Transaction::Kind::Read);
        TableStore::Transaction batch(m_live, tables);
        RestoreOutcome here;
        QElapsedTimer clock;
        clock.start();
        try {
            for (int n = 0; done < keys.size() && n < kCopyBatch && clock.elapsed() < kCopyBatchMilliseconds; ++n) {
                const QString& key = keys[done];
                if (const ListingRow* copy = firstCopyOf(listing, key)) {
                    const CopyRestored r = restorer.restore(*copy);
                    if (r.alreadyExists) {
                        here.alreadyExisted << key;
                        m_ui.ShowMessageKind(copy->display + QStringLiteral(" already exists."),
                                             MessageKind::Information);
                    } else {
                        here.restored << key;
                        here.orphansRemoved += r.orphansRemoved;
                    }
                }
                ++done;
                if (progress)
                    progress(done, int(keys.size()));
            }
        } catch (const PevoError&) {
            // The failing subject is rolled back to its savepoint; the ones before it are kept,
            // unless the engine gave up the whole batch (then none of it is claimed).
            try {
                batch.commit();
                merge(outcome, here);
            } catch (const PevoError&) { }
            throw;
        }
        batch.commit();
        merge(outcome, here);
    }
}

} // namespace pevo
