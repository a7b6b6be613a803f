// Assessments made from loads of the inspection store, filled through libCommonKesto.so.

#include "DataModuleFixture.h"
#include "DravikFiles.h"

#include "errors/PevoError.h"
#include "imports/DravikImport.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

// Each slot builds its own Run, so no fixture, file or import state carries from one test to the
// next; QTest calls every *_data slot before its test and runs the test once per row.
class TstDravikImport : public QObject {
    Q_OBJECT
private slots:
    void sampleLoadIsImported();
    void threeLoadsListedThenAllHidden();
    void repeatedCatalogueKeysKept();
    void noFacilityNorVehicles();
    void caseTypeFromCategories_data();
    void caseTypeFromCategories();
    void caseTypeFromTheLoad_data();
    void caseTypeFromTheLoad();
    void fileCases_data();
    void fileCases();
    void failureLeavesNothing();
    void leftoverStagingDoesNotBlock();
};

namespace {

// File time given to every load unless a test passes another; tests read it back, e.g. loadTime
// "09:26:53" and loadDate 2026-03-14.
const QDateTime kStamp(QDate(2026, 3, 14), QTime(9, 26, 53));

// QString::arg replaces every %1, so one catalogue key fills both Section1_F and VKey of the
// violdata element.
const QString kViolation = QStringLiteral(
    "    <violdata Source=\"D\" FEDSTATE=\"F\" Section1_F=\"%1\" VKey=\"%1\" ViolDscv=\"1\" ViolChkd=\"2\"/>");

// A run over a program home of its own, with the inspection store read through its own store.
struct Run : DataModuleFixture {
    // start() comes first so that state exists when ProgramVersion is set; the sample test expects
    // this version back in OverFlows.R7A.
    Run()
    {
        start();
        state.ProgramVersion = QStringLiteral("4.0.0.43");
    }
    // Writes the XML under the run's home with the given file time, then loads it; a non-empty
    // message from the load calls qFatal, which aborts the whole test process rather than failing
    // one test.
    void load(const QString& name, const QByteArray& xml, const QDateTime& stamp = kStamp)
    {
        const QString message = loadDravikXml(writeDravikXml(home.path(name), xml, stamp));
        if (!message.isEmpty())
            qFatal("%s", qPrintable(message));
    }
    // Built on first use and reused afterwards, so every call in a test talks to the same
    // DravikImport and the same TableStore over dravikStore().
    DravikImport& importer()
    {
        if (!m_dravik)
            m_dravik = std::make_unique<TableStore>(dravikStore());
        if (!m_import)
            m_import = std::make_unique<DravikImport>(dm, *m_dravik);
        return *m_import;
    }
    // Keeps importableLoads() in its order (newest first, as threeLoadsListedThenAllHidden checks)
    // and drops other keys; a key already imported gives an empty list.
    QList<DravikLoad> loadsOf(const QString& key)
    {
        QList<DravikLoad> of;
        for (const DravikLoad& l : importer().importableLoads())
            if (l.revkey == key)
                of << l;
        return of;
    }
    // value(0) takes the newest load, or a default-constructed DravikLoad when the key is no
    // longer listed.
    void importNewest(const QString& key) { importer().ImportInspectionReview(loadsOf(key).value(0)); }
    // Reads one column of the Pevo row for the key from Pevo.DB; the field is double-quoted so it
    // is read as an identifier, and a NULL column comes back as a null QVariant, which the isNull
    // checks rely on.
    QVariant pevo(const QString& field, const QString& key)
    {
        return scalarOnFile(file(QStringLiteral("Pevo.DB")),
                            QStringLiteral("SELECT \"%1\" FROM Pevo WHERE REVKEY = '%2'").arg(field, key));
    }

private:
    // Declared before m_import, so it is destroyed after it.
    std::unique_ptr<TableStore> m_dravik;
    std::unique_ptr<DravikImport> m_import;
};

// One violdata element per key, joined by newlines; a repeated key gives a repeated element, e.g.
// {"382.201", "382.201"} yields two rows.
QString violations(const QStringList& keys)
{
    QStringList rows;
    for (const QString& k : keys)
        rows << kViolation.arg(k);
    return rows.join(u'\n');
}

} // namespace

void TstDravikImport::sampleLoadIsImported()
{
    Run run;
    // The sample file is read through a lambda; if it cannot be opened an empty array is loaded
    // instead.
    run.load(QStringLiteral("sample.xml"), [] {
        QFile f(sampleDravikXml());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    const QList<DravikLoad> loads = run.importer().importableLoads();
    // Both loads carry the same stamp, so the order falls back to the name and index 1 is the one
    // with the review key checked below.
    QCOMPARE(loads.size(), 2); // one stamp: by name
    QCOMPARE(loads[0].name, QStringLiteral("HEARTH MOVERS"));
    QCOMPARE(loads[1].loadDate, kStamp.date());
    QCOMPARE(loads[1].loadTime, QStringLiteral("09:26:53"));
    run.importer().ImportInspectionReview(loads[1]);

    const QString key = QStringLiteral("DRV2026000001");
    // Each pair is compared as text on both sides, so a number here matches whatever the column
    // stores once printed, e.g. 812000.0 against "812000".
    const QList<std::pair<const char*, QVariant>> expected{
        {"NAME", QStringLiteral("NORTHERN TANK LINES")},
        {"FED_NUM", QStringLiteral("1234567")}, // 8 characters lose the first
        {"PROSCNUMB", QStringLiteral("CASE-2026-17")},
        {"REVTYPE", QStringLiteral("C")},
        {"REVDATE", QStringLiteral("2026-03-02")},
        {"MILETOT", 812000.0},
        {"REVENUE", 2500000.0},
        {"DR_TOTAL", 24},
        {"CT_NUM", QStringLiteral("CT448812")},
        {"FACTOR6", 6},
        {"SOURCE", QStringLiteral("S")},
        {"SIZE", 4},
        {"TRAILERS", 22},
        {"CASETYPE", QStringLiteral("B")}, // safety and hazardous materials
        {"C_ORGCASETYPE", QStringLiteral("B")},
        {"PRIORCASE", -1},
        {"HistoryG", -1},
        {"RESERVED4", QStringLiteral("0")},
        {"ASSESSED", 0.0},
    };
    // On a mismatch the message names the field and queries again to show the value actually
    // stored.
    for (const auto& [field, value] : expected)
        QVERIFY2(run.pevo(QString::fromLatin1(field), key).toString() == value.toString(),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(field),
                                                         run.pevo(QLatin1String(field), key).toString())));
    QVERIFY(run.pevo(QStringLiteral("SBREFA"), key).isNull()); // unlike a compliance-review import

    // PUnits and R7A are joined with '|' to check both in one query: 16 power units and the
    // ProgramVersion set in Run.
    const QString over = run.file(QStringLiteral("OverFlows.db"));
    QCOMPARE(
        scalarOnFile(over, QStringLiteral("SELECT PUnits || '|' || R7A FROM OverFlows WHERE Revkey = '%1'").arg(key))
            .toString(),
        QStringLiteral("16|4.0.0.43"));
    // One string per TolvoViols row, ordered by INC: FEDSTATE, VKEY, SECTION1_F, USE, NDSCV,
    // RESERVED4 and "222"; the two rows show the F and S codes stored as "Fed" and "State".
    const QString tolvo = run.file(QStringLiteral("TolvoViols.DB"));
    QCOMPARE(scalarOnFile(tolvo,
                          QStringLiteral("SELECT group_concat(FEDSTATE || ',' || VKEY || ',' || SECTION1_F || ','"
                                         " || USE || ',' || NDSCV || ',' || RESERVED4 || ',' || \"222\", ';') "
                                         "FROM (SELECT * FROM TolvoViols WHERE REVKEY = '%1' ORDER BY INC)")
                              .arg(key))
                 .toString(),
             QStringLiteral("Fed,382.201,382.201,0,2,After 9/27/2007,0;State,397.5(a),397.5(a),0,1,After 9/27/2007,1"));
    QCOMPARE(run.count(QStringLiteral("PevoViol"), key), 0); // nothing is in use until ticked
    // Once imported, the review is no longer offered.
    QCOMPARE(run.loadsOf(key).size(), 0);
}

void TstDravikImport::threeLoadsListedThenAllHidden()
{
    Run run;
    const QByteArray xml = dravikReview(QStringLiteral("K3"), QStringLiteral("NAME_=\"THRICE\" REVTYPE=\"F\""),
                                        violations({QStringLiteral("382.201")}));
    // Loaded out of date order: the list is by file date and time, newest first.
    run.load(QStringLiteral("b.xml"), xml, kStamp.addDays(1));
    run.load(QStringLiteral("a.xml"), xml, kStamp);
    run.load(QStringLiteral("c.xml"), xml, kStamp.addDays(1).addSecs(3600));
    // Order traced: c.xml (day 2, 10:26:53), then b.xml (day 2, 09:26:53), then a.xml (day 1).
    const QList<DravikLoad> loads = run.loadsOf(QStringLiteral("K3"));
    QCOMPARE(loads.size(), 3);
    QCOMPARE(loads[0].loadTime, QStringLiteral("10:26:53"));
    QCOMPARE(loads[1].loadDate, kStamp.date().addDays(1));
    QCOMPARE(loads[2].loadDate, kStamp.date());
    run.importer().ImportInspectionReview(loads[2]); // the oldest
    // Importing one load hides all three, and only one Pevo row and one violation row result.
    QCOMPARE(run.loadsOf(QStringLiteral("K3")).size(), 0);
    QCOMPARE(run.count(QStringLiteral("Pevo"), QStringLiteral("K3")), 1);
    QCOMPARE(run.count(QStringLiteral("TolvoViols"), QStringLiteral("K3")), 1);
}

void TstDravikImport::repeatedCatalogueKeysKept()
{
    Run run;
    run.load(QStringLiteral("twice.xml"),
             dravikReview(QStringLiteral("K2"), QStringLiteral("NAME_=\"TWICE\" REVTYPE=\"C\""),
                          violations({QStringLiteral("382.201"), QStringLiteral("382.201")})));
    run.importNewest(QStringLiteral("K2"));
    // The same catalogue key twice gives two TolvoViols rows, not one.
    QCOMPARE(scalarOnFile(run.file(QStringLiteral("TolvoViols.DB")),
                          QStringLiteral("SELECT count(*) FROM TolvoViols WHERE REVKEY = 'K2' AND VKEY = '382.201'"))
                 .toInt(),
             2);
}

void TstDravikImport::noFacilityNorVehicles()
{
    // The review has neither facility nor vehicle_data elements: CT_NUM stays null while TRAILERS
    // and PUnits become 0.
    Run run;
    run.load(QStringLiteral("bare.xml"),
             dravikReview(QStringLiteral("K0"), QStringLiteral("NAME_=\"BARE\" REVTYPE=\"C\""),
                          violations({QStringLiteral("382.201")})));
    run.importNewest(QStringLiteral("K0"));
    QVERIFY(run.pevo(QStringLiteral("CT_NUM"), QStringLiteral("K0")).isNull());
    QCOMPARE(run.pevo(QStringLiteral("TRAILERS"), QStringLiteral("K0")).toInt(), 0);
    QCOMPARE(scalarOnFile(run.file(QStringLiteral("OverFlows.db")),
                          QStringLiteral("SELECT PUnits FROM OverFlows WHERE Revkey = 'K0'"))
                 .toString(),
             QStringLiteral("0"));
}

// Traced rows: NDAT with GCLM gives X in either order, and NDAT with HLOA gives B; for GCLM and
// HLOA the first one decides (G or H); CR is skipped, so NDAT after it gives F; with no known
// category the result is empty.
void TstDravikImport::caseTypeFromCategories_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("caseType");
    QTest::newRow("safety, household goods") << QStringList{"NDAT", "GCLM"} << QStringLiteral("X");
    QTest::newRow("household goods, safety") << QStringList{"GCLM", "NDAT"} << QStringLiteral("X");
    QTest::newRow("safety, hazardous") << QStringList{"NDAT", "HLOA"} << QStringLiteral("B");
    QTest::newRow("hazardous, safety") << QStringList{"OUHM", "RKCL"} << QStringLiteral("B");
    QTest::newRow("household goods, hazardous") << QStringList{"GCLM", "HLOA"} << QStringLiteral("G");
    QTest::newRow("hazardous, household goods") << QStringList{"HLOA", "GCLM"} << QStringLiteral("H");
    QTest::newRow("no class first") << QStringList{"CR", "NDAT"} << QStringLiteral("F");
    QTest::newRow("no class") << QStringList{"CR", "CRF", ""} << QStringLiteral("");
}

void TstDravikImport::caseTypeFromCategories()
{
    QFETCH(QStringList, categories);
    QFETCH(QString, caseType);
    // InspectionCaseType gets the list in the row's order, unlike caseTypeFromTheLoad, where the
    // import sorts the categories first.
    QCOMPARE(InspectionCaseType(categories), caseType);
}

void TstDravikImport::caseTypeFromTheLoad_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("caseType");
    // 382.201 NDAT (safety), 387.303(c) GCLM (household goods), 397.5(a) HLOA (hazardous).
    QTest::newRow("safety then household goods") << QStringList{"382.201", "387.303(c)"} << QStringLiteral("X");
    QTest::newRow("household goods then safety") << QStringList{"387.303(c)", "382.201"} << QStringLiteral("X");
    // Categories are taken sorted, so household goods decides over hazardous materials.
    QTest::newRow("hazardous then household goods") << QStringList{"397.5(a)", "387.303(c)"} << QStringLiteral("G");
    QTest::newRow("household goods then hazardous") << QStringList{"387.303(c)", "397.5(a)"} << QStringLiteral("G");
}

void TstDravikImport::caseTypeFromTheLoad()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, caseType);
    // A fresh Run per data row, so a review key imported by one row does not hide the next.
    Run run;
    run.load(QStringLiteral("mixed.xml"),
             dravikReview(QStringLiteral("KM"), QStringLiteral("NAME_=\"MIXED\" REVTYPE=\"C\""), violations(keys)));
    run.importNewest(QStringLiteral("KM"));
    QCOMPARE(run.pevo(QStringLiteral("CASETYPE"), QStringLiteral("KM")).toString(), caseType);
}

// One review loaded from a file and imported: what the data folder keeps ("Table.FIELD=value",
// the first row of the key) and the error the import passed on, if any.
void TstDravikImport::fileCases_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<QString>("error");
    // Base attributes every row starts from; a row may append more, as the REVDATE row does.
    const QString named = QStringLiteral("NAME_=\"CASE\" REVTYPE=\"C\"");
    const QString violation = violations({QStringLiteral("382.201")});
    // Type 3 owned counts as trailers and type 1 term_leased as power units; an omitted count adds
    // nothing, giving TRAILERS 20 and PUnits 15.
    QTest::newRow("an omitted vehicle count adds nothing")
        << named
        << violation
            + "\n    <vehicle_data Key_Vehicle_type=\"3\" owned=\"20\"/>"
              "\n    <vehicle_data Key_Vehicle_type=\"1\" term_leased=\"15\"/>"
        << QStringList{"Pevo.TRAILERS=20", "OverFlows.PUnits=15"} << QString();
    // 2147483647 + 2147483647 + 2 = 4294967296, which is past a 32-bit int, so the import throws
    // with that total and the checks expect no Pevo name and no violation key.
    QTest::newRow("counts beyond the assessment are refused, not wrapped")
        << named
        << violation
            + "\n    <vehicle_data Key_Vehicle_type=\"3\" owned=\"2147483647\" term_leased=\"2147483647\" "
              "trip_leased=\"2\"/>"
        << QStringList{"Pevo.NAME=", "TolvoViols.VKEY="}
        << "The review KC counts 4294967296 vehicles, more than an assessment can hold. Correct the vehicle counts "
           "of the review.";
    // Blanks are trimmed before use: the date parses, "397.5(a) " matches the hazardous key so
    // CASETYPE is H, and " true " is stored as 1.
    QTest::newRow("blanks around values are read as the schema reads them")
        << named + " REVDATE=\" 2026-03-02 \""
        << "    <violdata FEDSTATE=\"F\" Section1_F=\"397.5(a)\" VKey=\"397.5(a) \" ViolDscv=\"1\" "
           "ViolChkd=\"2\" s222=\" true \"/>"
        << QStringList{"Pevo.REVDATE=2026-03-02", "Pevo.CASETYPE=H", "TolvoViols.VKEY=397.5(a)", "TolvoViols.222=1",
                       "TolvoViols.VIOLDSCV=1"}
        << QString();
    // FEDSTATE X is stored as Fed, and VKey2 does not take the place of VKey.
    QTest::newRow("a code other than F or S is federal")
        << named << "    <violdata FEDSTATE=\"X\" Section1_F=\"382.201\" VKey=\"382.201\" VKey2=\"397.5(a)\"/>"
        << QStringList{"TolvoViols.FEDSTATE=Fed", "TolvoViols.VKEY=382.201"} << QString();
}

void TstDravikImport::fileCases()
{
    QFETCH(QString, attributes);
    QFETCH(QString, rows);
    QFETCH(QStringList, checks);
    QFETCH(QString, error);
    Run run;
    const QString key = QStringLiteral("KC");
    run.load(QStringLiteral("case.xml"), dravikReview(key, attributes, rows));
    // Stays empty when nothing is thrown, so rows expecting success compare against an empty
    // QString.
    QString told;
    try {
        run.importNewest(key);
    } catch (const PevoError& e) {
        told = e.message();
    }
    QCOMPARE(told, error);
    for (const QString& check : std::as_const(checks)) {
        // Splits e.g. "Pevo.TRAILERS=20": dot 4 and is 13 give table "Pevo", field mid(5, 8) =
        // "TRAILERS" and value "20".
        const qsizetype dot = check.indexOf(u'.'), is = check.indexOf(u'=');
        const QString table = check.left(dot);
        // Any table other than Pevo and OverFlows is looked up in TolvoViols.DB.
        const QString file = table == QLatin1String("Pevo") ? QStringLiteral("Pevo.DB")
            : table == QLatin1String("OverFlows")           ? QStringLiteral("OverFlows.db")
                                                            : QStringLiteral("TolvoViols.DB");
        const QVariant value = scalarOnFile(run.file(file),
                                            QStringLiteral("SELECT \"%1\" FROM %2 WHERE REVKEY = '%3'")
                                                .arg(check.mid(dot + 1, is - dot - 1), table, key));
        // An expected value with nothing after '=' wants an empty string, as in the refused-count
        // row.
        QCOMPARE(value.toString(), check.mid(is + 1));
    }
}

// The violations are copied first; a record that cannot be saved afterwards takes them back.
void TstDravikImport::failureLeavesNothing()
{
    Run run;
    // More trailers than the record can hold.
    run.load(QStringLiteral("crowded.xml"),
             dravikReview(QStringLiteral("KN"), QStringLiteral("NAME_=\"CROWDED\" REVTYPE=\"C\""),
                          violations({QStringLiteral("382.201")})
                              + "\n    <vehicle_data Key_Vehicle_type=\"3\" owned=\"2147483647\" "
                                "term_leased=\"2147483647\" trip_leased=\"2\"/>"));
    // The same overflowing counts as in fileCases make the record fail after the violations were
    // copied.
    QVERIFY_THROWS_EXCEPTION(PevoError, run.importNewest(QStringLiteral("KN")));
    for (const char* table : {"Pevo", "TolvoViols"})
        QCOMPARE(run.count(QString::fromLatin1(table), QStringLiteral("KN")), 0);
    // OverFlows is checked by a direct count on OverFlows.db under its Revkey column.
    QCOMPARE(scalarOnFile(run.file(QStringLiteral("OverFlows.db")),
                          QStringLiteral("SELECT count(*) FROM OverFlows WHERE Revkey = 'KN'"))
                 .toInt(),
             0);
    QCOMPARE(run.loadsOf(QStringLiteral("KN")).size(), 1); // still offered
}

void TstDravikImport::leftoverStagingDoesNotBlock()
{
    Run run;
    // A temp table named TolvoViols1 with an unrelated column exists on the store before the load;
    // the import must still leave exactly one violation row.
    run.store.exec(QStringLiteral("CREATE TEMP TABLE TolvoViols1 (leftover integer)"));
    run.load(QStringLiteral("next.xml"),
             dravikReview(QStringLiteral("KL"), QStringLiteral("NAME_=\"NEXT\" REVTYPE=\"C\""),
                          violations({QStringLiteral("382.201")})));
    run.importNewest(QStringLiteral("KL"));
    QCOMPARE(run.count(QStringLiteral("TolvoViols"), QStringLiteral("KL")), 1);
}

// Generates main with a QCoreApplication and no GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstDravikImport)
#include "tst_dravikimport.moc"
