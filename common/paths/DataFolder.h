#pragma once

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

// Makes a new data folder the same way, each table of the registry made empty and handed to
// `fillTable`; `whole` then sees the full folder (e.g. to verify it) before it is renamed into
// place. Whatever either throws leaves no folder.
void buildDataFolder(const QString& folder, const std::function<void(TableStore&, const TableDef&)>& fillTable,
                     const std::function<void(TableStore&)>& whole = {});

// Why a folder cannot be used as the data folder, in words for the user; empty when it can.
QString dataFolderProblem(const QString& folder);

// The data folder the alias PEVODATA names; `problem` says why it cannot be used (an alias
// file that cannot be read, a folder that is no data folder), empty when it can.
QString aliasedDataFolder(QString* problem);

} // namespace pevo
