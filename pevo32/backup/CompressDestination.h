#pragma once

#include "backup/BraConfig.h"

#include <functional>

namespace pevo {

class UserInteraction;

// Packs every file of the backup set in `destination` into the mode's zip file: built in a folder
// of the run's own in the program home's "TempZip" (those of ended runs are removed first), then
// put beside the set under its name, replacing the previous one whole. Each table file is packed
// and the zip put in place while the file is held in a read transaction, so only committed rows
// are packed. Left out are "*.exe", "*.lck", SQLite's journals, both configured zip names and
// hidden work files (names beginning with "."). Failures are shown ("Compressed file creation failed.", "Insufficient
// diskspace.  Compressed file operation failed.", "Compressed file copy failed."); the set stays
// as it is. True when the zip file was made.
bool CompressDestination(const BraConfig& config, BraMode mode, const QString& destination, const QString& programHome,
                         UserInteraction& ui, const std::function<qint64(const QString&)>& freeSpace);

// The names CompressDestination packs from the folder, in the order it packs them.
QStringList filesToCompress(const BraConfig& config, const QString& destination);

// True when the folder holds files to pack and the mode's zip beside them does not hold them as
// they are: it is missing or unreadable, its entry names differ from the names to pack, an
// entry's size differs from its file's, or a file was changed after the zip was made.
bool zipOutOfDate(const BraConfig& config, BraMode mode, const QString& destination);

} // namespace pevo
