#pragma once

#include <QString>

class QWidget;

namespace pevo {

// The Help page that belongs to the window in front (a dialog or tool window of the program), or,
// when that is the main window, to the assessment page it shows. The Welcome page for anything else.
QString helpTopicFor(const QWidget* front, const QWidget* page);

} // namespace pevo
