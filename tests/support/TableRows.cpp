#include "TableRows.h"

#include "tables/Dataset.h"

namespace pevo::test {

void addFine(Dataset& fines, const QString& type, const char* kind, const char* limit, double money)
{
    fines.append();
    fines.setValue(QStringLiteral("ViolType"), type);
    fines.setValue(QStringLiteral("Kind"), QString::fromLatin1(kind));
    fines.setValue(QStringLiteral("Limit"), QString::fromLatin1(limit));
    fines.setValue(QStringLiteral("Money"), money);
    fines.post();
}

} // namespace pevo::test
