#pragma once

#include "serverlink/ServerAddress.h"

#include <QString>
#include <functional>

namespace pevo {

// Makes a new server home: every table of a data folder, with the shipped rows a new data folder
// gets, and the holders table of AssessmentHold, in one server transaction, so that the database
// holds all of them or none. Refused when any of the tables is there already, or when `dailyRole`
// cannot name a role. With a `dailyRole` (not empty), that role (made when it does not exist) may
// read and write the rows but not change the tables. `tableMade` hears of each table.
void createServerData(const ServerAddress& address, const QString& dailyRole = {},
                      const std::function<void(const QString& tableName)>& tableMade = {});

} // namespace pevo
