// Headless access to the same code as the programs.
#include "calc/OpenForCalculation.h"
#include "calc/FineCalculation.h"
#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "errors/PevoError.h"
#include "paths/DataFolder.h"
#include "restructure/FieldSetUpgrade.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

int usage()
{
    QTextStream(stderr) << "usage: pevo-cli init-data DIR\n"
                           "       pevo-cli calc KEY [--data FOLDER]\n"
                           "  init-data DIR   create a fresh data folder with the shipped tables\n"
                           "  calc KEY        recalculate the fines of assessment KEY and print the results as JSON;\n"
                           "                  FOLDER defaults to the data folder of the alias PEVODATA\n";
    return 2;
}

int fail(const QString& message)
{
    QTextStream(stderr) << "pevo-cli: " << message << '\n';
    return 2;
}

int initData(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    QTextStream out(stdout);
    pevo::createDataFolder(args[0], [&out](const QString& file) { out << "Made table " << file << Qt::endl; });
    out << "Created data folder " << QDir::toNativeSeparators(QDir(args[0]).absolutePath()) << '\n';
    return 0;
}

// Nobody is there to answer: messages go to stderr and questions get "No".
class ConsoleInteraction : public pevo::UserInteraction {
public:
    void ShowMessageKind(const QString& text, const QString&) override { say(text); }
    bool AskMessageKind(const QString& text, const QString&) override
    {
        say(text);
        return false;
    }
    void QuikMsg(const QString& text, double) override { say(text); }

private:
    static void say(const QString& text) { QTextStream(stderr) << "pevo-cli: " << pevo::displayText(text) << '\n'; }
};

QJsonObject fields(const pevo::Dataset& ds, const QStringList& names)
{
    QJsonObject o;
    for (const QString& n : names)
        o.insert(n, QJsonValue::fromVariant(ds.value(n)));
    return o;
}

int calc(const QStringList& args)
{
    QString key, folder;
    bool folderGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data")) {
            if (i + 1 >= args.size() || folderGiven)
                return usage();
            folder = args[++i];
            folderGiven = true;
        } else if (args[i].startsWith(QLatin1String("--")) || !key.isEmpty()) {
            return usage();
        } else {
            key = args[i];
        }
    }
    if (key.isEmpty())
        return usage();
    QString problem;
    if (folderGiven)
        problem = pevo::dataFolderProblem(folder);
    else
        folder = pevo::aliasedDataFolder(&problem);
    if (problem.isEmpty())
        problem = pevo::fieldSetProblem(folder);
    if (!problem.isEmpty())
        return fail(problem);

    pevo::TableStore store(folder);
    {
        // Known before anything is opened for writing, so a wrong key changes nothing.
        pevo::Dataset probe(store, QStringLiteral("probe"));
        probe.setTableName(QStringLiteral("Pevo"));
        probe.setFilter({{QStringLiteral("REVKEY"), key}});
        probe.open();
        if (probe.isEmpty())
            return fail(QStringLiteral("There is no assessment with the key %1 in the data folder %2.")
                            .arg(key, QDir::toNativeSeparators(store.folder())));
    }

    pevo::ProgramState state;
    ConsoleInteraction ui;
    pevo::TfdmPevo dm(store, state, ui);
    dm.fdmPevoCreate();
    pevo::openForCalculation(dm, key);

    pevo::CalculateAssessmentFines(dm);

    QJsonObject out = fields(dm.tPevo, {QStringLiteral("SCAS_S"), QStringLiteral("ADJGROSS_S"), QStringLiteral("CALC_FINE"),
                                        QStringLiteral("ASSESSED"), QStringLiteral("Unreduced"), QStringLiteral("ReduceMax")});
    out.insert(QStringLiteral("REVKEY"), key);
    const pevo::RunResults& r = state.results;
    out.insert(QStringLiteral("UnreducedTotal"), double(r.UnreducedTotal));
    out.insert(QStringLiteral("ReducibleTotal"), double(r.ReducibleTotal));
    out.insert(QStringLiteral("ProposedTotal"), double(r.ProposedTotal));
    out.insert(QStringLiteral("FinesReduced"), r.FinesReduced);
    out.insert(QStringLiteral("NotReducible"), r.NotReducible);
    QJsonArray violations;
    const QStringList violationFields{QStringLiteral("VKEY"),    QStringLiteral("EXTENT"),     QStringLiteral("FINES"),
                                      QStringLiteral("InitFine"), QStringLiteral("MinFine"),   QStringLiteral("MaxFine"),
                                      QStringLiteral("PevoMin"), QStringLiteral("DOCUMENTED"), QStringLiteral("Statutory"),
                                      QStringLiteral("ViolNotes")};
    for (dm.tPevoViol.first(); !dm.tPevoViol.eof(); dm.tPevoViol.next())
        violations.append(fields(dm.tPevoViol, violationFields));
    out.insert(QStringLiteral("violations"), violations);
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("init-data"))
            return initData(args);
        if (command == QLatin1String("calc"))
            return calc(args);
    } catch (const pevo::PevoError& e) {
        return fail(e.message());
    }
    return usage();
}
