#pragma once

#include <QString>
#include <QVariantMap>

namespace pevo {
class Dataset;
class TableStore;
} // namespace pevo

namespace pevo::test {

// Appends one row through the table layer, so every value is bound and checked.
void addRow(TableStore& store, const QString& table, const QVariantMap& values);

// Appends one PevoFines row.
void addFine(Dataset& fines, const QString& type, const char* kind, const char* limit, double money);

} // namespace pevo::test
