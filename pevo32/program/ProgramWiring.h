#pragma once

#include <QStringList>

namespace pevo {

class AssessmentCommands;
class TfCritEd;
class TfPevo;

// Hooks the assessment commands into the main window and, when there is a data folder, registers
// the pages. The program's start and the widget tests wire the window through this one path.
void wireMainWindow(TfPevo& main, AssessmentCommands& commands);

// The criteria editor over the window's data folder, opened or brought forward (the hidden
// Criteria Editor command and the --criteria-editor switch).
TfCritEd* openCriteriaEditor(TfPevo& main);

// True when the start asks for the criteria editor (--criteria-editor, any letter case).
bool hasCriteriaEditorSwitch(const QStringList& arguments);

} // namespace pevo
