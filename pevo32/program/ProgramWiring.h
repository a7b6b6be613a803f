#pragma once

namespace pevo {

class AssessmentCommands;
class TfPevo;

// Hooks the assessment commands into the main window and, when there is a data folder, registers
// the pages. The program's start and the widget tests wire the window through this one path.
void wireMainWindow(TfPevo& main, AssessmentCommands& commands);

} // namespace pevo
