#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace pevo {

// How a program is called, for its usage text and for telling its own options from unknown ones.
struct ProgramUsage {
    // What follows the program's name on each usage line, e.g. "[--batch]".
    QStringList synopses;
    // What the program does, shown under the usage lines.
    QString description;
    // The program's own options, matched in any letter case; "--data FOLDER" takes a value, so the
    // word after it is never taken for an option.
    QStringList options;
};

// The options Qt's application object takes from a program with windows (-platform NAME,
// -style NAME, -reverse, ...): known to every such program, though its usage does not list them.
QStringList windowSystemOptions();

// The usage text: "usage: NAME SYNOPSIS" lines, the description and the standard options.
QString usageText(const QString& program, const ProgramUsage& usage);

// Answers --help (usage on standard output, exit code 0) and --version (exit code 0), and refuses
// an option the program does not know (usage on standard error, exit code 2); nullopt when the
// program goes on. It reads argv itself, before any application object, so it works without a
// display. The name shown is the one the program was started by.
std::optional<int> answerStandardOptions(int argc, char** argv, const ProgramUsage& usage);

// The name the program was started by (a link's name when started through one).
QString startedName(int argc, char** argv);

} // namespace pevo
