#include "schema/SchemaRegistry.h"

namespace pevo::schema {

QList<TableDef> configTables()
{
    TableDef cfg{QStringLiteral("PEVOCFG.DB"),
        {text("CFGKEY", 20), text("CFGLABEL", 40), text("CFGINFO", 255), text("CFGDEFAULT", 255),
         logical("TFVALUE"), flt("VALUE")},
        {},
        {}};
    return {cfg};
}

} // namespace pevo::schema
