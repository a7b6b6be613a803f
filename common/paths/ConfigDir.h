#pragma once

#include <QString>

namespace pevo {

// Per-user configuration folder shared by every program of the system (alias file, settings).
// PEVO_CONFIG_DIR overrides it.
QString configDir();

} // namespace pevo
