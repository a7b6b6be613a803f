#include "schema/ConfigFields.h"
#include "schema/SchemaRegistry.h"

namespace pevo::schema {

QList<TableDef> configTables()
{
    namespace C = fields::PEVOCFG;
    TableDef cfg{QStringLiteral("PEVOCFG.DB"),
                 {text(C::CFGKEY, 20), text(C::CFGLABEL, 40), text(C::CFGINFO, 255), text(C::CFGDEFAULT, 255),
                  logical(C::TFVALUE), flt(C::VALUE)},
                 {},
                 {}};
    return {cfg};
}

} // namespace pevo::schema
