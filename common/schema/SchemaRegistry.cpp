#include "schema/SchemaRegistry.h"

#include <QFileInfo>

namespace pevo::schema {

const QList<TableDef>& allTables()
{
    static const QList<TableDef> all = [] {
        QList<TableDef> t;
        t << caseTables() << referenceTables() << configTables() << reportTables() << importTables();
        return t;
    }();
    return all;
}

const TableDef* findTable(const QString& nameOrFile)
{
    const QString base = QFileInfo(nameOrFile).completeBaseName();
    for (const TableDef& t : allTables())
        if (t.tableName().compare(base, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace pevo::schema
