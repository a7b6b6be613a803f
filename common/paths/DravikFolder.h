#pragma once

#include <QString>

namespace pevo {

// Folder of the Dravik data (user setting InspectionStoreFolder, default under the program
// home) and whether its Review.DB exists there.
QString dravikDataFolder();
bool dravikDataExists();

} // namespace pevo
