#pragma once

#include "backup/BraConfig.h"

#include <functional>

namespace pevo {

class UserInteraction;

// Packs every file of the backup set in `destination` into the mode's zip file: built in the
// program home's "TempZip", then put beside the set under its name, replacing the previous one
// whole. Left out are "*.exe", "*.lck", both configured zip names and hidden work files (names
// beginning with "."). Failures are shown ("Compressed file creation failed.", "Insufficient
// diskspace.  Compressed file operation failed.", "Compressed file copy failed."); the set stays
// as it is. True when the zip file was made.
bool CompressDestination(const BraConfig& config, BraMode mode, const QString& destination, const QString& programHome,
                         UserInteraction& ui, const std::function<qint64(const QString&)>& freeSpace);

// The names CompressDestination packs from the folder, in the order it packs them.
QStringList filesToCompress(const BraConfig& config, const QString& destination);

} // namespace pevo
