// Another investigator as a process of its own: holds an assessment on a server until its
// standard input ends or it is killed.
//   holdhelper URI KEY PROGRAM   prints "held PID", PID the server's process of its session
#include "errors/PevoError.h"
#include "server/AssessmentHold.h"
#include "serverlink/ServerAddress.h"
#include "serverlink/ServerConnection.h"

#include <QCoreApplication>

#include <cstdio>

using namespace pevo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fputs("usage: holdhelper URI KEY PROGRAM\n", stderr);
        return 2;
    }
    QString problem;
    const std::optional<ServerAddress> address = parseServerAddress(args[1], &problem);
    if (!address) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
    try {
        ServerConnection server(*address);
        AssessmentHold hold(server.database(), {QStringLiteral("helper"), QStringLiteral("helper-pc"), args[3], {}});
        hold.take(args[2]);
        QSqlQuery q = server.exec(QStringLiteral("select pg_backend_pid()"));
        q.next();
        std::printf("held %d\n", q.value(0).toInt());
        std::fflush(stdout);
        char buffer[256];
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) { }
    } catch (const PevoError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
