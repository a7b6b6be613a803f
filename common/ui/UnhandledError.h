#pragma once

#include <QString>

namespace pevo {

class UserInteraction;

// The general error report for an error no command handled: a line in the error log of the
// program home and an error message; the program keeps running.
void reportUnhandledError(UserInteraction& ui, const QString& message);

} // namespace pevo
