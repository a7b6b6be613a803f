#include "BenchAssessment.h"

#include "tables/Dataset.h"
#include "tables/TableStore.h"

namespace pevo::bench {

void makeAssessment(const QString& folder, const QString& key, int violations)
{
    TableStore store(folder);
    Dataset pevo(store, QStringLiteral("pevo"));
    pevo.setTableName(QStringLiteral("Pevo"));
    pevo.open();
    pevo.append();
    pevo.setValue(QStringLiteral("REVKEY"), key);
    pevo.setValue(QStringLiteral("NAME"), QStringLiteral("BENCHMARK CARRIER"));
    pevo.setValue(QStringLiteral("REVTYPE"), QStringLiteral("C"));
    pevo.setValue(QStringLiteral("CASETYPE"), QStringLiteral("B"));
    pevo.setValue(QStringLiteral("HISTORYS"), 10);
    pevo.setValue(QStringLiteral("REVENUE"), 2'000'000.0);
    pevo.setValue(QStringLiteral("SBREFA"), false);
    pevo.setValue(QStringLiteral("RESERVED4"), QStringLiteral("0"));
    pevo.setValue(QStringLiteral("SOURCE"), QStringLiteral("U"));
    pevo.post();

    const QStringList types{QStringLiteral("NDRV"), QStringLiteral("NVEH"), QStringLiteral("NHOS"), QStringLiteral("RKCL"),
                            QStringLiteral("NINS"), QStringLiteral("HPKG"), QStringLiteral("HTRN"), QStringLiteral("OMCS")};
    Dataset viol(store, QStringLiteral("viol"));
    viol.setTableName(QStringLiteral("PevoViol"));
    viol.open();
    TableStore::Transaction tx(store, {QStringLiteral("PevoViol")});
    for (int i = 0; i < violations; ++i) {
        viol.append();
        viol.setValue(QStringLiteral("REVKEY"), key);
        viol.setValue(QStringLiteral("VKEY"), QStringLiteral("39%1").arg(i, 4, 10, QLatin1Char('0')));
        viol.setValue(QStringLiteral("VIOLTYPE"), types[i % types.size()]);
        viol.setValue(QStringLiteral("CIRCUMSTANCES"), i % 20);
        viol.setValue(QStringLiteral("Gravity"), (i % 7) * 10);
        viol.setValue(QStringLiteral("Gravity_Fatal"), i % 23 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
        viol.setValue(QStringLiteral("222"), i % 31 == 0);
        viol.setValue(QStringLiteral("Zero"), i % 37 == 0);
        viol.setValue(QStringLiteral("VIOLDSCV"), 1 + i % 9);
        viol.setValue(QStringLiteral("VIOLCHKD"), 20);
        viol.setValue(QStringLiteral("DOCUMENTED"), 1 + i % 3);
        viol.setValue(QStringLiteral("SECTION1_F"), i % 11 == 0 ? QStringLiteral("177.804") : QStringLiteral("390.5"));
        viol.setValue(QStringLiteral("FINES"), -1);
        viol.post();
    }
    tx.commit();
}

} // namespace pevo::bench
