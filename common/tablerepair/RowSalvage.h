#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace pevo {

// What a salvage read: the rows handed on, and whether some stretch of row ids could not be read.
struct SalvageCount {
    qint64 rows = 0;
    bool gaps = false;
};

// Reads every row of `table` that can still be read, in row-id order within each stretch: ranges of
// row ids are read forward and backward until a damaged page stops the read, and a range that
// yields nothing is halved down to single row ids. `take` gets the row id and the `columns`' values.
SalvageCount salvageRows(QSqlDatabase& db, const QString& table, const QStringList& columns,
                         const std::function<void(qint64 rowid, const QVariantList& values)>& take);

} // namespace pevo
