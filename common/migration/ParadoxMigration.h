#pragma once

#include "paradox/ParadoxField.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pevo::migration {

struct MigrationResult {
    QString reportFile;     // beside the new folder
    qint64 recordsRead = 0; // records the old tables' headers count
    qint64 rowsWritten = 0;
    QList<paradox::ParadoxFault> faults; // everything not brought over, record by record
    QStringList unknownTables;           // old tables the registry does not know, left out
    QStringList officeRows;              // tables with shipped rows whose old rows differ: the office's were kept
    QStringList shippedOnly;             // tables the old folder lacks, made with the shipped rows
    QStringList lackingFields;           // "Pevo.DB: FIELD", left empty
    int upgradedFields = 0;              // fields the field-set upgrade added
    bool whole() const { return faults.isEmpty() && recordsRead == rowsWritten; }
};

// Hears each table as it goes: its file name and the rows written so far.
using MigrationProgress = std::function<void(const QString& table, qint64 rows)>;

// Makes the data folder `newFolder` from the Paradox tables of `oldFolder` (never written): every
// table of the registry, built beside the target and renamed into place, then brought to the
// current field set; a table the old folder lacks gets its shipped rows. Writes the report file
// beside the new folder. Throws a PevoError when the old folder is no Paradox data folder or the
// new one cannot be made; then no new folder and no report exist.
MigrationResult migrateParadoxFolder(const QString& oldFolder, const QString& newFolder,
                                     const MigrationProgress& progress = {});

} // namespace pevo::migration
