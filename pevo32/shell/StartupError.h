#pragma once

#include <QString>

namespace pevo {

// The general error report: a dialog with the message and a line in the error log.
void showGeneralErrorReport(const QString& program, const QString& message);

} // namespace pevo
