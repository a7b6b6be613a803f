#include "schema/SchemaRegistry.h"

#include <QFileInfo>

namespace pevo::schema {

const QList<TableDef>& allTables()
{
    static const QList<TableDef> all = [] {
        QList<TableDef> t;
        t << caseTables() << referenceTables() << configTables() << reportTables() << importTables() << dravikTables();
        return t;
    }();
    return all;
}

QList<TableDef> tablesOf(TableFolder folder)
{
    QList<TableDef> t;
    for (const TableDef& def : allTables())
        if (def.folder == folder)
            t << def;
    return t;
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
