#pragma once

#include <QString>

namespace pevo {

// Where the programs keep their logs (errors.log): $XDG_STATE_HOME/pevo, by default
// ~/.local/state/pevo. A relative XDG_STATE_HOME is ignored, as the XDG rules say.
QString logFolder();

} // namespace pevo
