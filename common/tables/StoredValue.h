#pragma once

#include "schema/TableDef.h"

#include <QVariant>

namespace pevo {

// A value as a dataset holds it: typed, empty text as null, text checked against its size (cut to
// it when `truncate`); throws a PevoError naming the field for a value the field cannot take.
QVariant normalisedValue(const FieldDef& f, const QVariant& v, bool truncate = false);

// The same value as a table file keeps it (dates as ISO text, logical values 0/1, a typed null).
QVariant storedValue(const FieldDef& f, const QVariant& v, bool truncate = false);

} // namespace pevo
