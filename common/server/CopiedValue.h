#pragma once

#include "schema/TableDef.h"

#include <QVariant>

namespace pevo {

// A field's value as a copy between the two homes carries and compares it: null (an invalid
// QVariant), or the kind's own type (QString, qint64, double, QDate, QTime, bool). Text keeps an
// empty string apart from null. `v` is what either home gives back, null as an invalid QVariant.
QVariant copiedValue(const FieldDef& f, const QVariant& v);

// A copied value as a table file stores it: dates as ISO text, logical as 0/1.
QVariant fileStoredValue(const FieldDef& f, const QVariant& copied);

// A copied value for a message: quoted text shortened to a line, or "null".
QString shownValue(const QVariant& copied);

} // namespace pevo
