#pragma once

#include "errors/PevoError.h"

#include <QStringList>

#include <functional>

namespace pevo {

// Unpacks a backup set's zip file into `folder`, keeping only the last path component of each
// entry, so nothing is written outside the folder. Entries whose names climb out (".."), start at
// the root or a drive, or that are symbolic links are refused, as is a damaged or truncated zip,
// one whose declared sizes do not fit the folder's volume or expand far beyond their packed size,
// and an entry that holds more than it declares: the whole file is read into a hidden staging
// folder (".pevo-unzip-...") beside the files first and moved into place only when every entry
// read well, so a refused zip leaves the folder as it was. Staging folders that killed runs left
// in `folder` are removed first; those of runs still going stay.
// `cancel`, when given, is asked between entries and chunks; true stops the unpacking (UnzipCancelled,
// the folder as it was). `progress` is told the bytes written of the total the entries declare.
// The file named `movedLast` (any letter case) is moved in after the others, so that a kill while
// they are moved never leaves it beside a part of the rest.
// Returns the file names put in place, in the order they were moved in; throws PevoError naming
// the zip (and the entry) otherwise.
QStringList extractZip(const QString& zipPath, const QString& folder, const std::function<bool()>& cancel = {},
                       const std::function<void(qint64 done, qint64 total)>& progress = {},
                       const QString& movedLast = {});

// Removes the staging folders that killed unpackings left in `folder`; those of runs still going stay.
void removeEndedStaging(const QString& folder);

// Thrown by extractZip when `cancel` stopped it.
class UnzipCancelled : public PevoError {
public:
    using PevoError::PevoError;
};

} // namespace pevo
