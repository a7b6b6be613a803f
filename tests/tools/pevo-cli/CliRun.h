#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pevo::test {

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs as the user "nobody" when the test runs as root, whom no file permission stops.
extern const QStringList kAsOtherUser;

// Runs pevo-cli with the configuration folder `configDir` (where the alias is kept), in
// `workingDir` when one is given.
CliResult runCli(const QStringList& args, const QString& configDir, bool asOtherUser = false,
                 const QString& workingDir = {});
// Starts one pevo-cli per argument list at once and waits for all of them.
QList<CliResult> runCliAtOnce(const QList<QStringList>& runs, const QString& configDir);

// Starts pevo-cli and kills it (SIGKILL) once it has printed `lines` lines that begin with
// `prefix`; false when it ended before, or did not end by the kill.
bool killAfterLines(const QStringList& args, const QByteArray& prefix, int lines);

// A digest of every table file of the folder, to show that nothing was written.
QByteArray fingerprint(const QString& folder);

} // namespace pevo::test
