#pragma once

#include <QStringList>

namespace pevo {

// Unpacks a backup set's zip file into `folder`, keeping only the last path component of each
// entry, so nothing is written outside the folder. Entries whose names climb out (".."), start at
// the root or a drive, or that are symbolic links are refused, as is a damaged or truncated zip:
// the whole file is read into a hidden folder beside the files first and moved into place only
// when every entry read well, so a refused zip leaves the folder as it was.
// Returns the file names put in place; throws PevoError naming the zip (and the entry) otherwise.
QStringList extractZip(const QString& zipPath, const QString& folder);

} // namespace pevo
