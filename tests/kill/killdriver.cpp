// Test-only driver for the kill test: runs one lifecycle change over a data folder, the same
// code the program runs, so it can be killed part-way.
//   pevo-kill-driver prepare FOLDER KEY   a data folder with one calculable assessment KEY
//   pevo-kill-driver delete FOLDER KEY    deletes assessment KEY
//   pevo-kill-driver key FOLDER NAME      creates and keys a new assessment named NAME
#include "CalcFixture.h"
#include "DataModuleFixture.h"
#include "errors/PevoError.h"
#include "lifecycle/Lifecycle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace pevo;

namespace {

int prepare(const QString& target, const QString& key)
{
    test::CalcFolder folder;
    folder.addAssessment(key, test::Subject{.revenue = 0},
                         {test::Violation{.type = QStringLiteral("NDRV"), .gravity = 10, .documented = 4},
                          test::Violation{.type = QStringLiteral("NVEH"), .gravity = 10, .documented = 4},
                          test::Violation{.type = QStringLiteral("TR01"), .gravity = 45, .documented = 3}});
    if (!QDir().mkpath(target))
        throw PevoError(QStringLiteral("Unable to create %1.").arg(target));
    const QDir from(folder.folder());
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden))
        if (!QFile::copy(from.filePath(name), QDir(target).filePath(name)))
            throw PevoError(QStringLiteral("Unable to copy %1 to %2.").arg(name, target));
    return 0;
}

int change(const QString& command, const QString& folder, const QString& what)
{
    test::DataModuleRun run(folder);
    run.state.ProgramVersion = QStringLiteral("kill-test");
    run.state.ExeFolder = folder;
    Lifecycle life(run.start());
    if (command == QLatin1String("delete")) {
        life.DeleteAssessment(what);
    } else {
        life.AppendAssessmentRecord();
        if (!life.CreateAssessmentRecord(what))
            throw PevoError(QStringLiteral("Nothing was keyed."));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 || !QStringList{"prepare", "delete", "key"}.contains(args[0])) {
        QTextStream(stderr) << "usage: pevo-kill-driver prepare|delete|key FOLDER KEY-OR-NAME\n";
        return 2;
    }
    try {
        return args[0] == QLatin1String("prepare") ? prepare(args[1], args[2]) : change(args[0], args[1], args[2]);
    } catch (const PevoError& e) {
        QTextStream(stderr) << "pevo-kill-driver: " << e.message() << '\n';
        return 1;
    }
}
