#pragma once

#include <QString>

namespace pevo {

// Database aliases (PEVODATA) live in aliases.ini in the configuration folder, section [Aliases].
// Every program reads and writes them only through these functions.
QString aliasFilePath();
QString readAlias(const QString& alias);
bool writeAlias(const QString& alias, const QString& folder);
// What an alias holds for a location: a server connection as given, a folder as an absolute path.
QString aliasTarget(const QString& location);

// Why the alias file gives no folder for `alias`, in words for the user that name the file, what
// is wrong with it and Relocar as the remedy; empty when it gives one or does not exist yet.
QString aliasFileProblem(const QString& alias);

// What to tell the user to do about PEVODATA, at the end of every such message.
QString relocarRemedy();

} // namespace pevo
