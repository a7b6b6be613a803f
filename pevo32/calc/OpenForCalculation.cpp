/*
 * Prepares a data module for a run: loads the calculation settings, opens the Pevo table filtered
 * to the key and its violations, then records the key and derives the flags from that record.
 */
#include "calc/OpenForCalculation.h"

#include "calc/CaseFlagsFromRecord.h"
#include "data/Configuration.h"
#include "data/DataModule.h"
#include "schema/CaseFields.h"
#include "tables/Dataset.h"

namespace pevo {

namespace P = fields::Pevo;

void openForCalculation(TfdmPevo& dm, const QString& key)
{
    ProgramState& state = dm.state();
    Configuration(dm.tPevoCfg).loadCalculationSettings(state.settings);
    dm.tPevo.setFilter({{P::REVKEY, key}});
    dm.tPevo.open();
    dm.tPevoViol.open();
    state.CurrentRevKey = key;
    state.flags = caseFlagsFromRecord(dm.tPevo, state.settings);
}

} // namespace pevo
