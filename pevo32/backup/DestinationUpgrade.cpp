#include "backup/DestinationUpgrade.h"

#include "paths/FileNoCase.h"
#include "restructure/FieldSetUpgrade.h"
#include "restructure/RestructureTable.h"
#include "tables/TableFile.h"

#include <QFileInfo>

namespace pevo {

namespace {

void widenRevenueTexts(const QString& destination)
{
    const QString path = findFileNoCase(destination, QStringLiteral("RepMain2.DB"));
    if (path.isEmpty())
        return;
    QStringList narrow;
    {
        TableFile file(path, TableFile::Access::ReadOnly);
        const QString table = file.tableName(QStringLiteral("RepMain2"));
        for (const FieldDef& f : declaredFields(file.database(), QStringLiteral("main"), table))
            for (const char* name : {"ADJ_G_REVENUE_S", "ADJ_G_REVENUE_H", "ADJ_G_REVENUE_B", "GROSSREVCAP_S",
                                     "GROSSREVCAP_H", "GROSSREVCAP_B"})
                if (f.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 && f.type == FieldType::Text
                    && f.size < 16)
                    narrow << f.name;
    }
    if (narrow.isEmpty())
        return;
    RestructureTable table(destination, QFileInfo(path).fileName());
    for (const QString& name : narrow)
        ChangeField(table, name, {QString(), fieldcode::Text, 0, 16, 0});
    table.close();
}

} // namespace

void UpgradeDestinationTables(const QString& destination)
{
    if (findFileNoCase(destination, QStringLiteral("PEVO.DB")).isEmpty())
        return;
    widenRevenueTexts(destination);
    upgradeFieldSet(destination, {}, MissingTables::PassOver);
}

} // namespace pevo
