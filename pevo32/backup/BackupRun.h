#pragma once

// One run of the backup window: the selected subjects copied into the backup set, and in Archive
// mode removed from the live tables. Shared by the window and `pevo-cli backup`.

#include "backup/BackupSet.h"
#include "backup/BraConfig.h"

#include <QDateTime>
#include <functional>
#include <map>

namespace pevo {

class TableStore;
class UserInteraction;

class BackupRun {
public:
    // `live` is the open data folder: its tables are copied, and deleted from in Archive mode.
    BackupRun(const BraConfig& config, BraMode mode, TableStore& live, const QString& programHome, UserInteraction& ui);

    BraMode mode() const { return m_mode; }
    QString destination;  // the set's folder; surrounding blanks are ignored
    bool compress = true; // pack the set when BRA.ini names a zip file for the mode

    // Seams: the clock of the run stamps and the free space of a volume.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<qint64(const QString&)> freeSpace;
    // Asked before each subject with the subjects done and the total; false stops the run there.
    std::function<bool(int done, int total)> progress;

    // What bbBRABuClick does after its question: upgrade an older set, copy the subjects, pack the
    // set, and show the notice. A failure is shown with "Incomplete Backup.  Will attempt
    // recovery." (or Archive) and the set is cleaned of the subject it failed on. Returns the
    // number of subjects written; -1 when the run failed.
    int Run(const QStringList& keys);

    // The steps, for the run and its tests. Backup_Archive throws PevoError on a failure.
    int Backup_Archive(const QStringList& keys);
    bool checkDestination();

    // Keys that neither the live tables nor the destination's set hold: a run would not know them.
    QStringList unknownKeys(const QStringList& keys);

    // Keys written by the last run (archived: held and removed from the live tables), those it
    // passed over as already held with the same stamp, and those the live tables no longer held.
    QStringList written() const { return m_written; }
    QStringList skipped() const { return m_skipped; }
    QStringList notLive() const { return m_notLive; }
    bool cancelled() const { return m_cancelled; }
    // Whether the last run was to pack the set and could not.
    bool zipFailed() const { return m_zipFailed; }

private:
    QString dest() const { return destination.trimmed(); }
    enum class Copied { Written, HeldAlready, NotLive };
    QStringList liveTables() const;
    QStringList copiedFields(const QString& table) const;
    void checkLiveTables() const;
    void createMissingSetTables();
    void checkSetFields(BackupSetConnection& set);
    bool isLive(const QString& key);
    bool heldInSet(const QString& key);
    struct Statements;
    void copyBatch(BackupSetConnection& set, Statements& statements, const QStringList& keys, int& next);
    Copied copySubject(BackupSetConnection& set, Statements& statements, const CopyIdentity& id);
    void compareWithSet(const QList<CopyIdentity>& copies);
    void DeleteSubjectTables(const QList<CopyIdentity>& copies);
    void writeVersionFile();
    void recover();

    BraConfig m_config;
    BraMode m_mode;
    TableStore& m_live;
    QString m_home;
    UserInteraction& m_ui;
    QList<CopyIdentity> m_pending; // copies committed to the set, not yet read back
    bool m_cancelled = false;
    bool m_zipFailed = false;
    QStringList m_written;
    QStringList m_skipped;
    QStringList m_notLive;
};

} // namespace pevo
