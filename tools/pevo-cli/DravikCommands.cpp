#include "CliCommon.h"
#include "Commands.h"
#include "errors/PevoError.h"
#include "imports/DravikImport.h"
#include "imports/DravikLibrary.h"
#include "paths/DataFolder.h"
#include "paths/DravikFolder.h"
#include "restructure/FieldSetUpgrade.h"
#include "version/ProgramVersion.h"

#include <QDir>
#include <QTextStream>

namespace pevo::cli {

int loadInspectionXml(const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return usage();
    const QString message = DravikLoadXML(dravikLibraryPath(), args[0]);
    if (!message.isEmpty()) {
        QTextStream(stderr) << "pevo-cli: " << message << '\n';
        return 2;
    }
    QTextStream(stdout) << "Loaded " << QDir::toNativeSeparators(args[0]) << " into the inspection store "
                        << QDir::toNativeSeparators(dravikDataFolder()) << '\n';
    return 0;
}

int importInspection(const QStringList& args)
{
    QString review, folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data") && i + 1 < args.size() && folder.isEmpty())
            folder = args[++i];
        else if (!args[i].startsWith(QLatin1String("--")) && review.isEmpty())
            review = args[i];
        else
            return usage();
    }
    if (review.isEmpty())
        return usage();
    QString problem;
    if (folder.isEmpty())
        folder = aliasedDataFolder(&problem, QStringLiteral("the inspection import"));
    else
        problem = dataFolderProblem(folder, QStringLiteral("the inspection import"));
    if (problem.isEmpty())
        problem = fieldSetProblem(folder);
    if (!problem.isEmpty())
        return fail(problem);
    const QString storeFolder = QDir::toNativeSeparators(dravikDataFolder());
    if (!dravikDataExists())
        return fail(QStringLiteral("Dravik data is not available: the inspection store %1 has no review table. "
                                   "Load an inspection file with load-inspection-xml, or set InspectionStoreFolder.")
                        .arg(storeFolder));

    TableStore store(folder);
    ProgramState state;
    ConsoleInteraction ui;
    TfdmPevo dm(store, state, ui);
    dm.fdmPevoCreate();
    state.ProgramVersion = ReadProgramVersion();
    TableStore dravik(dravikDataFolder());
    DravikImport importer(dm, dravik);
    const std::optional<DravikLoad> load = importer.newestLoad(review);
    if (!load)
        return fail(QStringLiteral("No importable load of the review %1 that is not yet assessed is in the inspection "
                                   "store %2; nothing was imported.")
                        .arg(review, storeFolder));
    try {
        importer.ImportInspectionReview(*load);
    } catch (const PevoError& e) {
        QTextStream(stderr) << "pevo-cli: " << e.message() << '\n'
                            << "pevo-cli: the review " << review << " was not imported\n";
        return 1;
    }
    QTextStream(stdout) << load->revkey << ' ' << load->loadDate.toString(Qt::ISODate) << ' ' << load->loadTime << '\n';
    return 0;
}

} // namespace pevo::cli
