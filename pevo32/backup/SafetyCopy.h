#pragma once

// Whole-table copies: the safety copy of the live tables in the program home's "OrigData". It is
// kept for the user to fall back on by hand; no run ever copies it over live tables, since a
// failed subject is undone by its own transaction and a whole-file copy would also undo the work
// of every other program on the folder since the copy was taken.

#include "backup/BraConfig.h"

namespace pevo {

// Size in bytes of a file that exists and can be opened, otherwise 0.
qint64 GetFileSize(const QString& path);

// Copies one table file whole to `destination` (a full path), complete or not at all: written
// beside its place and renamed. The source is read inside a read transaction, so no change is
// half in the copy. An existing destination is replaced only with `overwrite`. Throws PevoError
// naming the files.
void QuickCopyTable(const QString& source, const QString& destination, bool overwrite);

// For each child table in list order, then the main table: QuickCopyTable from the source folder
// to the same name in the target folder, replacing it (a target file spelt in another letter case
// is the one replaced). Tables missing from the source are passed over. Tables being replaced in
// a folder a table store uses must have been released by it first.
void SaveTablesToSomeDir(const BraConfig& config, const QString& source, const QString& target);

// True when the program home's subfolder exists or could be made.
bool EnsureProgramSubfolder(const QString& programHome, const QString& name);

// The safety copy's folder of one data folder: a subfolder of the program home's "OrigData" named
// after the data folder (its name and a digest of its full path), so that two data folders used
// from one program home never share a copy.
QString origDataFolder(const QString& programHome, const QString& liveFolder);

// Takes the safety copy of the live tables in `liveFolder`; false when the OrigData folder cannot
// be made (then no copy is taken). Throws PevoError when a table cannot be copied whole.
bool TakeSafetyCopy(const BraConfig& config, const QString& programHome, const QString& liveFolder);

} // namespace pevo
