#pragma once

#include <QString>

namespace pevo {

// Shortened program version: "4.0.0.43" gives "4", "2.6.1.5" gives "2.6.1".
QString ReadProgramVersion(const QString& fileVersion);
// The version compiled into this build, shortened.
QString ReadProgramVersion();
// The version compiled into this build, in full (4.0.0.43).
QString fileVersion();

} // namespace pevo
