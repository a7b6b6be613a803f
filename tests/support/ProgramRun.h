#pragma once

#include <QString>
#include <QStringList>

namespace pevo::test {

// What a program run as a child process gave back; exit code -1 when it crashed or did not end
// in time (it is killed then).
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QString& executable, const QStringList& args);

} // namespace pevo::test
