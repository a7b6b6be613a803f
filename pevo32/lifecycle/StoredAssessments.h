#pragma once

// What the stored assessments hold as a whole, as start-up and the command enabling ask it.

namespace pevo {

class TfdmPevo;

// Deletes every violation whose VKEY is empty after trimming; returns how many went.
int deleteOrphanViolations(TfdmPevo& dm);
// True when Pevo.DB holds no assessment.
bool assessmentTableEmpty(TfdmPevo& dm);

} // namespace pevo
