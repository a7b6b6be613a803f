#include "ModelTesters.h"

#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>

namespace pevo::test {

void testModel(QAbstractItemModel* model)
{
    for (QAbstractItemModel* m = model; m;) {
        new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::QtTest, m);
        const auto* proxy = qobject_cast<QAbstractProxyModel*>(m);
        m = proxy ? proxy->sourceModel() : nullptr;
    }
}

} // namespace pevo::test
