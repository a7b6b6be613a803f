#pragma once

#include "backup/BackupSet.h"
#include "backup/BraConfig.h"
#include "backup/RestoreListing.h"

#include <memory>
#include <vector>

namespace pevo {

class TableStore;

struct CopyRestored {
    bool alreadyExists = false; // the live main table holds the key: nothing was changed
    int orphansRemoved = 0;     // live child rows of the key removed before the copy went in
};

// Puts copies of subjects from a set into the live tables, the statements prepared once for a
// run. Each copy goes in as one transaction (a savepoint inside the caller's) over every live
// table it touches: the set's main row of the copy and the copy's rows of each child table, with
// a RecordCopier (no auto-increment fields, no RESERVED5, only fields the live table has). Live
// child rows that already carry the key belong to no subject (the main table lacks it) and are
// removed first, so nothing is doubled. Each set table the live tables' connection has room for
// is attached to it read-only, so the engine copies a copy's rows of it in one statement.
class CopyRestorer {
public:
    // Reads where each copy's rows lie in the set. The live tables must be attached by the
    // caller's transaction (tablesTouched()).
    CopyRestorer(TableStore& live, BackupSetConnection& set, const BraConfig& config);
    ~CopyRestorer();
    CopyRestorer(const CopyRestorer&) = delete;
    CopyRestorer& operator=(const CopyRestorer&) = delete;

    // The live tables a restore writes: the main table and each child table the set and the data
    // folder both have.
    QStringList tablesTouched() const;
    // Throws PevoError naming the table at fault; the live tables are then as they were.
    CopyRestored restore(const ListingRow& copy);

private:
    struct Child;
    TableStore& m_live;
    BackupSetConnection& m_set;
    BraConfig m_config;
    CopyRowIndex m_index;
    TableSide setSide(const QString& fileName);
    void releaseSetFiles();
    QString m_mainTable;    // as statements on the live connection name it
    QStringList m_readOnly; // set files attached to the live tables' connection
    std::unique_ptr<RecordCopier> m_main;
    std::vector<Child> m_children;
    QStringList m_missing; // child tables the set has and the data folder lacks
};

} // namespace pevo
