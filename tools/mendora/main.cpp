// Mendora: packs the violation tables and verifies every table of the aliased data folder,
// rebuilding each damaged one. "mendora" shows the window "Rebuild Tables"; "mendora --batch"
// runs the same pass without it, prints every notice and the rows kept, lost and set aside, and
// ends with 1 when a table is left damaged or the data folder is in use, else with 3 when a
// rebuilt table lost rows. Any other argument (Pevo32 passes "PEVODATA") is ignored.
#include "BatchInteraction.h"
#include "dbRebuild.h"

#include "cmdline/StandardOptions.h"
#include "errors/PevoError.h"
#include "paths/DataFolder.h"
#include "paths/OwnedTempFolder.h"
#include "shell/DialogInteraction.h"
#include "shell/GeneralErrorReport.h"
#include "tablerepair/RebuildPass.h"
#include "tablerepair/TableUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstring>

namespace {

int batch()
{
    QString problem;
    const QString folder = pevo::aliasedDataFolder(&problem, QStringLiteral("Mendora"));
    QTextStream err(stderr);
    if (!problem.isEmpty()) {
        err << "mendora: " << pevo::displayText(problem) << Qt::endl;
        return 2;
    }
    try {
        pevo::TBDEUtil util;
        pevo::BatchInteraction ui;
        QTextStream out(stdout);
        const pevo::RebuildDisplay display{
            [&out](const QString& path) { out << "Table: " << QDir::toNativeSeparators(path) << Qt::endl; }, [](int) {},
            [&out](const QString& text) {
                if (!text.isEmpty())
                    out << text << Qt::endl;
            }};
        const pevo::RebuildOutcome outcome = pevo::rebuildTables(folder, util, ui, display);
        if (outcome.refused || outcome.unsalvaged > 0)
            return 1;
        return outcome.rowsLost > 0 ? 3 : 0;
    } catch (const pevo::PevoError& e) {
        err << "mendora: " << pevo::displayText(e.message()) << Qt::endl;
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const pevo::ProgramUsage usage{
        {QStringLiteral("[--batch]")},
        QStringLiteral("Packs the violation tables and verifies every table of the data folder PEVODATA names,\n"
                       "rebuilding each damaged one. Without options it shows the window \"Rebuild Tables\";\n"
                       "--batch runs the same pass without it and ends with 0 when every table is sound,\n"
                       "1 when a table is left damaged or the data folder is in use, 2 when PEVODATA names\n"
                       "no usable data folder, 3 when a rebuilt table lost rows."),
        QStringList{QStringLiteral("--batch")} + pevo::windowSystemOptions()};
    if (const auto answered = pevo::answerStandardOptions(argc, argv, usage))
        return *answered;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--batch") == 0) {
            QCoreApplication app(argc, argv);
            pevo::removeLeftoverTempFolders();
            return batch();
        }
    pevo::PevoApplication app(argc, argv);
    pevo::DialogInteraction ui;
    pevo::PevoApplication::setInteraction(&ui);
    QString problem;
    const QString folder = pevo::aliasedDataFolder(&problem, QStringLiteral("Mendora"));
    pevo::TfdbRebuild window(folder, problem, ui);
    ui.setParent(&window);
    window.show();
    return app.exec();
}
