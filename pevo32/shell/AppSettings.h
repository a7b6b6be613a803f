#pragma once

class QApplication;

namespace pevo {

// Application-wide settings made before any window: title, hint timing, style.
void applyApplicationSettings(QApplication& app);

} // namespace pevo
