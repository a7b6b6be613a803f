#pragma once

#include <QString>

namespace pevo {

class TfdmPevo;

// The criteria tables text: the subject lists, then the violation lists of the case type
// ("G" household goods only, "X" and "A" both kinds, every other type safety and hazmat).
QString BuildCriteriaText(TfdmPevo& dm, const QString& caseType);

} // namespace pevo
