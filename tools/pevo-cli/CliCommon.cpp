#include "CliCommon.h"

#include "CommandHelp.h"

#include "calc/OpenForCalculation.h"
#include "paths/DataFolder.h"
#include "paths/ProgramHome.h"
#include "restructure/FieldSetUpgrade.h"
#include "schema/CaseFields.h"
#include "tables/Dataset.h"

#include <QDir>
#include <QHash>
#include <QTextStream>

#include <utility>

namespace pevo::cli {

int usage()
{
    QTextStream(stderr) << usageText(QStringLiteral("pevo-cli"), cliUsage());
    return 2;
}

int fail(const QString& message)
{
    QTextStream(stderr) << "pevo-cli: " << message << '\n';
    return 2;
}

namespace {

struct PathArgument {
    const char* name;
    const char* what;
};

} // namespace

std::optional<int> refuseBlankPaths(const QString& command, const QStringList& args)
{
    static const QHash<QString, PathArgument> options{
        {QStringLiteral("--data"), {"--data FOLDER", "the data folder"}},
        {QStringLiteral("--pdf"), {"--pdf FILE", "the PDF file to write"}},
        {QStringLiteral("--review-db"), {"--review-db FILE", "the compliance-review database"}}};
    // The first plain argument, where it is a path.
    static const QHash<QString, PathArgument> firstPlain{
        {QStringLiteral("init-data"), {"DIR", "the folder to create"}},
        {QStringLiteral("load-inspection-xml"), {"FILE", "the inspection XML file"}},
        {QStringLiteral("backup"), {"DEST", "the folder of the backup set"}},
        {QStringLiteral("restore"), {"SOURCE", "the backup set folder or its zip file"}},
        {QStringLiteral("backup-list"), {"SOURCE", "the backup set folder or its zip file"}},
        {QStringLiteral("copy-data"), {"FROM", "the data folder or server to copy from"}}};
    const auto blank = [](const PathArgument& a) {
        return fail(QStringLiteral("%1 is empty. Name %2; nothing was done.")
                        .arg(QLatin1String(a.name), QLatin1String(a.what)));
    };
    bool plainSeen = false;
    for (int i = 0; i < args.size(); ++i) {
        if (const auto option = options.constFind(args[i]); option != options.cend()) {
            if (i + 1 < args.size() && args[++i].trimmed().isEmpty())
                return blank(*option);
        } else if (!args[i].startsWith(QLatin1String("--")) && !std::exchange(plainSeen, true)) {
            if (const auto plain = firstPlain.constFind(command);
                plain != firstPlain.cend() && args[i].trimmed().isEmpty())
                return blank(*plain);
        }
    }
    return std::nullopt;
}

void ConsoleInteraction::say(const QString& text) { QTextStream(stderr) << "pevo-cli: " << displayText(text) << '\n'; }

QString checkedDataFolder(const QString& folder, bool given, QString* problem, const QString& foldersOnly)
{
    QString checked = folder;
    if (given)
        *problem = dataFolderProblem(folder, foldersOnly);
    else
        checked = aliasedDataFolder(problem, foldersOnly);
    if (problem->isEmpty())
        *problem = fieldSetProblem(checked);
    return problem->isEmpty() ? checked : QString();
}

std::optional<AssessmentArgs> assessmentArgs(const QStringList& args, int* exitCode)
{
    AssessmentArgs a;
    bool folderGiven = false;
    *exitCode = 2;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data")) {
            if (i + 1 >= args.size() || folderGiven) {
                usage();
                return std::nullopt;
            }
            a.folder = args[++i];
            folderGiven = true;
        } else if (args[i].startsWith(QLatin1String("--")) || !a.key.isEmpty()) {
            usage();
            return std::nullopt;
        } else {
            a.key = args[i];
        }
    }
    if (a.key.isEmpty()) {
        usage();
        return std::nullopt;
    }
    QString problem;
    a.folder = checkedDataFolder(a.folder, folderGiven, &problem, {});
    if (!problem.isEmpty()) {
        fail(problem);
        return std::nullopt;
    }

    TableStore store(a.folder);
    Dataset probe(store, QStringLiteral("probe"));
    probe.setTableName(QStringLiteral("Pevo"));
    probe.setFilter({{pevo::fields::Pevo::REVKEY, a.key}});
    probe.open();
    if (probe.isEmpty()) {
        fail(QStringLiteral("There is no assessment with the key %1 in %2 %3.")
                 .arg(a.key, store.isServer() ? QStringLiteral("the server") : QStringLiteral("the data folder"),
                      store.shownLocation()));
        return std::nullopt;
    }
    *exitCode = 0;
    return a;
}

AssessmentSession::AssessmentSession(const AssessmentArgs& a) : store(a.folder), dm(store, state, ui)
{
    dm.fdmPevoCreate();
    openForCalculation(dm, a.key);
}

QJsonObject fields(const Dataset& ds, const QStringList& names)
{
    QJsonObject o;
    for (const QString& n : names)
        o.insert(n, QJsonValue::fromVariant(ds.value(n)));
    return o;
}

BraConfig programBraConfig()
{
    const QString home = programHome();
    installShippedSettings(home);
    return readBraConfig(home);
}

} // namespace pevo::cli
