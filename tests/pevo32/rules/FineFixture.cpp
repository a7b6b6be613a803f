/*
 * Builds the case the Fine tests run on. Fines and category rows for a few test violation types
 * are written first, then one assessment and its violations under a fixed key. Only after that is
 * the data module started and the assessment opened for editing with its case flags. The readers
 * open a fresh "check" dataset on each call, so they see what is stored rather than the data
 * module's buffers. The said overloads look through the messages the ui recorded.
 */
#include "FineFixture.h"
#include "TableRows.h"

#include "calc/CaseFlagsFromRecord.h"
#include "data/Configuration.h"
#include "tables/Dataset.h"

namespace pevo::test {

// The key shared by the assessment and every violation row; every reader filters on it.
const QString FineCase::kKey = QStringLiteral("K0000000001");

namespace {

// One test violation type: its name, the amount for its U fines row, its CAPREG ceiling and
// whether it is charged as a single count.
struct TestType {
    const char* type;
    double floor, capreg; // capreg 0: none
    bool single;
};
// Each runs from 1,000 to 1,001: any points give 1,000 a count, and the range is still reducible.
const TestType kTypes[] = {
    {"TONE", 500, 0, false},     {"TSGL", 500, 0, true},   {"TCAP", 2500, 10000, false},
    {"TLOW", 2500, 1000, false}, {"TFLR", 1000, 0, false},
};

} // namespace

FineCase::FineCase(const QList<FineViol>& violations, const FineSubject& subject)
{
    {
        Dataset fines(store, QStringLiteral("arrange"));
        fines.setTableName(QStringLiteral("PevoFines"));
        fines.open();
        Dataset types(store, QStringLiteral("arrange"));
        types.setTableName(QStringLiteral("Pevoviocat"));
        types.open();
        for (const TestType& t : kTypes) {
            const QString type = QString::fromLatin1(t.type);
            // Each type gets an L row of 1000, an H row of 1001 and a U row of its floor. It gets
            // a CAPREG H row only when capreg is above zero.
            test::addFine(fines, type, "PERREG", "L", 1000);
            test::addFine(fines, type, "PERREG", "H", 1001);
            test::addFine(fines, type, "PERREG", "U", t.floor);
            if (t.capreg > 0)
                test::addFine(fines, type, "CAPREG", "H", t.capreg);
            // One category row per type, with CASETYPE F and the type's Single flag.
            types.append();
            types.setValue(QStringLiteral("VIOLTYPE"), type);
            types.setValue(QStringLiteral("CASETYPE"), QStringLiteral("F"));
            types.setValue(QStringLiteral("DESCRIPTION"), QStringLiteral("Test type"));
            types.setValue(QStringLiteral("MinFine"), false);
            types.setValue(QStringLiteral("EgregiousHOS"), false);
            types.setValue(QStringLiteral("Single"), t.single);
            types.post();
        }

        Dataset pevo(store, QStringLiteral("arrange"));
        pevo.setTableName(QStringLiteral("Pevo"));
        pevo.open();
        pevo.append();
        pevo.setValue(QStringLiteral("REVKEY"), kKey);
        pevo.setValue(QStringLiteral("NAME"), QStringLiteral("TEST CARRIER"));
        // The review type, case type, revenue, unknown-revenue flag and note come from the
        // FineSubject; the other subject fields are fixed.
        pevo.setValue(QStringLiteral("REVTYPE"), subject.revType);
        pevo.setValue(QStringLiteral("CASETYPE"), subject.caseType);
        pevo.setValue(QStringLiteral("SOURCE"), QStringLiteral("U"));
        pevo.setValue(QStringLiteral("REVENUE"), subject.revenue);
        pevo.setValue(QStringLiteral("GrUnknown"), subject.grUnknown);
        pevo.setValue(QStringLiteral("SBREFA"), false);
        pevo.setValue(QStringLiteral("HISTORYS"), 0);
        pevo.setValue(QStringLiteral("GOODFAITH"), 0);
        pevo.setValue(QStringLiteral("CULPABILITY"), 0);
        pevo.setValue(QStringLiteral("RESERVED4"), QStringLiteral("0"));
        pevo.setValue(QStringLiteral("NOTE"), subject.note);
        pevo.post();

        Dataset viol(store, QStringLiteral("arrange"));
        viol.setTableName(QStringLiteral("PevoViol"));
        viol.open();
        int n = 0;
        for (const FineViol& v : violations) {
            viol.append();
            // Keys count from 391.01 in list order, zero-padded to two digits so they also sort as
            // text in that order up to 99. SECTION1_F repeats the key.
            const QString vkey = QStringLiteral("391.%1").arg(++n, 2, 10, QLatin1Char('0'));
            viol.setValue(QStringLiteral("REVKEY"), kKey);
            viol.setValue(QStringLiteral("VKEY"), vkey);
            viol.setValue(QStringLiteral("SECTION1_F"), vkey);
            viol.setValue(QStringLiteral("SECTION2_F"), QStringLiteral("(a)"));
            viol.setValue(QStringLiteral("VIOLTYPE"), v.type);
            viol.setValue(QStringLiteral("VIOLDSCV"), v.discovered);
            viol.setValue(QStringLiteral("VIOLCHKD"), v.checked);
            viol.setValue(QStringLiteral("DOCUMENTED"), v.documented);
            // A fines value of -1 is stored as is, and the header's FineViol treats it as a count
            // to be recommended again.
            viol.setValue(QStringLiteral("FINES"), v.fines);
            viol.setValue(QStringLiteral("222"), v.s222);
            viol.setValue(QStringLiteral("222Type"), v.s222Type);
            viol.setValue(QStringLiteral("Zero"), v.zero);
            viol.setValue(QStringLiteral("Gravity"), v.gravity);
            viol.setValue(QStringLiteral("CIRCUMSTANCES"), 0);
            viol.setValue(QStringLiteral("EXTENT"), 0);
            viol.setValue(QStringLiteral("Gravity_Fatal"), QStringLiteral("N"));
            viol.setValue(QStringLiteral("COMPLETE"), QStringLiteral("Y"));
            viol.setValue(QStringLiteral("Statutory"), false);
            viol.setValue(QStringLiteral("DateRange"), v.dateRange);
            viol.post();
        }
    }

    // start() runs after the rows are written so the data module opens the filled tables. Settings
    // load before caseFlagsFromRecord, which reads them.
    start();
    Configuration(dm.tPevoCfg).loadCalculationSettings(state.settings);
    state.ExeFolder = home.home();
    state.CurrentRevKey = kKey;
    dm.tPevo.setFilter({{QStringLiteral("REVKEY"), kKey}});
    dm.tPevo.open();
    state.flags = caseFlagsFromRecord(dm.tPevo, state.settings);
    // The assessment is left in edit state, and only its violations are open.
    dm.tPevo.edit();
    dm.tPevoViol.setFilter({{QStringLiteral("REVKEY"), kKey}});
    dm.tPevoViol.open();
}

QVariant FineCase::violation(int n, const QString& field)
{
    Dataset ds(store, QStringLiteral("check"));
    ds.setTableName(QStringLiteral("PevoViol"));
    ds.setFilter({{QStringLiteral("REVKEY"), kKey}});
    ds.open();
    // A missing index returns a marker string instead of a value, so a failed comparison names
    // that index.
    if (!ds.moveTo(n))
        return QStringLiteral("<no violation %1>").arg(n);
    return ds.value(field);
}

QVariant FineCase::assessment(const QString& field)
{
    Dataset ds(store, QStringLiteral("check"));
    ds.setTableName(QStringLiteral("Pevo"));
    ds.setFilter({{QStringLiteral("REVKEY"), kKey}});
    ds.open();
    // Reads the current record after open, which is the single assessment row for kKey.
    return ds.value(field);
}

bool FineCase::said(const QString& kind, const QString& text) const
{
    // True when any recorded message matches both its kind and its text exactly.
    for (const auto& m : ui.messages)
        if (m.kind == kind && m.text == text)
            return true;
    return false;
}

QStringList FineCase::said() const { return ui.kindsAndTexts(); }

} // namespace pevo::test
