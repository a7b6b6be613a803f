#pragma once

#include <QStringList>

namespace pevo::cli {

// Each command takes the arguments after its name and returns the exit code.
int initData(const QStringList& args);
int calc(const QStringList& args);
int reportData(const QStringList& args);
int backup(const QStringList& args);
// Needs a GUI application (fonts); main makes one for it.
int report(const QStringList& args);

} // namespace pevo::cli
