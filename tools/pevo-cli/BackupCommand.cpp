#include "Commands.h"

#include "CliCommon.h"
#include "backup/BackupRun.h"
#include "backup/SafetyCopy.h"
#include "paths/ProgramHome.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>

namespace pevo::cli {

namespace {

struct BackupArgs {
    QString destination;
    QStringList keys;
    bool archive = false;
    bool zip = false;
    QString folder;
    bool folderGiven = false;
};

std::optional<BackupArgs> backupArgs(const QStringList& args)
{
    BackupArgs a;
    QStringList plain;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--archive")) {
            a.archive = true;
        } else if (args[i] == QLatin1String("--zip")) {
            a.zip = true;
        } else if (args[i] == QLatin1String("--data")) {
            if (i + 1 >= args.size() || a.folderGiven)
                return std::nullopt;
            a.folder = args[++i];
            a.folderGiven = true;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return std::nullopt;
        } else {
            plain << args[i];
        }
    }
    if (plain.size() < 2)
        return std::nullopt;
    a.destination = QDir(plain.takeFirst()).absolutePath();
    a.keys = plain;
    return a;
}

} // namespace

int backup(const QStringList& args)
{
    const auto a = backupArgs(args);
    if (!a)
        return usage();
    QString problem;
    const QString folder = checkedDataFolder(a->folder, a->folderGiven, &problem, QStringLiteral("backup"));
    if (!problem.isEmpty())
        return fail(problem);
    const QString home = programHome();
    const BraConfig config = programBraConfig();
    const BraMode mode = a->archive ? BraMode::Archive : BraMode::Backup;
    if (a->zip && config.zipName(mode).isEmpty())
        return fail(QStringLiteral("%1 names no zip file for %2 (key %3 of section GENERAL), so --zip cannot be "
                                   "used. Add the key, or leave out --zip.")
                        .arg(QDir::toNativeSeparators(braIniPath(home)),
                             a->archive ? QStringLiteral("archive") : QStringLiteral("backup"),
                             a->archive ? QStringLiteral("ARCHIVEZIPNAME") : QStringLiteral("BACKUPZIPNAME")));

    TableStore store(folder);
    ConsoleInteraction ui;
    BackupRun run(config, mode, store, home, ui);
    run.destination = a->destination;
    run.compress = a->zip;
    if (const QStringList missing = run.unknownKeys(a->keys); !missing.isEmpty())
        return fail(QStringLiteral("There is no assessment with the key %1 in the data folder %2. Nothing was "
                                   "copied.")
                        .arg(missing.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder)));
    if (!run.checkDestination())
        return 2;
    // The safety copy, as the window takes it when it opens.
    store.detachAll();
    TakeSafetyCopy(config, home, folder);
    const int n = run.Run(a->keys);
    QTextStream out(stdout);
    const QString shownDest = QDir::toNativeSeparators(a->destination);
    for (const QString& key : run.written())
        out << (a->archive ? "Archived " : "Backed up ") << key << " to " << shownDest << '\n';
    for (const QString& key : run.skipped())
        out << key << " is held in " << shownDest << " with this minute's stamp already: not copied again\n";
    for (const QString& key : run.notLive())
        out << key << " is no longer in the data folder: " << shownDest
            << (a->archive ? " holds it, archived already\n" : " holds a copy of it\n");
    if (n > 0 && a->zip && !run.zipFailed())
        out << "Packed the set into " << QDir::toNativeSeparators(QDir(a->destination).filePath(config.zipName(mode)))
            << '\n';
    if (n < 0 || run.zipFailed())
        return 1;
    return 0;
}

} // namespace pevo::cli
