#pragma once

#include "backup/BraConfig.h"

#include <functional>

namespace pevo {

class UserInteraction;

// Whether a folder holds the main table (any letter case), set or not.
bool holdsMainTable(const QString& folder, const BraConfig& config);

// A chosen folder made ready for listing: a folder without the main table but with the backup
// or archive zip (any letter case) has it unpacked in place. Returns the folder to list, or
// empty text after telling the user why there is none ("Invalid directory selection" for a
// folder holding no backup set, such as a live data folder; the zip's fault for a refused zip),
// or when `cancel` stopped the unpacking (see extractZip for it and `progress`).
QString OpenBackupFolder(const BraConfig& config, const QString& folder, UserInteraction& ui,
                         const std::function<bool()>& cancel = {},
                         const std::function<void(qint64 done, qint64 total)>& progress = {});

} // namespace pevo
