#pragma once

#include <QString>

namespace pevo {

// Texts the program keeps in a violation's notes (ViolNotes) while its penalty is zero: one
// when the Gross Revenue Cap reduction took it to zero, one when the user set it to zero.
inline const QString kReductionMarker = QStringLiteral("(Reduced to zero by Pevo)");
inline const QString kUserMarker = QStringLiteral("(Reduced to zero by user)");

} // namespace pevo
