#pragma once

#include <QString>

namespace pevo {

// Brings an older backup set in `destination` (one that holds PEVO.DB in any case) to the current
// structure: the six revenue texts of RepMain2.DB declared narrower than 16 characters are
// widened to 16, and every later field a table of the set lacks is appended, as Morphel does for a
// data folder. Tables the set does not hold are passed over. Nothing happens without PEVO.DB.
// Throws PevoError naming the table and field.
void UpgradeDestinationTables(const QString& destination);

} // namespace pevo
