// Consistency of the rows a new data folder starts with: every code the program relies on is
// there, the tables agree with each other, and the gaps data/README.md promises are the only ones.

#include "TestHome.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/ShippedTable.h"
#include "tables/TableStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace pevo;

namespace {

// The deliberate gaps, as data/README.md lists them.
const QStringList kTypesWithoutAmounts{"CR", "CRF", "GTRF", "OMCS"};
// Types that may have PERREG amounts but no PERGRV rows; the "type without fatal range not listed"
// and "listed type has a fatal range" rows check this list from both sides, so a type must be
// added or removed here when its PERGRV rows change.
const QStringList kTypesWithoutFatalRange{"RKCL", "RRPT", "NINS", "ONOO", "HMRK", "HREG",
                                          "GEST", "GDOC", "GDEL", "GCLM", "EDRK", "EFTC"};
// The one catalogue key allowed to lack a PevoViolUSLU row; "deliberate gap closed" fails if the
// key gains a cross-reference row or leaves PevoViolUS.
const QString kKeyWithoutCrossReference = QStringLiteral("393.95(f)");

// Builds n comma-separated positional placeholders, e.g. n = 4 gives "?, ?, ?, ?", so that an "in
// (...)" clause can take the contents of one of the lists above.
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1String(", "));
}

// Wraps each string as a QVariant in list order, so that values(list) binds one to one with
// marks(list.size()).
QVariantList values(const QStringList& list)
{
    QVariantList v;
    for (const QString& s : list)
        v << s;
    return v;
}

} // namespace

// Checks the tables of a fresh data folder through data-driven slots: each *_data function adds
// SQL rows, and its twin runs every row through rows() and asserts that the result is empty or
// non-empty.
class TstShippedData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void nothingOutOfPlace_data();
    void nothingOutOfPlace();
    void present_data();
    void present();
    void catalogueSize();
    void readmeNamesTheGaps();
    void descriptionsFitTheReport_data();
    void descriptionsFitTheReport();

private:
    // Runs one query with positional parameters and returns column 0 of every result row as text.
    QStringList rows(const QString& sql, const QVariantList& params);
    // Created before m_store and released after it, because the store is opened on this home's
    // data folder.
    std::unique_ptr<test::TestHome> m_home;
    std::unique_ptr<TableStore> m_store;
};

void TstShippedData::initTestCase()
{
    m_home = std::make_unique<test::TestHome>();
    // Every query in this class reads the tables of this one folder.
    m_store = std::make_unique<TableStore>(m_home->dataFolder());
}

void TstShippedData::cleanupTestCase()
{
    // The store goes first so that it never outlives the home it was opened on.
    m_store.reset();
    m_home.reset();
}

QStringList TstShippedData::rows(const QString& sql, const QVariantList& params)
{
    QStringList out;
    try {
        // exec may throw PevoError. The catch records a failure and also appends the message, so
        // the result is never silently empty and the error shows up among the offenders in
        // nothingOutOfPlace.
        QSqlQuery q = m_store->exec(sql, params);
        while (q.next())
            out << q.value(0).toString();
    } catch (const PevoError& e) {
        QTest::qFail(qPrintable(e.message()), __FILE__, __LINE__);
        out << e.message();
    }
    return out;
}

// Each query lists the rows that break one rule; none may come back.
void TstShippedData::nothingOutOfPlace_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");

    // Suffix placed after "not" to give "not in (select VIOLTYPE ...)". A null column value makes
    // that test null, so such rows are not reported; the VCAT null case therefore has its own row.
    const QString typeIn = QStringLiteral(" in (select VIOLTYPE from Pevoviocat)");
    QTest::newRow("catalogue without VCAT") << "select VKEY from PevoViolUS where VCAT is null" << QVariantList{};
    QTest::newRow("catalogue VCAT not a type")
        << "select VKEY || ' ' || VCAT from PevoViolUS where VCAT not" + typeIn << QVariantList{};
    QTest::newRow("cross-reference VCAT not a type")
        << "select VKEY || ' ' || VCAT from PevoViolUSLU where VCAT not" + typeIn << QVariantList{};
    // HHGCAT and EMPCAT may be null; only codes that are set must name a known type.
    QTest::newRow("HHGCAT not a type") << "select VKEY || ' ' || HHGCAT from PevoViolUSLU where HHGCAT not" + typeIn
                                       << QVariantList{};
    QTest::newRow("EMPCAT not a type") << "select VKEY || ' ' || EMPCAT from PevoViolUSLU where EMPCAT not" + typeIn
                                       << QVariantList{};
    // substr of a null is null, so rows without HHGCAT pass and only set codes must start with G.
    QTest::newRow("HHGCAT outside household goods")
        << "select VKEY || ' ' || HHGCAT from PevoViolUSLU where substr(HHGCAT, 1, 1) <> ?" << QVariantList{"G"};
    QTest::newRow("EMPCAT outside individual types")
        << "select VKEY || ' ' || EMPCAT from PevoViolUSLU where substr(EMPCAT, 1, 1) <> ?" << QVariantList{"E"};
    // Every type must begin with one of the six category letters. CR and CRF are the only
    // exceptions allowed, because their first letter is C.
    QTest::newRow("type outside the categories")
        << "select VIOLTYPE from Pevoviocat where substr(VIOLTYPE, 1, 1) not in (?, ?, ?, ?, ?, ?) "
           "and VIOLTYPE not in (?, ?)"
        << QVariantList{"H", "R", "N", "O", "G", "E", "CR", "CRF"};

    // Every catalogue key except kKeyWithoutCrossReference must also appear in the cross-reference
    // table.
    QTest::newRow("keys only in the catalogue")
        << "select VKEY from PevoViolUS where VKEY not in (select VKEY from PevoViolUSLU) and VKEY <> ?"
        << QVariantList{kKeyWithoutCrossReference};
    QTest::newRow("keys only in the cross-reference")
        << "select VKEY from PevoViolUSLU where VKEY not in (select VKEY from PevoViolUS)" << QVariantList{};
    // The first branch returns the key if it has a cross-reference row. The second returns it if
    // it is missing from the catalogue. The result is empty only while the gap exists exactly as
    // named, and the three parameters fill the three placeholders in that order.
    QTest::newRow("deliberate gap closed")
        << "select VKEY from PevoViolUSLU where VKEY = ? union all "
           "select ? where not exists (select 1 from PevoViolUS where VKEY = ?)"
        << QVariantList{kKeyWithoutCrossReference, kKeyWithoutCrossReference, kKeyWithoutCrossReference};
    // coalesce turns null into '' before comparing. Without it, null against null would give null
    // and hide the row, and null against '' would be reported; with it, both count as equal.
    QTest::newRow("catalogue and cross-reference disagree")
        << "select us.VKEY from PevoViolUS us join PevoViolUSLU lu on lu.VKEY = us.VKEY "
           "where coalesce(us.VCAT, '') <> coalesce(lu.VCAT, '') or coalesce(us.SECTION1, '') <> coalesce(lu.SECTION1, "
           "'') "
           "or coalesce(us.SECTION2, '') <> coalesce(lu.SECTION2, '') or coalesce(us.CRITICAL, '') <> "
           "coalesce(lu.CRITICAL, '') "
           "or coalesce(us.SAMPLE, '') <> coalesce(lu.SAMPLE, '')"
        << QVariantList{};
    for (const char* table : {"PevoViolUS", "PevoViolUSLU"}) {
        // The first three characters of a key must be digits, and SECTION1 must start with them
        // plus a dot. For example, key "393.95(f)" needs SECTION1 to begin "393.".
        QTest::addRow("%s key not led by the section's part", table)
            << QStringLiteral("select VKEY from %1 where not (substr(VKEY, 1, 3) glob ?) "
                              "or substr(SECTION1, 1, 4) <> substr(VKEY, 1, 3) || ?")
                   .arg(QLatin1String(table))
            << QVariantList{"[0-9][0-9][0-9]", "."};
        // A null CRITICAL is not returned by "not in", so only values that are set and are neither
        // Y nor N are reported.
        QTest::addRow("%s CRITICAL other than Y or N", table)
            << QStringLiteral("select VKEY || ' ' || CRITICAL from %1 where CRITICAL not in (?, ?)")
                   .arg(QLatin1String(table))
            << QVariantList{"Y", "N"};
    }

    // Shared by the cross join below, which pairs every type with each of the three limits.
    const QVariantList limitsLHU{"L", "H", "U"};
    // Each (type, limit) pair with no PERREG row at that limit is reported, e.g. "HREG U". The
    // parameters follow placeholder order: the three limits, then the exempt types, then "PERREG".
    QTest::newRow("type without PERREG L, H or U") << "select t.VIOLTYPE || ' ' || l.lim from Pevoviocat t, (select ? "
                                                      "as lim union all select ? union all select ?) l "
                                                      "where t.VIOLTYPE not in ("
            + marks(kTypesWithoutAmounts.size())
            + ") and not exists "
              "(select 1 from PevoFines f where f.ViolType = t.VIOLTYPE and f.Kind = ? and f.\"Limit\" = l.lim)"
                                                   << limitsLHU + values(kTypesWithoutAmounts) + QVariantList{"PERREG"};
    // Any type that has at least one PERGRV row must have both an L and an H row of that kind; U
    // is not required here.
    QTest::newRow("PERGRV without L or H")
        << "select g.ViolType || ' ' || l.lim from (select distinct ViolType from PevoFines where Kind = ?) g, "
           "(select ? as lim union all select ?) l where not exists "
           "(select 1 from PevoFines f where f.ViolType = g.ViolType and f.Kind = ? and f.\"Limit\" = l.lim)"
        << QVariantList{"PERGRV", "L", "H", "PERGRV"};
    // Reports types that have PERREG rows and no PERGRV rows but are not in
    // kTypesWithoutFatalRange.
    QTest::newRow("type without fatal range not listed")
        << "select distinct ViolType from PevoFines where Kind = ? and ViolType not in ("
            + marks(kTypesWithoutFatalRange.size())
            + ") and ViolType not in (select ViolType from PevoFines where Kind = ?)"
        << QVariantList{"PERREG"} + values(kTypesWithoutFatalRange) + QVariantList{"PERGRV"};
    // The reverse check: a listed type that has any PERGRV row is reported, so the list cannot
    // keep stale entries.
    QTest::newRow("listed type has a fatal range")
        << "select distinct ViolType from PevoFines where Kind = ? and ViolType in ("
            + marks(kTypesWithoutFatalRange.size()) + ")"
        << QVariantList{"PERGRV"} + values(kTypesWithoutFatalRange);
    // The exempt types must have no PevoFines rows at all, of any kind.
    QTest::newRow("listed type has amounts")
        << "select distinct ViolType from PevoFines where ViolType in (" + marks(kTypesWithoutAmounts.size()) + ")"
        << values(kTypesWithoutAmounts);
    QTest::newRow("amount for an unknown type")
        << "select ViolType from PevoFines where ViolType not" + typeIn << QVariantList{};
    // Only two combinations are allowed: PERREG or PERGRV with L, H or U, and CAPREG with H alone.
    QTest::newRow("amount of an unknown kind or limit")
        << "select ViolType || ' ' || Kind || ' ' || \"Limit\" from PevoFines "
           "where not ((Kind in (?, ?) and \"Limit\" in (?, ?, ?)) or (Kind = ? and \"Limit\" = ?))"
        << QVariantList{"PERREG", "PERGRV", "L", "H", "U", "CAPREG", "H"};
    QTest::newRow("amount missing or negative")
        << "select ViolType || ' ' || Kind || ' ' || \"Limit\" from PevoFines where Money is null or Money < 0"
        << QVariantList{};
    // The self-join pairs the L and H rows of the same type and kind. Kinds lacking either row
    // simply produce no pair.
    QTest::newRow("low end above high end") << "select l.ViolType || ' ' || l.Kind from PevoFines l join PevoFines h "
                                               "on h.ViolType = l.ViolType and h.Kind = l.Kind and l.\"Limit\" = ? and "
                                               "h.\"Limit\" = ? where l.Money > h.Money"
                                            << QVariantList{"L", "H"};
    // U is compared with L only within PERREG.
    QTest::newRow("reduction floor above low end") << "select u.ViolType from PevoFines u join PevoFines l "
                                                      "on l.ViolType = u.ViolType and l.Kind = u.Kind and u.Kind = ? "
                                                      "and u.\"Limit\" = ? and l.\"Limit\" = ? where u.Money > l.Money"
                                                   << QVariantList{"PERREG", "U", "L"};
    // Compares CAPREG rows against the PERREG H amount of the same type. The limit of the CAPREG
    // row is left open because the row above already restricts CAPREG to H.
    QTest::newRow("ceiling below one count's high end")
        << "select c.ViolType from PevoFines c join PevoFines h on h.ViolType = c.ViolType "
           "and c.Kind = ? and h.Kind = ? and h.\"Limit\" = ? where c.Money < h.Money"
        << QVariantList{"CAPREG", "PERREG", "H"};

    // Rows with a null critical pass here; present_data separately requires that such unmarked
    // rows exist.
    QTest::newRow("gravity mark other than Y or N")
        << "select Score from GravityLU where critical not in (?, ?)" << QVariantList{"Y", "N"};
    QTest::newRow("HHGCrit criterion other than M or P")
        << "select Score from HHGCrit where Criterion is null or Criterion not in (?, ?)" << QVariantList{"M", "P"};
    QTest::newRow("HHGCrit score twice in a criterion")
        << "select Criterion || ' ' || Score from HHGCrit group by Criterion, Score having count(*) > 1"
        << QVariantList{};
    // Every lookup table gets the same two rows: unique Score values, and no row whose score or
    // text is missing or blank.
    for (const char* table : {"HistoryLU", "CulpabilityLU", "OtherMattersLU", "CircumstancesLU", "CircumstancesHHGLU",
                              "GravityLU", "ExtentLU", "SINType"}) {
        QTest::addRow("%s score twice", table)
            << QStringLiteral("select Score from %1 group by Score having count(*) > 1").arg(QLatin1String(table))
            << QVariantList{};
        // coalesce shows the text when there is one, and otherwise the score, so each offender can
        // be identified.
        QTest::addRow("%s row without score or text", table)
            << QStringLiteral(
                   "select coalesce(Text, Score) from %1 where Score is null or Text is null or trim(Text) = ''")
                   .arg(QLatin1String(table))
            << QVariantList{};
    }
}

void TstShippedData::nothingOutOfPlace()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    // The offenders are joined into the failure message so that every broken row is named at once.
    const QStringList offenders = rows(sql, params);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1String(", "))));
}

// Each query must find the row the program relies on.
void TstShippedData::present_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");

    // Codes that must exist exactly, in addition to the category letters checked below.
    for (const char* code : {"OUHM", "ONOO", "RKDL", "RKCL", "EDRK", "EFTC", "CR", "CRF"})
        QTest::addRow("type %s", code) << "select VIOLTYPE from Pevoviocat where VIOLTYPE = ?" << QVariantList{code};
    for (const char* letter : {"H", "R", "N", "O", "G", "E"})
        QTest::addRow("category %s", letter)
            << "select VIOLTYPE from Pevoviocat where substr(VIOLTYPE, 1, 1) = ?" << QVariantList{letter};
    // Each flag column must be 1 on at least one type.
    for (const char* flag : {"MinFine", "EgregiousHOS", "Single", "HMSevere"})
        QTest::addRow("flag %s", flag)
            << QStringLiteral("select VIOLTYPE from Pevoviocat where %1 = ?").arg(QLatin1String(flag))
            << QVariantList{1};
    QTest::newRow("a ceiling") << "select ViolType from PevoFines where Kind = ? and \"Limit\" = ?"
                               << QVariantList{"CAPREG", "H"};

    for (const char* word : {"Low", "High"})
        QTest::addRow("extent %s", word) << "select Score from ExtentLU where Text = ?" << QVariantList{word};
    QTest::newRow("gravity marked Y") << "select Score from GravityLU where critical = ?" << QVariantList{"Y"};
    QTest::newRow("gravity marked N") << "select Score from GravityLU where critical = ?" << QVariantList{"N"};
    QTest::newRow("gravity unmarked") << "select Score from GravityLU where critical is null" << QVariantList{};
    // At least one marked row must score higher than the highest unmarked score.
    QTest::newRow("marked gravity above the fatal level")
        << "select Score from GravityLU where critical is not null "
           "and Score > (select max(Score) from GravityLU where critical is null)"
        << QVariantList{};
    for (const char* criterion : {"M", "P"})
        QTest::addRow("HHGCrit %s", criterion)
            << "select Score from HHGCrit where Criterion = ?" << QVariantList{criterion};
    QTest::newRow("SINType 3") << "select Score from SINType where Score = ? and Text = ?"
                               << QVariantList{3, "HM Package Inspection Program"};

    QTest::newRow("section 177.804") << "select VKEY from PevoViolUS where SECTION1 = ?" << QVariantList{"177.804"};
    QTest::newRow("household-goods sections")
        << "select lu.VKEY from PevoViolUSLU lu join PevoViolUS us on us.VKEY = lu.VKEY where lu.HHGCAT is not null"
        << QVariantList{};
    // Requires at least one cross-reference row whose household-goods code goes with an ordinary
    // type outside the G category.
    QTest::newRow("household-goods code differing from the ordinary type")
        << "select VKEY from PevoViolUSLU where HHGCAT is not null and substr(VCAT, 1, 1) <> ?" << QVariantList{"G"};
    QTest::newRow("individual sections")
        << "select lu.VKEY from PevoViolUSLU lu join PevoViolUS us on us.VKEY = lu.VKEY where lu.EMPCAT is not null"
        << QVariantList{};
    // Safety parts: testing, licensing, insurance, general, qualification, driving, parts and
    // accessories, hours of service, inspection and maintenance; then hazardous materials.
    for (const char* part :
         {"382", "383", "387", "390", "391", "392", "393", "395", "396", "171", "172", "173", "177", "397", "375"})
        QTest::addRow("part %s", part) << "select VKEY from PevoViolUS where substr(VKEY, 1, 4) = ? || ?"
                                       << QVariantList{part, "."};

    for (const char* key :
         {"PANEL", "TBARS", "SIZE", "VERS", "KESTO", "SMBUS", "MFINE", "ADCAP", "ADMIN", "ADIND", "DRVIK"})
        QTest::addRow("PEVOCFG %s", key) << "select CFGKEY from PEVOCFG where CFGKEY = ?" << QVariantList{key};
    for (const char* label : {"TOLVO DATA DIRECTORY", "FINDPATH"})
        QTest::addRow("PEVOCFG TOLVO %s", label)
            << "select CFGKEY from PEVOCFG where CFGKEY = ? and CFGLABEL = ?" << QVariantList{"TOLVO", label};
}

void TstShippedData::present()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QVERIFY(!rows(sql, params).isEmpty());
}

void TstShippedData::catalogueSize()
{
    // The catalogue must be big enough to be a plausible working installation.
    const QStringList keys = rows(QStringLiteral("select VKEY from PevoViolUS"), {});
    // The actual count is shown in the failure message.
    QVERIFY2(keys.size() >= 150, qPrintable(QString::number(keys.size())));
}

void TstShippedData::readmeNamesTheGaps()
{
    QFile readme(QStringLiteral(PEVO_DATA_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(readme.readAll());
    // The section runs from this heading to the next line that starts with "## ", or to the end of
    // the file when no heading follows; mid with -1 takes the rest.
    const qsizetype from = text.indexOf(QLatin1String("## Deliberate gaps"));
    QVERIFY(from >= 0);
    const qsizetype to = text.indexOf(QLatin1String("\n## "), from + 1);
    const QString section = text.mid(from, to < 0 ? -1 : to - from);

    QStringList named;
    // Every backtick-quoted span in the section is collected, e.g. `CRF` yields CRF.
    const QRegularExpression quotedWord(QStringLiteral("`([^`]+)`"));
    for (auto it = quotedWord.globalMatch(section); it.hasNext();)
        named << it.next().captured(1);

    // Every exempt type and the exempt key must be named in the section.
    for (const QString& code : kTypesWithoutAmounts + kTypesWithoutFatalRange + QStringList{kKeyWithoutCrossReference})
        QVERIFY2(named.contains(code), qPrintable(code));
    // Any type the section names is one the checks above know about.
    const QStringList types = rows(QStringLiteral("select VIOLTYPE from Pevoviocat"), {});
    for (const QString& word : named)
        if (types.contains(word))
            QVERIFY2(kTypesWithoutAmounts.contains(word) || kTypesWithoutFatalRange.contains(word), qPrintable(word));
}

// Each shipped type description fits the report field that prints it as the Nature of Violation,
// read from the rows a new data folder is made of.
void TstShippedData::descriptionsFitTheReport_data()
{
    QTest::addColumn<QString>("description");
    // Reads the shipped TSV from the resource rather than the data folder, so that each row is
    // checked as shipped.
    QFile shipped(QStringLiteral(":/shipped/tables/Pevoviocat.tsv"));
    QVERIFY(shipped.open(QIODevice::ReadOnly | QIODevice::Text));
    const ShippedTable types = parseShippedTable(QString::fromUtf8(shipped.readAll()), shipped.fileName());
    // Columns are located by header name. row.value returns an empty string for a short row, which
    // passes the width check.
    const qsizetype type = types.fields.indexOf(QStringLiteral("VIOLTYPE"));
    const qsizetype description = types.fields.indexOf(QStringLiteral("DESCRIPTION"));
    QVERIFY(type >= 0 && description >= 0);
    QVERIFY(!types.rows.isEmpty());
    // Each data row is named by its type code, so a failure points to the type.
    for (const QStringList& row : types.rows)
        QTest::newRow(qPrintable(row.value(type))) << row.value(description);
}

void TstShippedData::descriptionsFitTheReport()
{
    QFETCH(QString, description);
    // The limit is the declared size of RepViols2.Category in the schema registry. Length is
    // measured in QString UTF-16 units.
    const int width = schema::findTable(QStringLiteral("RepViols2"))->field(QStringLiteral("Category"))->size;
    QVERIFY2(description.size() <= width,
             qPrintable(QStringLiteral("%1 characters: %2").arg(description.size()).arg(description)));
}

QTEST_GUILESS_MAIN(TstShippedData)
#include "tst_shippeddata.moc"
