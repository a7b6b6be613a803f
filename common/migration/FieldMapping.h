#pragma once

#include "paradox/ParadoxField.h"
#include "schema/TableDef.h"

namespace pevo::migration {

// Whether values of an old field of type `code` keep their meaning in a field of `kind`: whole
// numbers in any number kind, Number, Money and BCD in number kinds (whole ones only when
// whole), Alpha and memos in memos, each other type in its own kind.
bool carriesOver(paradox::FieldCode code, FieldType kind);

// The old value as the new field takes it; false with `why` when it cannot be taken (a fraction
// in a whole-number field). Text sizes and number ranges are the stored value's to check.
bool convertValue(const QVariant& old, FieldType kind, QVariant* value, QString* why);

} // namespace pevo::migration
