// Headless access to the same code as the programs.
#include "errors/PevoError.h"
#include "paths/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

int usage()
{
    QTextStream(stderr) << "usage: pevo-cli init-data DIR\n"
                           "  init-data DIR   create a fresh data folder with the shipped tables\n";
    return 2;
}

int initData(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    pevo::createDataFolder(args[0]);
    QTextStream(stdout) << "Created data folder " << QDir::toNativeSeparators(QDir(args[0]).absolutePath()) << '\n';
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
    } catch (const pevo::PevoError& e) {
        QTextStream(stderr) << "pevo-cli: " << e.message() << '\n';
        return 2;
    }
    return usage();
}
