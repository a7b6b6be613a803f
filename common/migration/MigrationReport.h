#pragma once

#include "migration/ParadoxMigration.h"

namespace pevo::migration {

// The report file's name beside the new folder: "NAME-migration.txt".
QString reportPathFor(const QString& newFolder);

// The report as text: the counts, every fault (table, record, field, why), the tables left out,
// the tables that kept the office's rows, those made with shipped rows and the fields left empty.
QString reportText(const QString& oldFolder, const QString& newFolder, const MigrationResult& result);

// Writes it; throws a PevoError naming the file when it cannot.
void writeReport(const QString& path, const QString& text);

} // namespace pevo::migration
