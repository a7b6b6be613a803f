#pragma once

#include "schema/TableDef.h"

#include <QSqlDatabase>
#include <functional>

namespace pevo {
class TableStore;
}

namespace pevo::schema {

// One change that brings a table file made by an earlier version in line with the registry.
// A step judges the file itself, so running it again on a file that has it changes nothing.
struct UpgradeStep {
    QString what; // for messages, e.g. "its field declarations"
    // True when the file needs the step.
    std::function<bool(QSqlDatabase& file, const TableDef& def)> needed;
    // Makes the change; runs inside a transaction of its own.
    std::function<void(QSqlDatabase& file, const TableDef& def)> apply;
};

// The steps, in the order they run on each table file.
const QList<UpgradeStep>& upgradeSteps();

// Runs every step a table file of the store's folder needs, each in its own transaction; a copy
// of the file is kept in the folder's ".pevo-upgrade" folder until the step is committed.
// Files that cannot be read are left to the table layer to report when they are used.
// Returns the file names changed; throws PevoError naming the file when a step fails.
QStringList upgradeDataFolder(const TableStore& store);

} // namespace pevo::schema
