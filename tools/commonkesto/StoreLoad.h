#pragma once

#include "DravikXml.h"

#include <QDateTime>

namespace pevo::kesto {

// Adds one load of every review of the inspection file `path` to the inspection store in
// `folder` (made with its tables when missing), in one transaction. The file is read once, as a
// stream, each review checked and added as it comes; the first fault rolls everything back. The loads are
// stamped with `stamp` as LoadDate and LoadTime; a file of another content (SHA-256) than an
// earlier load at that second takes the next free second. The same file again is refused.
// Throws PevoError; a refused file leaves the store as it was, and no store when there was none.
void addLoad(const QString& folder, const QString& path, const QDateTime& stamp, const QString& shownFile);

} // namespace pevo::kesto
