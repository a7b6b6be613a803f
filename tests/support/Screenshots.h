#pragma once

#include <QString>

class QWidget;

namespace pevo::test {

// Pictures for a person to look at: when PEVO_SCREENSHOT_DIR names a folder, the widget as it
// is drawn now is saved there under `fileName` (a .png). True when there was nothing to do or the
// picture was saved; false when the widget could not be drawn or the file not written.
bool saveScreenshot(QWidget* widget, const QString& fileName);

} // namespace pevo::test
