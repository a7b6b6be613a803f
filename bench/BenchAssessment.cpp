/*
 * Writes one benchmark assessment straight into the tables of a data folder: a single Pevo subject
 * row under the given key, then the requested number of PevoViol rows under the same key. The
 * subject row is posted on its own. The violation rows are appended inside one transaction on
 * PevoViol that commits after the loop. Each violation's fields cycle with its index through fixed
 * lists and moduli, so a given count always yields the same rows.
 */
#include "BenchAssessment.h"

#include "schema/CaseFields.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

namespace pevo::bench {

namespace P = fields::Pevo;
namespace V = fields::PevoViol;

// Scores of the shipped circumstances and gravity tables: the calculation takes no other.
constexpr int kCircumstances[] = {-10, 0, 10, 20};
constexpr int kGravity[] = {0, 10, 20, 30, 45, 60, 70};

void makeAssessment(const QString& folder, const QString& key, int violations)
{
    TableStore store(folder);
    Dataset pevo(store, QStringLiteral("pevo"));
    pevo.setTableName(QStringLiteral("Pevo"));
    pevo.open();
    pevo.append();
    pevo.setValue(P::REVKEY, key);
    pevo.setValue(P::NAME, QStringLiteral("BENCHMARK CARRIER"));
    pevo.setValue(P::REVTYPE, QStringLiteral("C"));
    pevo.setValue(P::CASETYPE, QStringLiteral("B"));
    pevo.setValue(P::HISTORYS, 10);
    pevo.setValue(P::REVENUE, 2'000'000.0);
    pevo.setValue(P::SBREFA, false);
    pevo.setValue(P::RESERVED4, QStringLiteral("0"));
    pevo.setValue(P::SOURCE, QStringLiteral("U"));
    pevo.post();

    const QStringList types{QStringLiteral("NDRV"), QStringLiteral("NVEH"), QStringLiteral("NHOS"),
                            QStringLiteral("RKCL"), QStringLiteral("NINS"), QStringLiteral("HPKG"),
                            QStringLiteral("HTRN"), QStringLiteral("OMCS")};
    Dataset viol(store, QStringLiteral("viol"));
    viol.setTableName(QStringLiteral("PevoViol"));
    viol.open();
    // Every append in the loop falls inside this transaction, which commits only after the last
    // row.
    TableStore::Transaction tx(store, {QStringLiteral("PevoViol")});
    for (int i = 0; i < violations; ++i) {
        viol.append();
        viol.setValue(V::REVKEY, key);
        // VKEY is 39 followed by the index padded to four digits, so i = 7 gives 390007; past 9999
        // the field widens instead of truncating, so keys stay distinct.
        viol.setValue(V::VKEY, QStringLiteral("39%1").arg(i, 4, 10, QLatin1Char('0')));
        // Each field cycles on its own period (8 types, 4 circumstances, 7 gravity scores), so i =
        // 5 gives HPKG, circumstances 0 and gravity 60.
        viol.setValue(V::VIOLTYPE, types[i % types.size()]);
        viol.setValue(V::CIRCUMSTANCES, kCircumstances[i % 4]);
        viol.setValue(V::Gravity, kGravity[i % 7]);
        // Index 0 matches every modulus here, so the first violation is fatal, Section 222, Zero
        // and 177.804 at once; later rows set each flag every 23rd, 31st, 37th and 11th index.
        viol.setValue(V::Gravity_Fatal, i % 23 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
        viol.setValue(V::Section222, i % 31 == 0);
        viol.setValue(V::Zero, i % 37 == 0);
        viol.setValue(V::VIOLDSCV, 1 + i % 9);
        viol.setValue(V::VIOLCHKD, 20);
        viol.setValue(V::DOCUMENTED, 1 + i % 3);
        viol.setValue(V::SECTION1_F, i % 11 == 0 ? QStringLiteral("177.804") : QStringLiteral("390.5"));
        viol.setValue(V::FINES, -1);
        viol.post();
    }
    tx.commit();
}

} // namespace pevo::bench
