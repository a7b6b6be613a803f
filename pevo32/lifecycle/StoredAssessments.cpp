#include "lifecycle/StoredAssessments.h"

#include "data/DataModule.h"
#include "schema/SchemaRegistry.h"
#include "tables/TableStore.h"

#include <QSqlQuery>

namespace pevo {

int deleteOrphanViolations(TfdmPevo& dm)
{
    // One statement over the index of such rows: the violation events of the pages have no part
    // in this, and the table may hold years of violations. A key of white space counts as empty.
    QSqlQuery q = dm.store().exec(QStringLiteral("DELETE FROM PevoViol WHERE ") + schema::kBlankViolationKey);
    return q.numRowsAffected();
}

bool assessmentTableEmpty(TfdmPevo& dm)
{
    QSqlQuery q = dm.store().exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Pevo)"));
    return !(q.next() && q.value(0).toBool());
}

} // namespace pevo
