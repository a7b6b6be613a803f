#pragma once

#include <QString>

namespace pevo {

// Where the inspection system's loader libCommonKesto.so is looked for: beside the program.
QString dravikLibraryPath();

// Loads the loader library at `libraryPath` and hands it `xmlFile` through its export
// DravikLoadXML. Throws PevoError "Cannot find ..." when the library or its export cannot be
// loaded; returns what the library reported for the load (empty when it succeeded). The library
// is released again in every case.
QString DravikLoadXML(const QString& libraryPath, const QString& xmlFile);

} // namespace pevo
