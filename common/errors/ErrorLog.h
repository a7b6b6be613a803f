#pragma once

#include <QString>

namespace pevo {

// Appends one dated line per error to the error log errors.log in `folder` (the log folder),
// making the folder when it is missing.
void appendErrorLog(const QString& folder, const QString& program, const QString& message);
QString errorLogPath(const QString& folder);

} // namespace pevo
