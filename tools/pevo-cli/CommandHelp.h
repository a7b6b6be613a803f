#pragma once

// The usage of pevo-cli and of each of its commands, for --help, "help COMMAND" and wrong calls.

#include "cmdline/StandardOptions.h"

namespace pevo::cli {

// The usage of every command.
ProgramUsage cliUsage();

// The usage of one command; nullopt when there is no such command.
std::optional<ProgramUsage> commandUsage(const QString& command);

// "help [COMMAND]": the usage of the command, or of all, on standard output (exit code 0); an
// unknown command is told on standard error (exit code 2).
int help(const QStringList& args);

} // namespace pevo::cli
