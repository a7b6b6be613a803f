#include "schema/SchemaRegistry.h"

namespace pevo::schema {

QList<TableDef> importTables()
{
    // Working copy of a review's violations; the inspection import fills it by position.
    TableDef tolvo{QStringLiteral("TolvoViols.DB"),
        {text("REVKEY", 13), text("FEDSTATE", 5), text("VKEY", 26, true), text("SOURCE", 2), autoinc("INC"),
         text("USE", 1), text("SECTION1_F", 20), text("SECTION2_F", 20), int16("VIOLDSCV"), int16("VIOLCHKD"),
         int16("NDSCV"), int16("DRVHINVIOL"), int16("DRVHCHKD"), memo("DESCRIPTN"), memo("EXAMPLE"),
         flt("RESERVED1"), int32("RESERVED2"), flt("RESERVED3"), text("RESERVED4", 36), text("RESERVED5", 1),
         logical("222")},
        {QStringLiteral("REVKEY")},
        {}};
    return {tolvo};
}

} // namespace pevo::schema
