#pragma once

#include <QString>

namespace pevo {
class Dataset;
}

namespace pevo::test {

// Appends one PevoFines row.
void addFine(Dataset& fines, const QString& type, const char* kind, const char* limit, double money);

} // namespace pevo::test
