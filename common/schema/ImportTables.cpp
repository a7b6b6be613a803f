#include "schema/ImportFields.h"
#include "schema/SchemaRegistry.h"

namespace pevo::schema {

QList<TableDef> importTables()
{
    namespace T = fields::TolvoViols;
    // Working copy of a review's violations; the inspection import fills it by position.
    TableDef tolvo{QStringLiteral("TolvoViols.DB"),
                   {text(T::REVKEY, 13),   text(T::FEDSTATE, 5), text(T::VKEY, 26, true), text(T::SOURCE, 2),
                    autoinc(T::INC),       text(T::USE, 1),      text(T::SECTION1_F, 20), text(T::SECTION2_F, 20),
                    int16(T::VIOLDSCV),    int16(T::VIOLCHKD),   int16(T::NDSCV),         int16(T::DRVHINVIOL),
                    int16(T::DRVHCHKD),    memo(T::DESCRIPTN),   memo(T::EXAMPLE),        flt(T::RESERVED1),
                    int32(T::RESERVED2),   flt(T::RESERVED3),    text(T::RESERVED4, 36),  text(T::RESERVED5, 1),
                    logical(T::Section222)},
                   {T::REVKEY},
                   {}};
    return {tolvo};
}

} // namespace pevo::schema
