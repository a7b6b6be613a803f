// Headless access to the same code as the programs.
#include "CliCommon.h"
#include "CommandHelp.h"
#include "Commands.h"
#include "errors/PevoError.h"
#include "paths/DataFolder.h"
#include "paths/OwnedTempFolder.h"
#include "server/ServerData.h"
#include "serverlink/ServerAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>
#include <optional>

namespace pevo::cli {

int initData(const QStringList& args)
{
    QStringList plain;
    std::optional<QString> role;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--daily-role") && i + 1 < args.size() && !role)
            role = args[++i];
        else if (args[i].startsWith(QLatin1String("--")))
            return usage();
        else
            plain << args[i];
    }
    if (plain.size() != 1)
        return usage();
    QTextStream out(stdout);
    const auto made = [&out](const QString& name) { out << "Made table " << name << Qt::endl; };
    if (isServerAddress(plain[0])) {
        QString problem;
        const std::optional<ServerAddress> address = parseServerAddress(plain[0], &problem);
        if (!address)
            return fail(problem);
        createServerData(*address, role.value_or(QString()), made);
        out << "Created the Pevo tables in " << shownDataLocation(address->uri) << '\n';
        return 0;
    }
    if (role)
        return fail(QStringLiteral("--daily-role is for a server connection; a data folder has no roles. Nothing was "
                                   "done."));
    createDataFolder(plain[0], made);
    out << "Created data folder " << QDir::toNativeSeparators(QDir(plain[0]).absolutePath()) << '\n';
    return 0;
}

} // namespace pevo::cli

int main(int argc, char** argv)
{
    // "pevo-cli COMMAND --help" is "pevo-cli help COMMAND".
    if (argc > 2 && pevo::cli::commandUsage(QString::fromLocal8Bit(argv[1]))) {
        for (int i = 2; i < argc; ++i)
            if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0)
                return pevo::cli::help({QString::fromLocal8Bit(argv[1])});
    }
    if (const auto answered = pevo::answerStandardOptions(argc, argv, pevo::cli::cliUsage()))
        return *answered;
    // The report needs fonts, so a GUI application; without a display it draws offscreen.
    const bool report = argc > 1 && qstrcmp(argv[1], "report") == 0;
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        report ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    pevo::removeLeftoverTempFolders();
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return pevo::cli::usage();
    const QString command = args.takeFirst();
    if (const auto refused = pevo::cli::refuseBlankPaths(command, args))
        return *refused;
    try {
        if (command == QLatin1String("help"))
            return pevo::cli::help(args);
        if (command == QLatin1String("init-data"))
            return pevo::cli::initData(args);
        if (command == QLatin1String("migrate-paradox"))
            return pevo::cli::migrateParadox(args);
        if (command == QLatin1String("calc"))
            return pevo::cli::calc(args);
        if (command == QLatin1String("report-data"))
            return pevo::cli::reportData(args);
        if (command == QLatin1String("backup"))
            return pevo::cli::backup(args);
        if (command == QLatin1String("report"))
            return pevo::cli::report(args);
        if (command == QLatin1String("import-review"))
            return pevo::cli::importReview(args);
        if (command == QLatin1String("load-inspection-xml"))
            return pevo::cli::loadInspectionXml(args);
        if (command == QLatin1String("import-inspection"))
            return pevo::cli::importInspection(args);
        if (command == QLatin1String("restore"))
            return pevo::cli::restore(args);
        if (command == QLatin1String("backup-list"))
            return pevo::cli::backupList(args);
        if (command == QLatin1String("copy-data"))
            return pevo::cli::copyData(args);
    } catch (const pevo::PevoError& e) {
        return pevo::cli::fail(e.message());
    }
    return pevo::cli::usage();
}
