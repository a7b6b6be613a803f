#pragma once

// Whether a backup destination can take the set, before anything is written. Failures are shown
// through the user interaction, naming the folder.

#include "backup/BraConfig.h"

#include <functional>

namespace pevo {

class UserInteraction;

// Bytes available to the user on the volume that holds `path`; -1 when that cannot be read.
qint64 DriveFreeSpace(const QString& path);

// The destination must exist, be a folder and be readable and writable: a folder that cannot be
// reached gives "Disk Not in drive", one that cannot be written says so. False on failure.
bool CheckDestinationDrive(const QString& destination, UserInteraction& ui);

// The live main and child tables must fit in the space left at the destination; `freeSpace`
// measures it (DriveFreeSpace unless a test says otherwise). False with "Insufficient space
// available on disk." otherwise.
bool CheckDestinationSpace(const BraConfig& config, const QString& liveFolder, const QString& destination,
                           UserInteraction& ui, const std::function<qint64(const QString&)>& freeSpace);

} // namespace pevo
