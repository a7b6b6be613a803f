#include "Commands.h"

#include "CliCommon.h"
#include "backup/BackupSet.h"
#include "backup/BraConfig.h"
#include "backup/OpenBackupFolder.h"
#include "backup/RestoreRun.h"
#include "backup/RunFolder.h"
#include "backup/ZipExtract.h"
#include "errors/PevoError.h"
#include "paths/ProgramHome.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <memory>

namespace pevo::cli {

namespace {

// A backup set given as its folder or as its zip file; a zip is unpacked into a temporary
// folder that lives as long as this. Those that killed runs left are removed first.
struct SetSource {
    QString folder;
    std::unique_ptr<RunFolder> unpacked;
};

const QString kUnpackPrefix = QStringLiteral("pevo-restore-");

// Without a value the reason has been printed.
std::optional<SetSource> openSource(const BraConfig& config, const QString& source, UserInteraction& ui)
{
    const QFileInfo info(source);
    SetSource s;
    if (info.isFile()) {
        RunFolder::removeEnded(QDir::tempPath(), kUnpackPrefix);
        s.unpacked = std::make_unique<RunFolder>(QDir::tempPath(), kUnpackPrefix);
        extractZip(info.absoluteFilePath(), s.unpacked->path());
        if (!holdsBackupSet(s.unpacked->path(), config)) {
            fail(QStringLiteral("The zip file %1 holds no backup set (no %2 with a backup stamp).")
                     .arg(QDir::toNativeSeparators(info.absoluteFilePath()), config.mainFile()));
            return std::nullopt;
        }
        s.folder = s.unpacked->path();
        return s;
    }
    if (!info.isDir()) {
        fail(QStringLiteral("%1 is neither a backup set folder nor its zip file.")
                 .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
        return std::nullopt;
    }
    s.folder = OpenBackupFolder(config, info.absoluteFilePath(), ui);
    if (s.folder.isEmpty())
        return std::nullopt; // the reason went through the interaction
    return s;
}

BraConfig configFor(const QString& dataFolder)
{
    BraConfig config = programBraConfig();
    config.restoreDir = dataFolder; // the live tables are the data folder named for the command
    return config;
}

QStringList subjectsOf(const QList<ListingRow>& listing)
{
    QStringList keys;
    for (const ListingRow& r : listing)
        if (!keys.contains(r.key))
            keys << r.key;
    return keys;
}

} // namespace

int restore(const QStringList& args)
{
    QString source;
    QString data;
    bool folderGiven = false;
    QStringList keys;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data")) {
            if (i + 1 >= args.size() || folderGiven)
                return usage();
            data = args[++i];
            folderGiven = true;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return usage();
        } else if (source.isEmpty()) {
            source = args[i];
        } else {
            keys << args[i];
        }
    }
    if (source.isEmpty())
        return usage();
    QString problem;
    const QString folder = checkedDataFolder(data, folderGiven, &problem, QStringLiteral("restore"));
    if (!problem.isEmpty())
        return fail(problem);
    const BraConfig config = configFor(folder);
    ConsoleInteraction ui;
    const auto set = openSource(config, source, ui);
    if (!set)
        return 2;
    TableStore live(folder);
    RestoreRun run(config, live, ui, programHome());
    const QList<ListingRow> listing = run.listing(set->folder, true);
    if (keys.isEmpty())
        keys = subjectsOf(listing);
    for (const QString& k : keys)
        if (!firstCopyOf(listing, k))
            return fail(QStringLiteral("The backup set in %1 holds no subject with the key %2. Nothing was restored; "
                                       "pevo-cli backup-list %3 shows what it holds.")
                            .arg(QDir::toNativeSeparators(set->folder), k, source));
    run.prepare();
    QTextStream out(stdout);
    const RestoreOutcome done = run.RestoreSelected(set->folder, listing, keys);
    for (const QString& k : done.restored) {
        const ListingRow* copy = firstCopyOf(listing, k);
        out << "Restored " << k << " (" << copy->display << ") from its copy of " << copy->dateBack << ' '
            << copy->timeBack << '\n';
    }
    if (done.orphansRemoved > 0)
        out << "Removed " << done.orphansRemoved << " child rows that had no subject before restoring\n";
    if (done.failed)
        return 1;
    out << "Restored " << done.restored.size() << " subject(s) into " << QDir::toNativeSeparators(folder) << "; "
        << done.alreadyExisted.size() << " already existed\n";
    return 0;
}

int backupList(const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return usage();
    const BraConfig config = programBraConfig();
    ConsoleInteraction ui;
    const auto set = openSource(config, args[0], ui);
    if (!set)
        return 2;
    QJsonArray rows;
    for (const ListingRow& r : readListing(set->folder, config, !config.indexList.isEmpty()))
        rows.append(QJsonObject{{config.uniqueKey, r.key},
                                {QStringLiteral("NAME"), r.name},
                                {QStringLiteral("DateBack"), r.dateBack},
                                {QStringLiteral("TimeBack"), r.timeBack}});
    QTextStream(stdout) << QJsonDocument(rows).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace pevo::cli
