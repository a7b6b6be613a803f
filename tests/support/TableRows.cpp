#include "TableRows.h"

#include "tables/Dataset.h"

namespace pevo::test {

void addRow(TableStore& store, const QString& table, const QVariantMap& values)
{
    Dataset ds(store, QStringLiteral("arrange"));
    ds.setTableName(table);
    ds.open();
    ds.append();
    for (auto it = values.begin(); it != values.end(); ++it)
        ds.setValue(it.key(), it.value());
    ds.post();
    ds.close();
}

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
