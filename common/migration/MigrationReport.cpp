#include "migration/MigrationReport.h"

#include "errors/PevoError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace pevo::migration {

namespace {

void section(QString* text, const QString& title, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    *text += QStringLiteral("\n%1\n").arg(title);
    for (const QString& line : lines)
        *text += QStringLiteral("  %1\n").arg(line);
}

} // namespace

QString reportPathFor(const QString& newFolder)
{
    const QFileInfo target(QDir::cleanPath(QDir(newFolder).absolutePath()));
    return QDir(target.absolutePath()).filePath(target.fileName() + QStringLiteral("-migration.txt"));
}

QString reportText(const QString& oldFolder, const QString& newFolder, const MigrationResult& result)
{
    QString text = QStringLiteral("Migration of the old data folder %1 into %2\n")
                       .arg(QDir::toNativeSeparators(oldFolder), QDir::toNativeSeparators(newFolder));
    text += QStringLiteral("Records in the old tables: %1; rows written: %2.\n")
                .arg(result.recordsRead)
                .arg(result.rowsWritten);
    text += result.whole()
        ? QStringLiteral("Every row of every table came over.\n")
        : QStringLiteral("NOT everything came over: %1 faults, listed below.\n").arg(result.faults.size());
    QStringList faults;
    for (const paradox::ParadoxFault& f : result.faults) {
        QString where = f.table;
        if (f.record > 0)
            where += QStringLiteral(", record %1").arg(f.record);
        if (!f.field.isEmpty())
            where += QStringLiteral(", field %1").arg(f.field);
        faults << QStringLiteral("%1: %2").arg(where, f.why);
    }
    section(&text, QStringLiteral("Faults (table, record, field):"), faults);
    section(&text, QStringLiteral("Tables Pevo does not know, left out:"), result.unknownTables);
    section(&text, QStringLiteral("Tables that kept the office's rows (they differ from the rows Pevo ships):"),
            result.officeRows);
    section(&text, QStringLiteral("Tables the old folder lacks, made with the rows Pevo ships:"), result.shippedOnly);
    section(&text, QStringLiteral("Fields the old tables lack, left empty:"), result.lackingFields);
    if (result.upgradedFields > 0)
        text += QStringLiteral("\nThe field-set upgrade added %1 fields.\n").arg(result.upgradedFields);
    return text;
}

void writeReport(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw PevoError(QStringLiteral("Unable to write the migration report %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace pevo::migration
