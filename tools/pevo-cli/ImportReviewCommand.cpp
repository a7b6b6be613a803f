#include "Commands.h"

#include "CliCommon.h"
#include "data/Configuration.h"
#include "imports/ReviewImport.h"
#include "paths/DataFolder.h"
#include "paths/FileNoCase.h"
#include "restructure/FieldSetUpgrade.h"
#include "version/ProgramVersion.h"

#include <QDir>
#include <QTextStream>

namespace pevo::cli {

namespace {

struct ImportArgs {
    QStringList norviks; // review keys or Norvik numbers
    QString reviewDb;
    QString folder;
};

std::optional<ImportArgs> importArgs(const QStringList& args)
{
    ImportArgs a;
    bool folderGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const bool option = args[i] == QLatin1String("--data") || args[i] == QLatin1String("--review-db");
        if (option && i + 1 >= args.size())
            return std::nullopt;
        if (args[i] == QLatin1String("--data")) {
            if (folderGiven)
                return std::nullopt;
            a.folder = args[++i];
            folderGiven = true;
        } else if (args[i] == QLatin1String("--review-db")) {
            if (!a.reviewDb.isEmpty())
                return std::nullopt;
            a.reviewDb = args[++i];
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return std::nullopt;
        } else {
            a.norviks << args[i];
        }
    }
    if (a.norviks.isEmpty())
        return std::nullopt;
    return a;
}

} // namespace

int importReview(const QStringList& args)
{
    auto a = importArgs(args);
    if (!a)
        return usage();
    QString problem;
    if (a->folder.isEmpty())
        a->folder = aliasedDataFolder(&problem, QStringLiteral("the compliance-review import"));
    else
        problem = dataFolderProblem(a->folder, QStringLiteral("the compliance-review import"));
    if (problem.isEmpty())
        problem = fieldSetProblem(a->folder);
    if (!problem.isEmpty())
        return fail(problem);

    TableStore store(a->folder);
    ProgramState state;
    ConsoleInteraction ui;
    TfdmPevo dm(store, state, ui);
    dm.fdmPevoCreate();
    state.ProgramVersion = ReadProgramVersion();
    if (a->reviewDb.isEmpty()) {
        const QString folder = Configuration(dm.tPevoCfg).tolvoFolder();
        a->reviewDb = findFileNoCase(folder, QStringLiteral("TolvoIbdata.gdb"));
        if (a->reviewDb.isEmpty())
            return fail(
                QStringLiteral("No compliance-review database TolvoIbdata.gdb in the TOLVO folder \"%1\" of the "
                               "data folder's configuration; name one with --review-db FILE.")
                    .arg(QDir::toNativeSeparators(folder)));
    }
    ReviewDatabase db;
    db.setDatabaseName(a->reviewDb);
    ReviewImport importer(dm, db);
    const QString shown = QDir::toNativeSeparators(a->reviewDb);

    // Every review key or Norvik# is found, with its violations, before anything is written.
    QList<QPair<QString, QString>> picked;
    QStringList matched;
    const ReviewRows offered = importer.importableReviews();
    for (const QString& wanted : std::as_const(a->norviks)) {
        int matches = 0;
        for (int r = 0; r < offered.size(); ++r) {
            const QString fedNum = offered.text(r, QStringLiteral("FED_NUM"));
            const QString key = offered.text(r, QStringLiteral("REVKEY"));
            const bool byKey = key == wanted;
            if (!byKey && fedNum != wanted && importedNorvik(fedNum) != wanted)
                continue;
            const QString name = offered.text(r, QStringLiteral("NAME_"));
            if (db.query(QStringLiteral("Select RevKey from ViolData where RevKey = ?"), {key}).isEmpty())
                return fail(
                    QStringLiteral("The review of %1 (%2 %3) in %4 has no violations; nothing was imported.")
                        .arg(name, byKey ? QStringLiteral("review key") : QStringLiteral("Norvik#"), wanted, shown));
            if (!picked.contains(qMakePair(key, name))) {
                picked << qMakePair(key, name);
                matched << (byKey ? QStringLiteral("%1 is the review key of %2").arg(wanted, name)
                                  : QStringLiteral("%1 is the Norvik# of %2, review key %3").arg(wanted, name, key));
            }
            ++matches;
        }
        if (matches == 0)
            return fail(QStringLiteral("No importable review with the review key or Norvik# %1 that is not yet "
                                       "assessed is in %2; nothing was imported.")
                            .arg(wanted, shown));
    }
    QTextStream err(stderr);
    for (const QString& line : std::as_const(matched))
        err << "pevo-cli: " << line << '\n';
    err.flush();

    QTextStream out(stdout);
    for (const auto& [key, name] : std::as_const(picked)) {
        try {
            importer.importReview(key, name);
        } catch (const PevoError& e) {
            err << "pevo-cli: " << e.message() << '\n'
                << "pevo-cli: the review " << key << " of " << name << " was not imported, nor those after it\n";
            return 1;
        }
        out << key << '\n';
        out.flush();
    }
    for (const QString& line : std::as_const(importer.cutValues))
        err << "pevo-cli: cut to fit the assessment: " << line << '\n';
    return 0;
}

} // namespace pevo::cli
