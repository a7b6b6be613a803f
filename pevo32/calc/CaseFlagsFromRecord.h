#pragma once

#include "data/ProgramState.h"

namespace pevo {

class Dataset;
class TfdmPevo;

// The open assessment's flags as the Subject page sets them when it shows the stored record:
// individual (review or case type "E"), single incident (review type "R"), household goods
// (case type "G" or "X"), small business and the revenue-cap percentage that goes with it.
CaseFlags caseFlagsFromRecord(const Dataset& pevo, const Settings& settings);

// The settings the calculation reads from PEVOCFG, without writing anything back.
void loadCalculationSettings(Dataset& tPevoCfg, Settings& settings);

// Opens the assessment `key` in a freshly created data module as the Fine page has it: the
// settings, the record restricted to the key, its violations and the flags the record implies.
void openForCalculation(TfdmPevo& dm, const QString& key);

} // namespace pevo
