#pragma once

#include <QString>

namespace pevo {

// A folder is a data folder when it holds Pevo.db in any letter case.
bool isValidDataFolder(const QString& folder);

// Makes a fresh data folder: every table of the registry, with the shipped rows.
// The folder must not hold tables yet.
void createDataFolder(const QString& folder);

// Why a folder cannot be used as the data folder, in words for the user; empty when it can.
QString dataFolderProblem(const QString& folder);

} // namespace pevo
