#include "server/StoreHome.h"

#include "tables/TableStore.h"

namespace pevo {

bool isServerStore(const TableStore& store) { return store.database().driverName() == QLatin1String("QPSQL"); }

} // namespace pevo
