#include "CalcFixture.h"
#include "TableRows.h"

#include "calc/FineCalculation.h"
#include "calc/OpenForCalculation.h"
#include "tables/Dataset.h"

#include <QTest>

namespace pevo::test {

namespace {

struct Range {
    const char* type;
    double low, high, floor;
    double capreg; // 0: none
    bool statutory;
};
const Range kTestRanges[] = {
    {"TR01", 1000, 2000, 500, 0, false},    {"TR02", 1000, 1100, 500, 0, false},   {"TW01", 1000, 11000, 500, 0, false},
    {"TC01", 1000, 5000, 500, 9000, false}, {"TT01", 12345, 20000, 500, 0, false}, {"TZ01", 1000, 5000, 0, 0, true},
    {"TH01", 3e9, 4e9, 500, 0, false}, // beyond what InitFine can hold
};

QVariantMap rowOf(const Dataset& ds)
{
    QVariantMap m;
    for (const QString& f : ds.fieldNames())
        m.insert(f, ds.value(f));
    return m;
}

} // namespace

CalcFolder::CalcFolder(const QList<CriterionScore>& addedScores)
{
    build(addedScores);
    m_data = std::make_unique<TestDataHome>(home.dataFolder());
}

void CalcFolder::build(const QList<CriterionScore>& addedScores)
{
    TableStore store(home.dataFolder());
    Dataset fines(store, QStringLiteral("fines"));
    fines.setTableName(QStringLiteral("PevoFines"));
    fines.open();
    Dataset types(store, QStringLiteral("types"));
    types.setTableName(QStringLiteral("Pevoviocat"));
    types.open();
    for (const Range& r : kTestRanges) {
        const QString t = QString::fromLatin1(r.type);
        test::addFine(fines, t, "PERREG", "L", r.low);
        test::addFine(fines, t, "PERREG", "H", r.high);
        test::addFine(fines, t, "PERREG", "U", r.floor);
        if (r.capreg > 0)
            test::addFine(fines, t, "CAPREG", "H", r.capreg);
        types.append();
        types.setValue(QStringLiteral("VIOLTYPE"), t);
        types.setValue(QStringLiteral("CASETYPE"), QStringLiteral("F"));
        types.setValue(QStringLiteral("DESCRIPTION"), QStringLiteral("Test range"));
        types.setValue(QStringLiteral("MinFine"), r.statutory);
        types.setValue(QStringLiteral("EgregiousHOS"), false);
        types.post();
    }
    // One write for all of them: a fresh folder per test row must stay quick.
    QStringList tables;
    for (const CriterionScore& c : addedScores)
        if (!tables.contains(c.table))
            tables << c.table;
    TableStore::Transaction tx(store, tables);
    for (const CriterionScore& c : addedScores) {
        Dataset scores(store, QStringLiteral("scores"));
        scores.setTableName(c.table);
        scores.open();
        scores.append();
        scores.setValue(QStringLiteral("Score"), c.score);
        scores.setValue(QStringLiteral("Text"), QStringLiteral("Added score %1").arg(c.score));
        if (!c.criterion.isEmpty()) {
            scores.setValue(QStringLiteral("CaseType"), QStringLiteral("G"));
            scores.setValue(QStringLiteral("Criterion"), c.criterion);
        }
        scores.post();
    }
    tx.commit();
}

QString CalcFolder::file(const QString& table) const { return TableStore(home.dataFolder()).filePath(table); }

void CalcFolder::addAssessment(const QString& key, const Subject& s, const QList<Violation>& violations)
{
    TableStore store(folder());
    Dataset pevo(store, QStringLiteral("pevo"));
    pevo.setTableName(QStringLiteral("Pevo"));
    pevo.open();
    pevo.append();
    pevo.setValue(QStringLiteral("REVKEY"), key);
    pevo.setValue(QStringLiteral("NAME"), QStringLiteral("SUBJECT ") + key);
    pevo.setValue(QStringLiteral("REVTYPE"), s.revType);
    pevo.setValue(QStringLiteral("CASETYPE"), s.caseType);
    pevo.setValue(QStringLiteral("HISTORYS"), s.history);
    pevo.setValue(QStringLiteral("GOODFAITH"), s.goodFaith);
    pevo.setValue(QStringLiteral("CULPABILITY"), s.culpability);
    pevo.setValue(QStringLiteral("REVENUE"), s.revenue);
    pevo.setValue(QStringLiteral("SBREFA"), s.sbrefa);
    pevo.setValue(QStringLiteral("GrUnknown"), s.grUnknown);
    pevo.setValue(QStringLiteral("ReduceMax"), s.reduceMax);
    pevo.setValue(QStringLiteral("SOURCE"), QStringLiteral("U"));
    pevo.setValue(QStringLiteral("RESERVED4"), QStringLiteral("0"));
    pevo.post();

    Dataset viol(store, QStringLiteral("viol"));
    viol.setTableName(QStringLiteral("PevoViol"));
    viol.open();
    int n = 0;
    for (const Violation& v : violations) {
        viol.append();
        viol.setValue(QStringLiteral("REVKEY"), key);
        // Keys in the order the cases list them, which is the table's order.
        ++n;
        viol.setValue(QStringLiteral("VKEY"),
                      v.vkey.isEmpty() ? QStringLiteral("390.%1").arg(n, 3, 10, QLatin1Char('0')) : v.vkey);
        viol.setValue(QStringLiteral("VIOLTYPE"), v.type);
        viol.setValue(QStringLiteral("CIRCUMSTANCES"), v.circumstances);
        viol.setValue(QStringLiteral("Gravity"), v.gravity);
        viol.setValue(QStringLiteral("HARM"), v.harm);
        viol.setValue(QStringLiteral("COMPENSATION"), v.compensation);
        viol.setValue(QStringLiteral("EXTENT"), -1);
        viol.setValue(QStringLiteral("VIOLDSCV"), v.discovered);
        viol.setValue(QStringLiteral("VIOLCHKD"), v.checked);
        viol.setValue(QStringLiteral("DOCUMENTED"), v.documented);
        viol.setValue(QStringLiteral("SECTION1_F"), v.section1);
        viol.setValue(QStringLiteral("SECTION2_F"), v.section2);
        viol.setValue(QStringLiteral("222"), v.s222);
        viol.setValue(QStringLiteral("Gravity_Fatal"), v.fatal ? QStringLiteral("Y") : QStringLiteral("N"));
        viol.setValue(QStringLiteral("Zero"), v.zero);
        viol.setValue(QStringLiteral("Statutory"), v.statutory);
        viol.setValue(QStringLiteral("ViolNotes"), v.notes);
        viol.setValue(QStringLiteral("FINES"), -1);
        viol.setValue(QStringLiteral("TAG"), v.tag);
        viol.post();
    }
}

void CalcFolder::apply(const QStringList& tweaks)
{
    TableStore store(folder());
    for (const QString& t : tweaks) {
        const QStringList parts = t.split(QLatin1Char(':'));
        QVERIFY2(parts.size() >= 3, qPrintable(t));
        Dataset ds(store, QStringLiteral("tweak"));
        ds.setTableName(parts[1]);
        const QStringList match = parts[2].split(QLatin1Char('='));
        ds.setFilter({{match[0], match[1]}});
        ds.open();
        QVERIFY2(!ds.isEmpty(), qPrintable(t));
        if (parts[0] == QLatin1String("drop")) {
            while (!ds.isEmpty())
                ds.remove();
        } else {
            const QStringList set = parts[3].split(QLatin1Char('='));
            for (ds.first(); !ds.eof(); ds.next()) {
                ds.edit();
                ds.setValue(set[0], set[1]);
                ds.post();
            }
        }
    }
}

void CalcFolder::setAssessmentField(const QString& key, const QString& field, const QVariant& value)
{
    TableStore store(folder());
    Dataset pevo(store, QStringLiteral("pevo"));
    pevo.setTableName(QStringLiteral("Pevo"));
    pevo.setFilter({{QStringLiteral("REVKEY"), key}});
    pevo.open();
    pevo.edit();
    pevo.setValue(field, value);
    pevo.post();
}

QVariantMap CalcFolder::assessment(const QString& key) const
{
    TableStore store(folder());
    Dataset pevo(store, QStringLiteral("pevo"));
    pevo.setTableName(QStringLiteral("Pevo"));
    pevo.setFilter({{QStringLiteral("REVKEY"), key}});
    pevo.open();
    return pevo.isEmpty() ? QVariantMap() : rowOf(pevo);
}

QList<QVariantMap> CalcFolder::violations(const QString& key) const { return storedViolations(folder(), key); }

QList<QVariantMap> storedViolations(const QString& location, const QString& key)
{
    TableStore store(location);
    Dataset viol(store, QStringLiteral("viol"));
    viol.setTableName(QStringLiteral("PevoViol"));
    viol.setFilter({{QStringLiteral("REVKEY"), key}});
    viol.open();
    QList<QVariantMap> rows;
    for (viol.first(); !viol.eof(); viol.next())
        rows << rowOf(viol);
    return rows;
}

Session::Session(const QString& folder, const QString& key) : DataModuleRun(folder)
{
    start();
    openForCalculation(dm, key);
}

RunResults Session::calculate()
{
    CalculateAssessmentFines(dm);
    return state.results;
}

namespace {
bool sameValue(const QVariant& actual, const QVariant& expected)
{
    switch (expected.typeId()) {
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::LongLong:
        return actual.isValid() && !actual.isNull() && actual.toDouble() == expected.toDouble();
    case QMetaType::Bool:
        return actual.toBool() == expected.toBool();
    default:
        if (expected.isNull() || !expected.isValid())
            return actual.isNull() || !actual.isValid();
        return actual.toString() == expected.toString();
    }
}
} // namespace

void checkExpected(const QVariantMap& expected, const QVariantMap& assessment, const QList<QVariantMap>& violations,
                   const RunResults& results)
{
    const QVariantMap run{{QStringLiteral("UnreducedTotal"), double(results.UnreducedTotal)},
                          {QStringLiteral("ReducibleTotal"), double(results.ReducibleTotal)},
                          {QStringLiteral("ProposedTotal"), double(results.ProposedTotal)},
                          {QStringLiteral("FinesReduced"), results.FinesReduced},
                          {QStringLiteral("NotReducible"), results.NotReducible}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString& key = it.key();
        QVariant actual;
        if (key.startsWith(QLatin1String("run."))) {
            QVERIFY2(run.contains(key.mid(4)), qPrintable(key));
            actual = run.value(key.mid(4));
        } else if (key.startsWith(QLatin1Char('v')) && key.contains(QLatin1Char('.'))) {
            const int n = key.mid(1, key.indexOf(QLatin1Char('.')) - 1).toInt();
            QVERIFY2(n < violations.size(), qPrintable(key));
            const QString field = key.mid(key.indexOf(QLatin1Char('.')) + 1);
            QVERIFY2(violations[n].contains(field), qPrintable(key));
            actual = violations[n].value(field);
        } else {
            QVERIFY2(assessment.contains(key), qPrintable(key));
            actual = assessment.value(key);
        }
        QVERIFY2(
            sameValue(actual, it.value()),
            qPrintable(QStringLiteral("%1: got %2, expected %3").arg(key, actual.toString(), it.value().toString())));
    }
}

} // namespace pevo::test
