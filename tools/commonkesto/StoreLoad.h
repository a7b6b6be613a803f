#pragma once

#include "DravikXml.h"

#include <QDateTime>

namespace pevo::kesto {

// Adds one load of every review of `file` to the inspection store in `folder` (made with its
// tables when missing), stamped with `stamp` as LoadDate and LoadTime, in one transaction.
// A review already loaded with the same stamp is refused. Throws PevoError; nothing is kept then.
void addLoad(const QString& folder, const InspectionFile& file, const QDateTime& stamp, const QString& shownFile);

} // namespace pevo::kesto
