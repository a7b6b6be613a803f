#pragma once

#include "backup/BraConfig.h"
#include "backup/RestoreListing.h"

#include <functional>
#include <memory>

namespace pevo {

class TableStore;
class UserInteraction;

// What a restore did, for the window's and the command line's reports.
struct RestoreOutcome {
    QStringList restored;       // keys put back
    QStringList alreadyExisted; // keys refused because the live tables hold them
    int orphansRemoved = 0;     // live child rows without their subject removed before a copy went in
    bool failed = false;        // a subject could not be restored; the run stopped there
};

// The restore of subjects from a backup set into the live tables, without widgets: the window
// and `pevo-cli restore` run this. Messages go through the user interaction.
class RestoreRun {
public:
    // `dataStore` is the program's store; the live tables are RESTOREDIR's, reached through a
    // store of the run's own when RESTOREDIR is another folder (throws when it cannot be opened).
    RestoreRun(const BraConfig& config, TableStore& dataStore, UserInteraction& ui, const QString& programHome);
    ~RestoreRun();

    const BraConfig& config() const { return m_config; }
    QString liveFolder() const;

    // The program-home subfolders named like the archive and backup folders, then the safety
    // copy of the live tables. Throws PevoError when the copy cannot be made.
    void prepare();
    bool safetyCopyTaken() const { return m_safetyCopy; }

    // Whether the ordered listing and the display-order choice are offered (an index list is set).
    bool orderOffered() const { return !m_config.indexList.isEmpty(); }
    // The set's rows, ordered when asked and an index list is set.
    QList<ListingRow> listing(const QString& folder, bool ordered) const;

    // Restores, for each key in turn, the first copy of that subject in `listing` (the listing
    // of `folder` as shown). A subject the live tables hold is reported and skipped; every other
    // is restored whole or not at all. `progress` hears of each subject done. A failure stops the
    // run there: the failing subject is rolled back, those before it stay. Ends with the notice
    // "Restore Finished".
    using Progress = std::function<void(int done, int total)>;
    RestoreOutcome RestoreSelected(const QString& folder, const QList<ListingRow>& listing, const QStringList& keys,
                                   const Progress& progress = {});

private:
    void restoreEach(const QString& folder, const QList<ListingRow>& listing, const QStringList& keys,
                     const Progress& progress, RestoreOutcome& outcome);

    BraConfig m_config;
    std::unique_ptr<TableStore> m_ownStore;
    TableStore& m_live;
    UserInteraction& m_ui;
    QString m_home;
    bool m_safetyCopy = false;
};

} // namespace pevo
