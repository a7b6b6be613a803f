// pevo-cli migrate-paradox OLD NEW: an office's old Paradox data folder into a new data folder.
#include "CliCommon.h"
#include "Commands.h"
#include "migration/ParadoxMigration.h"

#include <QDir>
#include <QTextStream>

namespace pevo::cli {

int migrateParadox(const QStringList& args)
{
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--")) || args[1].startsWith(QLatin1String("--")))
        return usage();
    if (args[0].trimmed().isEmpty() || args[1].trimmed().isEmpty())
        return fail(QStringLiteral("%1 is empty. Name %2; nothing was done.")
                        .arg(args[0].trimmed().isEmpty() ? QStringLiteral("OLD") : QStringLiteral("NEW"),
                             args[0].trimmed().isEmpty() ? QStringLiteral("the old data folder")
                                                         : QStringLiteral("the new data folder to create")));
    QTextStream out(stdout);
    const migration::MigrationResult result =
        migration::migrateParadoxFolder(args[0], args[1], [&out](const QString& table, qint64 rows) {
            out << "Copied " << table << ": " << rows << " rows" << Qt::endl;
        });
    out << "Created data folder " << QDir::toNativeSeparators(QDir(args[1]).absolutePath()) << ": "
        << result.rowsWritten << " rows of " << result.recordsRead << " old records.\n";
    if (!result.officeRows.isEmpty())
        out << "Kept the office's rows (they differ from the shipped ones): "
            << result.officeRows.join(QStringLiteral(", ")) << '\n';
    if (!result.unknownTables.isEmpty())
        out << "Left out, not tables of Pevo: " << result.unknownTables.join(QStringLiteral(", ")) << '\n';
    out << "Report: " << QDir::toNativeSeparators(result.reportFile) << Qt::endl;
    if (result.whole())
        return 0;
    QTextStream(stderr) << "pevo-cli: not everything came over: " << result.faults.size() << " faults, each listed in "
                        << QDir::toNativeSeparators(result.reportFile) << Qt::endl;
    return 1;
}

} // namespace pevo::cli
