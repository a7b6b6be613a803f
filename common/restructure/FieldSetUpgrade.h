#pragma once

#include <QString>
#include <functional>

namespace pevo {

// What becomes of a table the folder lacks: an error, or passed over (a backup set need not hold
// every table).
enum class MissingTables { Fail, PassOver };

// Brings the tables of a data folder made by an older version to the current field set: every
// later field a table lacks is appended, table by table and field by field in the registry's
// order; fields already present are left alone. `added` hears of each field as it is added.
// Stops at the first failure with a PevoError naming the table and field; fields added before it
// stay. Returns how many fields were added.
int upgradeFieldSet(const QString& folder,
                    const std::function<void(const QString& table, const QString& field)>& added = {},
                    MissingTables missing = MissingTables::Fail);

// The later fields the folder's tables lack, as a message that tells the user to run Morphel;
// empty when the folder has the current field set. Tables missing altogether are not its concern.
QString fieldSetProblem(const QString& folder);

} // namespace pevo
