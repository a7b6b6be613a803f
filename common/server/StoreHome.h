#pragma once

namespace pevo {

class TableStore;

// Whether the store's tables live on a PostgreSQL server rather than in a data folder.
bool isServerStore(const TableStore& store);

} // namespace pevo
