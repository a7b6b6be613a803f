// Headless access to the same code as the programs.
#include "calc/FineCalculation.h"
#include "calc/OpenForCalculation.h"
#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "errors/PevoError.h"
#include "paths/DataFolder.h"
#include "reportlayout/ReportOptions.h"
#include "reportlayout/ReportPdf.h"
#include "reportlayout/TdmReport.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <functional>
#include <memory>

namespace {

// Rebuilds the report rows of an assessment after its calculation; while it is not connected,
// `report` prints the rows stored by the last print.
const std::function<void(pevo::TfdmPevo&, const QString&)> prepareReportTables;

int usage()
{
    QTextStream(stderr) << "usage: pevo-cli init-data DIR\n"
                           "       pevo-cli calc KEY [--data FOLDER]\n"
                           "       pevo-cli report KEY --pdf FILE [--data FOLDER]\n"
                           "  init-data DIR   create a fresh data folder with the shipped tables\n"
                           "  calc KEY        recalculate the fines of assessment KEY and print the results as JSON;\n"
                           "                  FOLDER defaults to the data folder of the alias PEVODATA\n"
                           "  report KEY      write the assessment report of KEY to the PDF file FILE\n";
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

// KEY [--data FOLDER] and the options named in `values` (each taking a value); false on bad usage.
bool parseKeyArguments(const QStringList& args, QString* key, QString* folder, bool* folderGiven,
                       QMap<QString, QString>* values = nullptr)
{
    *folderGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool option = a == QLatin1String("--data") || (values && values->contains(a));
        if (option) {
            if (i + 1 >= args.size())
                return false;
            if (a == QLatin1String("--data")) {
                if (*folderGiven)
                    return false;
                *folder = args[++i];
                *folderGiven = true;
            } else {
                if (!(*values)[a].isEmpty())
                    return false;
                (*values)[a] = args[++i];
            }
        } else if (a.startsWith(QLatin1String("--")) || !key->isEmpty()) {
            return false;
        } else {
            *key = a;
        }
    }
    return !key->isEmpty();
}

// The data folder to work in (the one given, else the alias's) when it holds assessment `key`;
// the reason otherwise.
QString folderProblem(const QString& key, QString* folder, bool folderGiven)
{
    QString problem;
    if (folderGiven)
        problem = pevo::dataFolderProblem(*folder);
    else
        *folder = pevo::aliasedDataFolder(&problem);
    if (!problem.isEmpty())
        return problem;
    // Known before anything is opened for writing, so a wrong key changes nothing.
    pevo::TableStore store(*folder);
    pevo::Dataset probe(store, QStringLiteral("probe"));
    probe.setTableName(QStringLiteral("Pevo"));
    probe.setFilter({{QStringLiteral("REVKEY"), key}});
    probe.open();
    if (probe.isEmpty())
        return QStringLiteral("There is no assessment with the key %1 in the data folder %2.")
            .arg(key, QDir::toNativeSeparators(store.folder()));
    return {};
}

int calc(const QStringList& args)
{
    QString key, folder;
    bool folderGiven = false;
    if (!parseKeyArguments(args, &key, &folder, &folderGiven))
        return usage();
    if (const QString problem = folderProblem(key, &folder, folderGiven); !problem.isEmpty())
        return fail(problem);
    pevo::TableStore store(folder);

    pevo::ProgramState state;
    ConsoleInteraction ui;
    pevo::TfdmPevo dm(store, state, ui);
    dm.fdmPevoCreate();
    pevo::openForCalculation(dm, key);

    pevo::CalculateAssessmentFines(dm);

    QJsonObject out = fields(dm.tPevo,
                             {QStringLiteral("SCAS_S"), QStringLiteral("ADJGROSS_S"), QStringLiteral("CALC_FINE"),
                              QStringLiteral("ASSESSED"), QStringLiteral("Unreduced"), QStringLiteral("ReduceMax")});
    out.insert(QStringLiteral("REVKEY"), key);
    const pevo::RunResults& r = state.results;
    out.insert(QStringLiteral("UnreducedTotal"), double(r.UnreducedTotal));
    out.insert(QStringLiteral("ReducibleTotal"), double(r.ReducibleTotal));
    out.insert(QStringLiteral("ProposedTotal"), double(r.ProposedTotal));
    out.insert(QStringLiteral("FinesReduced"), r.FinesReduced);
    out.insert(QStringLiteral("NotReducible"), r.NotReducible);
    QJsonArray violations;
    const QStringList violationFields{QStringLiteral("VKEY"),      QStringLiteral("EXTENT"),
                                      QStringLiteral("FINES"),     QStringLiteral("InitFine"),
                                      QStringLiteral("MinFine"),   QStringLiteral("MaxFine"),
                                      QStringLiteral("PevoMin"),   QStringLiteral("DOCUMENTED"),
                                      QStringLiteral("Statutory"), QStringLiteral("ViolNotes")};
    for (dm.tPevoViol.first(); !dm.tPevoViol.eof(); dm.tPevoViol.next())
        violations.append(fields(dm.tPevoViol, violationFields));
    out.insert(QStringLiteral("violations"), violations);
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Indented);
    return 0;
}

int report(const QStringList& args)
{
    QString key, folder;
    bool folderGiven = false;
    QMap<QString, QString> values{{QStringLiteral("--pdf"), QString()}};
    if (!parseKeyArguments(args, &key, &folder, &folderGiven, &values)
        || values.value(QStringLiteral("--pdf")).isEmpty())
        return usage();
    if (const QString problem = folderProblem(key, &folder, folderGiven); !problem.isEmpty())
        return fail(problem);
    const QString pdf = values.value(QStringLiteral("--pdf"));
    pevo::TableStore store(folder);
    if (prepareReportTables) {
        pevo::ProgramState state;
        ConsoleInteraction ui;
        pevo::TfdmPevo dm(store, state, ui);
        dm.fdmPevoCreate();
        pevo::openForCalculation(dm, key);
        pevo::CalculateAssessmentFines(dm);
        prepareReportTables(dm, key);
    } else {
        QTextStream(stderr) << "pevo-cli: the report rows are not rebuilt here; printing those of the last print of "
                            << key << '\n';
    }
    pevo::report::TdmReport rep(pevo::report::readReportRows(store, key), pevo::report::reportOptionsFromSettings());
    rep.layout();
    pevo::report::writeReportPdf(rep, pdf);
    QTextStream(stdout) << "Wrote the report of " << key << " (" << rep.pageCount() << " pages) to "
                        << QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    // The report needs fonts, so a GUI application; without a display it draws offscreen.
    std::unique_ptr<QCoreApplication> app;
    if (command == QLatin1String("report")) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (command.isEmpty())
        return usage();
    try {
        if (command == QLatin1String("init-data"))
            return initData(args);
        if (command == QLatin1String("calc"))
            return calc(args);
        if (command == QLatin1String("report"))
            return report(args);
    } catch (const pevo::PevoError& e) {
        return fail(e.message());
    }
    return usage();
}
