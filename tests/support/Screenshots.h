#pragma once

#include <QString>

class QWidget;

namespace pevo::test {

// Pictures for a person to look at: the widget is drawn as it is now and, when
// PEVO_SCREENSHOT_DIR names a folder, saved there under `fileName` (a .png). False when the
// widget could not be drawn or the file not written.
bool saveScreenshot(QWidget* widget, const QString& fileName);

} // namespace pevo::test
