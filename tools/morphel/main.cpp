// Morphel: adds to the tables of the aliased data folder the fields later versions need.
// "morphel" shows its note while it works; "morphel --batch" does the same without a window.
#include "MorphelWindow.h"

#include "cmdline/StandardOptions.h"
#include "errors/PevoError.h"
#include "paths/DataFolder.h"
#include "paths/OwnedTempFolder.h"
#include "restructure/FieldSetUpgrade.h"

#include <QApplication>
#include <QTextStream>

namespace {

int batch(const QString& folder)
{
    QTextStream out(stdout);
    try {
        const int added = pevo::upgradeFieldSet(folder, [&out](const QString& table, const QString& field) {
            out << "Added " << field << " to " << table << Qt::endl;
        });
        out << (added == 0 ? "Every table already has the current fields.\n" : "Done.\n");
        return 0;
    } catch (const pevo::PevoError& e) {
        QTextStream(stderr) << "morphel: " << e.message() << "\nNothing more was changed.\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const pevo::ProgramUsage usage{
        {QStringLiteral("[--batch]")},
        QStringLiteral("Adds to the tables of the data folder PEVODATA names the fields this version needs.\n"
                       "Without options it shows its note while it works; --batch works without a window\n"
                       "and ends with 0 when done, 1 when a table could not be changed, 2 when PEVODATA\n"
                       "names no usable data folder."),
        QStringList{QStringLiteral("--batch")} + pevo::windowSystemOptions()};
    if (const auto answered = pevo::answerStandardOptions(argc, argv, usage))
        return *answered;
    QApplication app(argc, argv);
    pevo::removeLeftoverTempFolders();
    const QStringList args = app.arguments().mid(1);
    const bool batchMode = args == QStringList{QStringLiteral("--batch")};
    if (!args.isEmpty() && !batchMode) {
        QTextStream(stderr) << pevo::usageText(pevo::startedName(argc, argv), usage);
        return 2;
    }
    QString problem;
    const QString folder = pevo::aliasedDataFolder(&problem, QStringLiteral("Morphel"));
    if (!problem.isEmpty() && batchMode) {
        QTextStream(stderr) << "morphel: " << problem << '\n';
        return 2;
    }
    if (batchMode)
        return batch(folder);
    pevo::MorphelWindow window(folder);
    if (!problem.isEmpty())
        window.showFailure(problem);
    QObject::connect(&window, &pevo::MorphelWindow::finished, &app, &QApplication::exit);
    window.show();
    return app.exec();
}
