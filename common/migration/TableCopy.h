#pragma once

#include "paradox/ParadoxField.h"
#include "schema/TableDef.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace pevo {
class TableStore;
}

namespace pevo::paradox {
class ParadoxTable;
}

namespace pevo::migration {

struct TableCopy {
    qint64 read = 0;    // records of the old table, as its header counts them
    qint64 written = 0; // rows the new table received
    QList<paradox::ParadoxFault> faults;
    QStringList lacking; // fields of the registry the old table does not have (left empty)
};

// Copies every readable record of `old` into the new table of `def` (already created, empty),
// field by field with the registry's kinds, in one transaction; the autoincrement counter then
// continues above the highest value the old table gave. An old field the registry does not
// have, or whose type does not carry over, is a fault and its values are left out; so is a
// record with a value the new field cannot take. `progress` hears the rows written so far.
TableCopy copyTable(TableStore& store, const TableDef& def, const paradox::ParadoxTable& old,
                    const std::function<void(qint64 written)>& progress);

} // namespace pevo::migration
