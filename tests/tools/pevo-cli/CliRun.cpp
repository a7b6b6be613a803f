/*
 * Starts the command-line tool in child processes for the tests and collects exit code, output and
 * error text. startCli sets the configuration folder and removes every display variable; when
 * asked and the test runs as root, it also runs the tool as another user. finished waits and fills
 * a CliResult; runCliAtOnce starts all children before it waits on any. killAfterLines kills a run
 * partway through its output, and fingerprint hashes a folder's table files to show whether
 * anything changed.
 */
#include "CliRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <memory>
#include <vector>

#include <unistd.h>

namespace pevo::test {

const QStringList kAsOtherUser{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), QStringLiteral("--")};

namespace {

void startCli(QProcess& p, const QStringList& args, const QString& configDir, bool asOtherUser,
              const QString& workingDir = {})
{
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PEVO_CONFIG_DIR"), configDir);
    // No display at all, as on a server: the report must then draw offscreen by itself.
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(v));
    p.setProcessEnvironment(env);
    // Only root can switch user through setpriv; any other user runs the tool as itself, since its
    // file permissions already apply.
    if (asOtherUser && geteuid() == 0)
        p.start(kAsOtherUser.first(), kAsOtherUser.mid(1) + QStringList{QStringLiteral(PEVO_CLI)} + args);
    else
        p.start(QStringLiteral(PEVO_CLI), args);
}

CliResult finished(QProcess& p)
{
    CliResult r;
    // After two minutes without an end the result stays at exit code -1 with empty output.
    if (!p.waitForFinished(120000))
        return r;
    // A crash or a kill reads as -1, which no normal exit gives here.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

CliResult runCli(const QStringList& args, const QString& configDir, bool asOtherUser, const QString& workingDir)
{
    QProcess p;
    startCli(p, args, configDir, asOtherUser, workingDir);
    return finished(p);
}

QList<CliResult> runCliAtOnce(const QList<QStringList>& runs, const QString& configDir)
{
    // Each QProcess is owned through a pointer so all children run together; results come back in
    // the order of runs.
    std::vector<std::unique_ptr<QProcess>> started;
    for (const QStringList& args : runs) {
        started.push_back(std::make_unique<QProcess>());
        startCli(*started.back(), args, configDir, false);
    }
    QList<CliResult> results;
    for (const auto& p : started)
        results << finished(*p);
    return results;
}

bool killAfterLines(const QStringList& args, const QByteArray& prefix, int lines)
{
    QProcess child;
    child.start(QStringLiteral(PEVO_CLI), args);
    if (!child.waitForStarted())
        return false;
    int seen = 0;
    while (seen < lines) {
        // Up to a minute is allowed for each new batch of output; if none comes, the run ended or
        // stalled before enough lines.
        if (!child.canReadLine() && !child.waitForReadyRead(60000))
            return false;
        while (seen < lines && child.canReadLine())
            seen += child.readLine().startsWith(prefix) ? 1 : 0;
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    // True only when the kill is what ended the process, seen as a crash exit.
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::CrashExit;
}

QByteArray fingerprint(const QString& folder)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("*.DB"), QStringLiteral("*.db")}, QDir::Files, QDir::Name)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            h.addData(name.toUtf8() + f.readAll());
    }
    return h.result();
}

} // namespace pevo::test
