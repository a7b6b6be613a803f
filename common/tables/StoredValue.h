#pragma once

#include "schema/TableDef.h"

#include <QVariant>

namespace pevo {

// A value as a dataset holds it: typed, empty text as null, text checked against its size (cut to
// it when `truncate`); throws a PevoError naming the field for a value the field cannot take.
QVariant normalisedValue(const FieldDef& f, const QVariant& v, bool truncate = false);

// A logical value as given or as text ("T", "TRUE", "1", "Y" are true); null for blank text.
QVariant logicalValue(const QVariant& v);
// A date as given or as ISO text (a time after the date is ignored); null when it is none.
QVariant dateValue(const QVariant& v);

// The same value as a table file keeps it (dates as ISO text, logical values 0/1, a typed null).
QVariant storedValue(const FieldDef& f, const QVariant& v, bool truncate = false);

} // namespace pevo
