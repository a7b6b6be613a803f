#pragma once

#include <QString>

namespace pevo {

// Appends one dated line per error to the error log in the program home.
void appendErrorLog(const QString& programHome, const QString& program, const QString& message);
QString errorLogPath(const QString& programHome);

} // namespace pevo
