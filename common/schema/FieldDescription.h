#pragma once

#include "schema/TableDef.h"

#include <QString>

namespace pevo {

// A field as the restructure operations take it: name, logical type code, subtype, size and
// decimals. In a change, an empty name and zero values leave that part of the field as it is.
struct FieldDescription {
    QString name;
    quint16 type = 0;
    quint16 subType = 0;
    qint16 size = 0;
    quint8 decimals = 0;
};

// The logical type codes the system uses.
namespace fieldcode {
inline constexpr quint16 Text = 1;        // text of the given size
inline constexpr quint16 LargeObject = 3; // memo; the size is what the record kept of it
inline constexpr quint16 Logical = 4;
inline constexpr quint16 Short = 5;  // 16-bit integer
inline constexpr quint16 Long = 6;   // 32-bit integer
inline constexpr quint16 Number = 7; // floating point
} // namespace fieldcode

// The field a description makes; false for a type code the system does not know.
bool fieldDefOf(const FieldDescription& d, FieldDef* out);

} // namespace pevo
