#pragma once

#include <QStringList>

namespace pevo::cli {

// Each command takes the arguments after its name and returns the exit code.
int initData(const QStringList& args);
int calc(const QStringList& args);
int reportData(const QStringList& args);
int importReview(const QStringList& args);
int loadInspectionXml(const QStringList& args);
int importInspection(const QStringList& args);
int backup(const QStringList& args);
// Restores subjects of a backup set (its folder or zip) into the data folder.
int restore(const QStringList& args);
// Lists the copies a backup set holds, as the restore window lists them.
int backupList(const QStringList& args);
// Copies the tables between a data folder and a server, either way.
int copyData(const QStringList& args);
// Makes a data folder from an old Paradox data folder; exit code 1 when not everything came over.
int migrateParadox(const QStringList& args);
// Needs a GUI application (fonts); main makes one for it.
int report(const QStringList& args);

} // namespace pevo::cli
