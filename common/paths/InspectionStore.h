#pragma once

#include <QString>

namespace pevo {

// Folder of the inspection store (user setting InspectionStoreFolder, default under the program
// home) and whether its Review.DB exists there.
QString inspectionStoreFolder();
bool inspectionStoreExists();

} // namespace pevo
