#include "ProgramRun.h"

#include <QProcess>

namespace pevo::test {

ProgramRun runProgram(const QString& executable, const QStringList& args)
{
    QProcess p;
    p.start(executable, args);
    ProgramRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace pevo::test
