#include "backup/RestoreRun.h"

#include "backup/BackupSet.h"
#include "backup/RestoreCopy.h"
#include "backup/SafetyCopy.h"
#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace pevo {

namespace {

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
    m_safetyCopy = EnsureProgramSubfolder(m_home, QStringLiteral("OrigData"));
    if (!m_safetyCopy)
        return;
    try {
        m_live.detachAll();
        SaveTablesToSomeDir(m_config, m_live.folder(), origDataFolder(m_home));
    } catch (const PevoError& e) {
        m_safetyCopy = false;
        throw PevoError(QStringLiteral("The safety copy of the live tables could not be made in %1 (%2). A failed "
                                       "restore could not be undone as a whole; make room there, then open Restore "
                                       "again.")
                            .arg(QDir::toNativeSeparators(origDataFolder(m_home)), e.message()));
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
        outcome.failed = true;
        m_ui.ShowMessageKind(QStringLiteral("Restore incomplete. Will attempt recovery.\n\r") + e.message(),
                             MessageKind::Error);
        recover();
        return outcome;
    }
    m_ui.QuikMsg(QStringLiteral("Restore Finished"), 1.5);
    return outcome;
}

void RestoreRun::restoreEach(const QString& folder, const QList<ListingRow>& listing, const QStringList& keys,
                             const Progress& progress, RestoreOutcome& outcome)
{
    BackupSetConnection set(folder, m_config);
    int done = 0;
    for (const QString& key : keys) {
        if (const ListingRow* copy = firstCopyOf(listing, key)) {
            const CopyRestored r = restoreCopy(m_live, set, m_config, *copy);
            if (r.alreadyExists) {
                outcome.alreadyExisted << key;
                m_ui.ShowMessageKind(copy->display + QStringLiteral(" already exists."), MessageKind::Information);
            } else {
                outcome.restored << key;
                outcome.orphansRemoved += r.orphansRemoved;
            }
        }
        if (progress)
            progress(++done, int(keys.size()));
    }
}

// Every live table back as it was when the window opened, also undoing the subjects restored
// before the failure.
void RestoreRun::recover()
{
    const QString saved = origDataFolder(m_home);
    if (!m_safetyCopy || findFileNoCase(saved, m_config.mainFile()).isEmpty())
        return;
    try {
        m_live.detachAll();
        SaveTablesToSomeDir(m_config, saved, m_live.folder());
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind(QStringLiteral("Recovery failed.\n\r") + e.message(), MessageKind::Error);
    }
}

} // namespace pevo
