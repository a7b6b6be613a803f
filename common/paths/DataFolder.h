#pragma once

#include "schema/TableDef.h"
#include "tables/ShippedTable.h"

#include <QString>
#include <functional>

namespace pevo {

class TableStore;
struct TableDef;

// A folder is a data folder when it holds Pevo.db in any letter case.
bool isValidDataFolder(const QString& folder);

// Makes a fresh data folder: every table of the registry, with the shipped rows, built beside
// the folder and renamed into place, so that it exists whole or not at all; a run cut short
// can be run again. The folder must not exist yet or be empty. `tableMade` hears of each table.
void createDataFolder(const QString& folder, const std::function<void(const QString& fileName)>& tableMade = {});

// Builds a data folder with `build`, which is given the folder to fill: beside `folder` and renamed
// into place once `build` returns, so that it exists whole or not at all; a run cut short can be
// run again. The folder must not exist yet or be empty. What `build` throws is thrown on, and the
// folder being built is removed.
void buildDataFolder(const QString& folder, const std::function<void(const QString& building)>& build);

// The rows a new data folder's table ships with; no fields when it ships none.
ShippedTable shippedRows(const TableDef& def);

// Why `location` cannot be used as the home of the data, in words for the user; empty when it can.
// A server address is taken when `foldersOnly` is empty; otherwise it is refused, the words
// naming what works on data folders only so far ("Morphel", "backup").
QString dataFolderProblem(const QString& location, const QString& foldersOnly);

// The home of the data the alias PEVODATA names; `problem` says why it cannot be used (an alias
// file that cannot be read, a folder that is no data folder, a server where `foldersOnly` is set),
// empty when it can.
QString aliasedDataFolder(QString* problem, const QString& foldersOnly);

} // namespace pevo
