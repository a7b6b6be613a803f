// copy-data FROM TO: an office's tables from a data folder to a server, or back.
#include "CliCommon.h"
#include "Commands.h"
#include "server/DataCopy.h"
#include "serverlink/ServerAddress.h"

#include <QDir>
#include <QLocale>
#include <QTextStream>

namespace pevo::cli {

namespace {

QString shownPlace(const QString& place)
{
    return isServerAddress(place) ? shownDataLocation(place) : QDir::toNativeSeparators(QDir(place).absolutePath());
}

} // namespace

int copyData(const QStringList& args)
{
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--")) || args[1].startsWith(QLatin1String("--")))
        return usage();
    if (args[1].trimmed().isEmpty())
        return fail(QStringLiteral("TO is empty. Name the data folder or server to copy into; nothing was done."));
    const QLocale english(QLocale::English);
    QTextStream out(stdout);
    const DataCopySummary summary = pevo::copyData(args[0], args[1], [&](const QString& table, qint64 rows) {
        out << "Copied " << english.toString(rows) << (rows == 1 ? " row" : " rows") << " of " << table << '.'
            << Qt::endl;
    });
    for (const QString& table : summary.notCopied)
        out << "Not copied: " << table << " is no table Pevo knows." << '\n';
    out << "Copied " << english.toString(summary.rows) << " rows of " << summary.tables << " tables from "
        << shownPlace(args[0]) << " to " << shownPlace(args[1]) << ", read back and compared." << '\n';
    return 0;
}

} // namespace pevo::cli
