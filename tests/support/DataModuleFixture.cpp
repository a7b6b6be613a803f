#include "DataModuleFixture.h"

#include <QDir>
#include <QSqlQuery>

namespace pevo::test {

DataModuleRun::DataModuleRun(const QString& location) : store(location), dm(store, state, ui) { }

TfdmPevo& DataModuleRun::start()
{
    dm.fdmPevoCreate();
    return dm;
}

QString DataModuleRun::file(const QString& name) const { return QDir(store.folder()).filePath(name); }

int DataModuleRun::count(const QString& table, const QString& key)
{
    const QString where = key.isEmpty() ? QString() : QStringLiteral(" WHERE REVKEY = ?");
    QSqlQuery q = store.exec(QStringLiteral("SELECT count(*) FROM %1%2").arg(table, where),
                             key.isEmpty() ? QVariantList{} : QVariantList{key});
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace pevo::test
