#pragma once

#include <QDate>
#include <QString>

namespace pevo {

// A date as every list and picker shows it (MM/DD/YYYY, whatever the system's locale); empty for
// no date.
inline QString shownDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString(); }

} // namespace pevo
