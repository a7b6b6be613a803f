#pragma once

#include <QString>

namespace pevo {

// Database aliases (PEVODATA) live in aliases.ini in the configuration folder, section [Aliases].
// Every program reads and writes them only through these functions.
QString aliasFilePath();
QString readAlias(const QString& alias);
bool writeAlias(const QString& alias, const QString& folder);

} // namespace pevo
