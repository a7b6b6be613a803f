#pragma once

#include "data/ProgramState.h"

namespace pevo {

class Dataset;

// The open assessment's flags as the Subject page sets them when it shows the stored record:
// individual (review or case type "E"), single incident (review type "R"), household goods
// (case type "G" or "X"), small business and the revenue-cap percentage that goes with it.
CaseFlags caseFlagsFromRecord(const Dataset& pevo, const Settings& settings);

} // namespace pevo
