#pragma once

#include <QString>

namespace pevo {

class TfdmPevo;

// Opens the assessment `key` in a freshly created data module as the Fine page has it: the
// settings, the record restricted to the key, its violations and the flags the record implies.
void openForCalculation(TfdmPevo& dm, const QString& key);

} // namespace pevo
