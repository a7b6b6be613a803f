#pragma once

#include <QString>

namespace pevo {

// Path of a file in a folder, found in any letter case; empty when absent.
QString findFileNoCase(const QString& folder, const QString& name);

} // namespace pevo
