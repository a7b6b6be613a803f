#pragma once

#include "backup/BraConfig.h"
#include "backup/RestoreListing.h"

namespace pevo {

class BackupSetConnection;
class CopyRowIndex;
class TableStore;

struct CopyRestored {
    bool alreadyExists = false; // the live main table holds the key: nothing was changed
    int orphansRemoved = 0;     // live child rows of the key removed before the copy went in
};

// Puts one copy of a subject from the set into the live tables, in one transaction over every
// live table it touches: the set's main row `copy` and the copy's rows of each child table, with
// CopyRecords (no auto-increment fields, no RESERVED5, only fields the live table has). Live
// child rows that already carry the key belong to no subject (the main table lacks it) and are
// removed first, so nothing is doubled. `index` tells where the copy's rows lie in the set. Throws
// PevoError naming the table at fault; the live tables are then as they were.
CopyRestored restoreCopy(TableStore& live, BackupSetConnection& set, const BraConfig& config, const ListingRow& copy,
                         const CopyRowIndex& index);

} // namespace pevo
