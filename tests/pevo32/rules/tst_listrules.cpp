/*
 * Tests the rules of the violation list page and of the catalogue offer, each case over a
 * ListFixture opened under a case type. Most stateful tests call the steps in the same order: open
 * the fixture, build ListRules over fx.dm, then showPage, addViolation, primaryListOpening and
 * chooseSection, with fx.ui.clear() just before the step whose messages are checked.
 * offerPerCaseType works out its expected offer on its own, reading the catalogue table files into
 * Entry values and applying one Rule per case type, and then compares that with what
 * BuildCatalogueQuery offers. partNumber, perAssessmentKey, primaryKeyText and descriptionReadOnly
 * are static and are checked as plain functions without a fixture.
 */
#include "ListFixture.h"
#include "data/Lookups.h"

#include <QTest>
#include <functional>

using namespace pevo;
using test::ListFixture;

namespace {

// One shipped catalogue entry with its codes, read straight from the table files.
struct Entry {
    // vkey and vcat come from PevoViolUS; hhg and emp are the HHGCAT and EMPCAT codes from
    // PevoViolUSLU, and are empty when the column is null or the key has no row there.
    QString vkey, vcat, hhg, emp;
    // Set only when the key has a row in PevoViolUSLU; the G, X and E rules offer nothing without
    // it.
    bool inCrossReference = false;
};

using Rule = std::function<bool(const Entry&, const QStringList& types)>;

// Returns true for types starting with R or N, and for types starting with O other than OUHM and
// ONOO. For example, RKDL gives true, OUHM gives false and HSHP gives false.
bool safetyType(const QString& t)
{
    // On an empty type t[0] is not read; the null QChar matches none of the letters, so an empty
    // type is never a safety type.
    const QChar c = t.isEmpty() ? QChar() : t[0];
    return c == QLatin1Char('R') || c == QLatin1Char('N')
        || (c == QLatin1Char('O') && t != QLatin1String("OUHM") && t != QLatin1String("ONOO"));
}

} // namespace

// Registers Rule as a metatype so that a std::function can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Rule)

class TstListRules : public QObject {
    Q_OBJECT
private slots:
    void partNumber_data();
    void partNumber();
    void typedSectionChecked_data();
    void typedSectionChecked();
    void ouhmRefusedInBrevan_data();
    void ouhmRefusedInBrevan();
    void offerPerCaseType_data();
    void offerPerCaseType();
    void citedSectionLeavesOfferUntilDeleted();
    void blankRowsRemovedOnShowing();
    void changedSectionResetsAssessed_data();
    void changedSectionResetsAssessed();
    void choiceFillsViolation_data();
    void choiceFillsViolation();
    void duplicateHouseholdGoodsRefused();
    void duplicateIndividualAsks_data();
    void duplicateIndividualAsks();
    void newViolationOfOurAssessment();
    void newViolationOfImportedAssessment();
    void perAssessmentKey_data();
    void perAssessmentKey();
    void primaryKeyText_data();
    void primaryKeyText();
    void descriptionReadOnly_data();
    void descriptionReadOnly();
    void countRulesApplyWhileOpen();
};

// The expected part is the text before the point, or "0" when nothing comes before it, as with .5;
// text without a point gives its leading characters, as 12345 gives 123.
void TstListRules::partNumber_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("part");
    QTest::newRow("395.8") << "395.8"
                           << "395";
    QTest::newRow(".5") << ".5"
                        << "0";
    QTest::newRow("12345") << "12345"
                           << "123";
    QTest::newRow("40.3") << "40.3"
                          << "40";
}

void TstListRules::partNumber()
{
    QFETCH(QString, section);
    QFETCH(QString, part);
    // No fixture is needed because partNumber is a static lookup on the text alone.
    QCOMPARE(Lookups::partNumber(section), part);
}

// Uses the same inputs as partNumber_data. A part that is not catalogued gives "Invalid part
// number", while an existing part 395 with an unknown section gives "Invalid selection".
void TstListRules::typedSectionChecked_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("part 0 is below every key") << ".5"
                                               << "Invalid part number";
    QTest::newRow("part 123 is not catalogued") << "12345"
                                                << "Invalid part number";
    QTest::newRow("part 395 exists, the section does not") << "395.8"
                                                           << "Invalid selection";
}

void TstListRules::typedSectionChecked()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // Each row builds a fresh fixture, so the refusal of one row cannot leave a chosen section
    // behind for the next.
    ListFixture fx;
    fx.open(QStringLiteral("F"));
    ListRules rules(fx.dm);
    rules.showPage();
    rules.addViolation();
    rules.primaryListOpening();
    // Clearing here drops any notice from the earlier steps, so the compare below sees only what
    // chooseSection reported.
    fx.ui.clear();
    // An empty chosen key stands for text typed into the cell rather than picked from the list.
    QVERIFY(!rules.chooseSection(typed, QString()));
    QCOMPARE(fx.ui.texts(), QStringList{message});
    // The refusal is a timed notice shown for 2 seconds.
    QCOMPARE(fx.ui.messages.first().seconds, 2.0);
    // A refused choice leaves the new violation row without a section.
    QCOMPARE(fx.dm.tPevoViol.str(QStringLiteral("SECTION1_F")), QString());
    QVERIFY(!rules.lastChoiceAccepted());
}

// Both paths, a key picked from a list built earlier and typed text, must be refused under case
// type F.
void TstListRules::ouhmRefusedInBrevan_data()
{
    QTest::addColumn<QString>("chosenKey");
    QTest::newRow("picked from a list built before") << "385.403";
    QTest::newRow("typed") << "";
}

void TstListRules::ouhmRefusedInBrevan()
{
    QFETCH(QString, chosenKey);
    ListFixture fx;
    fx.open(QStringLiteral("F"));
    ListRules rules(fx.dm);
    rules.showPage();
    rules.addViolation();
    rules.primaryListOpening();
    fx.ui.clear();
    // 385.403 is the key that offerPerCaseType expects absent from the F offer, so choosing it is
    // refused even when it arrives as a picked key.
    QVERIFY(!rules.chooseSection(QStringLiteral("385.403"), chosenKey));
    QCOMPARE(fx.ui.texts(), QStringList{QStringLiteral("Invalid part number")});
    QCOMPARE(fx.ui.messages.first().seconds, 2.0);
    const QList<QStringList> stored = fx.storedViolations();
    // Only the row added by addViolation remains, and its key and section are both still empty.
    QCOMPARE(stored, (QList<QStringList>{{QString(), QString()}}));
}

// Each row gives the case type passed to fx.open, a Rule that says whether one catalogue entry
// should be offered, one key that must be offered and one that must not; an empty example skips
// that check.
void TstListRules::offerPerCaseType_data()
{
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QString>("offeredExample");
    QTest::addColumn<QString>("notOfferedExample");
    // An entry can be expected only when the code it is judged by appears in the VIOLTYPE list of
    // Pevoviocat.
    const auto cat = [](const QStringList& types, const QString& t) { return types.contains(t); };
    // H offers types starting with H, plus OUHM.
    QTest::newRow("HM") << "H" << Rule([=](const Entry& e, const QStringList& t) {
        return cat(t, e.vcat) && (e.vcat.startsWith(QLatin1Char('H')) || e.vcat == QLatin1String("OUHM"));
    }) << "385.403"
                        << "392.2";
    // F offers the safety types, so OUHM, and with it 385.403, stays out.
    QTest::newRow("Brevan") << "F" << Rule([=](const Entry& e, const QStringList& t) {
        return cat(t, e.vcat) && safetyType(e.vcat);
    }) << "392.2"
                            << "385.403";
    // B takes types starting with R, N, H or O, except ONOO; unlike F it keeps OUHM, so 385.403 is
    // offered here.
    QTest::newRow("HM && Brevan") << "B" << Rule([=](const Entry& e, const QStringList& t) {
        const QChar c = e.vcat.isEmpty() ? QChar() : e.vcat[0];
        return cat(t, e.vcat) && QStringLiteral("RNHO").contains(c) && e.vcat != QLatin1String("ONOO");
    }) << "385.403"
                                  << "390.201(a)";
    // G judges the entry by its hhg code rather than vcat, and requires a cross-reference row with
    // a non-empty code.
    QTest::newRow("HHG") << "G" << Rule([=](const Entry& e, const QStringList& t) {
        return e.inCrossReference && !e.hhg.isEmpty() && cat(t, e.hhg);
    }) << "387.303(c)"
                         << "392.2";
    // X needs a cross-reference row and a catalogued vcat, and then either an hhg code starting
    // with G or a safety vcat.
    QTest::newRow("HHG && Brevan") << "X" << Rule([=](const Entry& e, const QStringList& t) {
        return e.inCrossReference && cat(t, e.vcat) && (e.hhg.startsWith(QLatin1Char('G')) || safetyType(e.vcat));
    }) << "375.401(a)"
                                   << "385.403";
    // E judges the entry by its emp code, which must be present in the cross-reference.
    QTest::newRow("Individual") << "E" << Rule([=](const Entry& e, const QStringList& t) {
        return e.inCrossReference && !e.emp.isEmpty() && cat(t, e.emp);
    }) << "390.35"
                                << "391.21(a)";
    // A offers every catalogued type except those starting with E; it has no key that must be left
    // out.
    QTest::newRow("All") << "A" << Rule([=](const Entry& e, const QStringList& t) {
        return cat(t, e.vcat) && !e.vcat.startsWith(QLatin1Char('E'));
    }) << "393.95(f)"
                         << "";
    // An empty case type and an unknown one both expect an empty offer, which also requires the
    // no-offer message checked at the end.
    QTest::newRow("no case type") << "" << Rule([](const Entry&, const QStringList&) { return false; }) << ""
                                  << "392.2";
    QTest::newRow("unknown case type") << "Q" << Rule([](const Entry&, const QStringList&) { return false; }) << ""
                                       << "392.2";
}

void TstListRules::offerPerCaseType()
{
    QFETCH(QString, caseType);
    QFETCH(Rule, rule);
    QFETCH(QString, offeredExample);
    QFETCH(QString, notOfferedExample);
    ListFixture fx;
    // fx.open receives the case type that BuildCatalogueQuery later filters by.
    fx.open(caseType);

    // The catalogued type codes, read straight from the file and not through the data module.
    QStringList types;
    for (const QStringList& r :
         test::rowsOnFile(fx.file(QStringLiteral("Pevoviocat.DB")), QStringLiteral("SELECT VIOLTYPE FROM Pevoviocat")))
        types << r[0];
    // Maps each VKEY to its HHGCAT and EMPCAT; coalesce turns nulls into empty strings, which the
    // G and E rules treat as absent.
    QHash<QString, QStringList> codes;
    for (const QStringList& r :
         test::rowsOnFile(fx.file(QStringLiteral("PevoViolUSLU.DB")),
                          QStringLiteral("SELECT VKEY, coalesce(HHGCAT, ''), coalesce(EMPCAT, '') FROM PevoViolUSLU")))
        codes.insert(r[0], {r[1], r[2]});
    QStringList expected;
    for (const QStringList& r : test::rowsOnFile(fx.file(QStringLiteral("PevoViolUS.DB")),
                                                 QStringLiteral("SELECT VKEY, coalesce(VCAT, '') FROM PevoViolUS"))) {
        // For a key with no cross-reference row, codes.value returns an empty list, so both codes
        // read as empty and inCrossReference is false.
        const Entry e{r[0], r[1], codes.value(r[0]).value(0), codes.value(r[0]).value(1), codes.contains(r[0])};
        if (rule(e, types))
            expected << e.vkey;
    }
    // QStringList comparison depends on order, so the test passes only if fx.offered() lists the
    // keys in this same sorted order.
    std::sort(expected.begin(), expected.end());

    // Builds the offer straight from the data module, without ListRules.
    BuildCatalogueQuery(fx.dm);
    const QStringList offer = fx.offered();
    QCOMPARE(offer, expected);
    if (!offeredExample.isEmpty())
        QVERIFY(offer.contains(offeredExample));
    if (!notOfferedExample.isEmpty())
        QVERIFY(!offer.contains(notOfferedExample));
    const QStringList noOfferMessage{
        QStringLiteral("Choose a case type on the Subject page to see the violations you can cite.")};
    // The hint to choose a case type appears exactly when nothing is offered; any non-empty offer
    // must come with no message at all.
    QCOMPARE(fx.ui.texts(), expected.isEmpty() ? noOfferMessage : QStringList());
}

void TstListRules::citedSectionLeavesOfferUntilDeleted()
{
    ListFixture fx;
    fx.open(QStringLiteral("F"));
    ListRules rules(fx.dm);
    rules.showPage();
    // Before anything is cited, 392.2 is offered under case type F.
    QVERIFY(fx.offered().contains(QStringLiteral("392.2")));
    rules.addViolation();
    rules.primaryListOpening();
    // The same text as typed value and as chosen key stands for a pick from the list.
    QVERIFY(rules.chooseSection(QStringLiteral("392.2"), QStringLiteral("392.2")));
    // A cited section is taken out of the offer as soon as it is chosen.
    QVERIFY(!fx.offered().contains(QStringLiteral("392.2")));
    QCOMPARE(fx.storedViolations(), (QList<QStringList>{{QStringLiteral("392.2"), QStringLiteral("392.2")}}));

    // Deleting goes through the data module's after-delete rule.
    QVERIFY(fx.dm.tPevoViol.locate(QStringLiteral("VKEY"), QStringLiteral("392.2")));
    // Removes the cited row through the dataset rather than through ListRules.
    fx.dm.tPevoViol.remove();
    // After the delete, 392.2 is offered again and no violation is left stored.
    QVERIFY(fx.offered().contains(QStringLiteral("392.2")));
    QCOMPARE(fx.storedViolations(), QList<QStringList>());
}

void TstListRules::blankRowsRemovedOnShowing()
{
    ListFixture fx;
    // A section of spaces counts as blank, so this row is removed just like the empty one after
    // it.
    fx.storeViolation(QStringLiteral("392.3"), QStringLiteral("   "));
    fx.storeViolation(QString(), QString());
    fx.storeViolation(QStringLiteral("392.2"), QStringLiteral("392.2"), QString());
    fx.open(QStringLiteral("F"));
    ListRules rules(fx.dm);
    // Showing the page clears the blank rows before the checks below run.
    rules.showPage();
    QCOMPARE(fx.storedViolations(), (QList<QStringList>{{QStringLiteral("392.2"), QStringLiteral("392.2")}}));
    // The kept row has its DateRange filled in once the page is shown.
    QCOMPARE(fx.stored(QStringLiteral("392.2"), QStringLiteral("DateRange")).toString(),
             QStringLiteral("After 9/27/2007"));
    // The current record sits on the kept row.
    QCOMPARE(fx.dm.tPevoViol.str(QStringLiteral("VKEY")), QStringLiteral("392.2"));
    // The kept row's key is held out of the offer, just as a freshly cited one would be.
    QVERIFY(!fx.offered().contains(QStringLiteral("392.2")));
}

// Picking another section resets ASSESSED from 1500 to 0 and calls enablePrint(false) once, while
// picking the same section keeps 1500 and makes no call.
void TstListRules::changedSectionResetsAssessed_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<double>("assessed");
    QTest::addColumn<QList<bool>>("printSwitches");
    QTest::newRow("another section") << "392.3" << 0.0 << QList<bool>{false};
    QTest::newRow("the same section") << "392.2" << 1500.0 << QList<bool>{};
}

void TstListRules::changedSectionResetsAssessed()
{
    QFETCH(QString, section);
    QFETCH(double, assessed);
    QFETCH(QList<bool>, printSwitches);
    ListFixture fx;
    fx.storeViolation(QStringLiteral("392.2"), QStringLiteral("392.2"));
    // 1500 is the starting ASSESSED value that the "same section" row expects to find unchanged.
    fx.open(QStringLiteral("F"), QStringLiteral("U"), 1500);
    ListRules rules(fx.dm);
    QList<bool> switches;
    // Records every call, so an unexpected extra call or a missing call fails the compare against
    // printSwitches.
    rules.enablePrint = [&](bool on) { switches << on; };
    rules.showPage();
    // There is no addViolation here: the list opens on the stored row, so the remembered key is
    // that row's 392.2.
    rules.primaryListOpening();
    QCOMPARE(rules.rememberedKey(), QStringLiteral("392.2"));
    rules.chooseSection(section, section);
    QCOMPARE(
        test::scalarOnFile(fx.file(QStringLiteral("Pevo.DB")), QStringLiteral("SELECT ASSESSED FROM Pevo")).toDouble(),
        assessed);
    // The assessment record stays in Edit after the section changes.
    QCOMPARE(fx.dm.tPevo.state(), Dataset::State::Edit);
    QCOMPARE(switches, printSwitches);
    // The violation is never left without its section.
    QCOMPARE(fx.storedViolations(), (QList<QStringList>{{section, section}}));
}

// Each row gives a case type and section, with the VIOLTYPE and false-to-conceal flag that
// choosing it must store.
void TstListRules::choiceFillsViolation_data()
{
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("falseToConceal");
    QTest::addColumn<bool>("statutory");
    QTest::newRow("Brevan, records falsified") << "F"
                                               << "390.35"
                                               << "RKDL" << true << false;
    QTest::newRow("HM") << "H"
                        << "172.200(a)"
                        << "HSHP" << false << false;
    QTest::newRow("HHG && Brevan, household-goods code") << "X"
                                                         << "387.303(c)"
                                                         << "GCLM" << false << false;
    QTest::newRow("HHG") << "G"
                         << "375.401(a)"
                         << "GEST" << false << false;
    QTest::newRow("Individual, falsified") << "E"
                                           << "390.35"
                                           << "EFTC" << true << false;
}

void TstListRules::choiceFillsViolation()
{
    QFETCH(QString, caseType);
    QFETCH(QString, section);
    QFETCH(QString, type);
    QFETCH(bool, falseToConceal);
    ListFixture fx;
    fx.open(caseType);
    ListRules rules(fx.dm);
    rules.showPage();
    rules.addViolation();
    rules.primaryListOpening();
    // The section is typed, with an empty chosen key, and must still be accepted.
    QVERIFY(rules.chooseSection(section, QString()));
    QVERIFY(rules.lastChoiceAccepted());
    QCOMPARE(fx.ui.texts(), QStringList());
    // Reads a column of the stored violation whose key is the chosen section.
    const auto field = [&](const char* f) { return fx.stored(section, QString::fromLatin1(f)); };
    QCOMPARE(field("SECTION1_F").toString(), section);
    QCOMPARE(field("VIOLTYPE").toString(), type);
    QCOMPARE(field("FTCChecked").toBool(), falseToConceal);
    QCOMPARE(field("TAG").toString(), QStringLiteral("1"));
    QCOMPARE(field("DateRange").toString(), QStringLiteral("After 9/27/2007"));
    QVERIFY(!field("DESCRIPTN").toString().isEmpty());
    // The rating fields start at -1, which marks them as not yet answered.
    for (const char* f : {"HISTORY", "KNOWL_RULE", "GRAVITY_I", "HARM", "COMPENSATION", "Gravity", "CIRCUMSTANCES"})
        QCOMPARE(field(f).toInt(), -1);
    QCOMPARE(field("FINES").toDouble(), -1.0); // the list page is open: to be calculated again
    // The column named 222 starts at 0, not at -1.
    QCOMPARE(field("222").toInt(), 0);
    // The expected Statutory flag is taken from MinFine of the stored type in Pevoviocat, so it
    // follows the table file.
    const QVariant statutory =
        test::scalarOnFile(fx.file(QStringLiteral("Pevoviocat.DB")),
                           QStringLiteral("SELECT MinFine FROM Pevoviocat WHERE VIOLTYPE = '%1'").arg(type));
    QCOMPARE(field("Statutory").toBool(), statutory.toBool());
    // Once cited, the section is no longer offered.
    QVERIFY(!fx.offered().contains(section));
}

// Under case type G a duplicate section is refused at once with one error notice, and no question
// is asked.
void TstListRules::duplicateHouseholdGoodsRefused()
{
    ListFixture fx;
    fx.storeViolation(QStringLiteral("375.401(a)"), QStringLiteral("375.401(a)"));
    fx.open(QStringLiteral("G"));
    ListRules rules(fx.dm);
    rules.showPage();
    rules.addViolation();
    rules.primaryListOpening();
    fx.ui.clear();
    // The new row from addViolation takes the same section that is already stored.
    QVERIFY(!rules.chooseSection(QStringLiteral("375.401(a)"), QString()));
    QCOMPARE(fx.ui.messages.size(), qsizetype(1));
    QCOMPARE(fx.ui.messages.first().text, QStringLiteral("This violation has already been added."));
    QCOMPARE(fx.ui.messages.first().kind, QStringLiteral("E"));
    // The row just added is gone; the violation cited before is kept.
    QCOMPARE(fx.storedViolations(), (QList<QStringList>{{QStringLiteral("375.401(a)"), QStringLiteral("375.401(a)")}}));
}

// Under case type E a duplicate is asked about: Yes stores a second 392.2 row, while No removes
// the new one.
void TstListRules::duplicateIndividualAsks_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QList<QStringList>>("violations");
    const QStringList v{QStringLiteral("392.2"), QStringLiteral("392.2")};
    QTest::newRow("Yes adds another") << true << QList<QStringList>{v, v};
    QTest::newRow("No drops the new row") << false << QList<QStringList>{v};
}

void TstListRules::duplicateIndividualAsks()
{
    QFETCH(bool, answer);
    QFETCH(QList<QStringList>, violations);
    ListFixture fx;
    fx.storeViolation(QStringLiteral("392.2"), QStringLiteral("392.2"));
    fx.open(QStringLiteral("E"));
    ListRules rules(fx.dm);
    rules.showPage();
    rules.addViolation();
    rules.primaryListOpening();
    fx.ui.clear();
    // The queued answer is what the fixture's ui returns to the "Add another?" question.
    fx.ui.answers = {answer};
    // chooseSection returns whatever the user answered, so accepted and refused follow the answer.
    QCOMPARE(rules.chooseSection(QStringLiteral("392.2"), QString()), answer);
    QCOMPARE(fx.ui.messages.first().text, QStringLiteral("This violation has already been added. Add another?"));
    QCOMPARE(fx.storedViolations(), violations);
}

// addViolation stores the new row straight away with its starting values, before any section is
// chosen.
void TstListRules::newViolationOfOurAssessment()
{
    ListFixture fx;
    fx.open(QStringLiteral("F"));
    ListRules rules(fx.dm);
    rules.showPage();
    rules.addViolation();
    Dataset& v = fx.dm.tPevoViol;
    QCOMPARE(v.state(), Dataset::State::Browse); // saved at once
    // The new row belongs to the assessment the fixture opened, kListFixture::kKey.
    QCOMPARE(v.str(QStringLiteral("REVKEY")), QString::fromLatin1(ListFixture::kKey));
    QCOMPARE(v.integer(QStringLiteral("VIOLDSCV")), 1);
    QCOMPARE(v.integer(QStringLiteral("VIOLCHKD")), 1);
    QCOMPARE(v.integer(QStringLiteral("NDSCV")), 0);
    QCOMPARE(v.integer(QStringLiteral("DOCUMENTED")), 1);
    QCOMPARE(v.str(QStringLiteral("COMPLETE")), QStringLiteral("N"));
    QCOMPARE(v.str(QStringLiteral("RESERVED3")), QStringLiteral("Fed"));
    QCOMPARE(v.str(QStringLiteral("Gravity_Fatal")), QStringLiteral("N"));
    // Every rating field starts at -1, meaning not yet answered.
    for (const char* f : {"HISTORY", "KNOWL_RULE", "KNOWL_ACT", "GRAVITY_H_SN", "GRAVITY_SR", "ECONOMIC", "GRAVITY_I",
                          "HARM", "COMPENSATION", "Gravity"})
        QCOMPARE(v.integer(QString::fromLatin1(f)), -1);
    QVERIFY(v.str(QStringLiteral("SECTION1_F")).isEmpty());
    QCOMPARE(fx.ui.texts(), QStringList());
}

// Appending a violation to an assessment with source C copies the first TolvoViols row of that key
// into PevoViol.
void TstListRules::newViolationOfImportedAssessment()
{
    ListFixture fx;
    // Seeds the import table with a row whose values differ from the defaults, so each copied
    // field can be told apart.
    test::execOnFile(
        fx.file(QStringLiteral("TolvoViols.DB")),
        QStringLiteral("INSERT INTO TolvoViols (REVKEY, FEDSTATE, VKEY, USE, SECTION1_F, SECTION2_F, VIOLDSCV, "
                       "VIOLCHKD, NDSCV, DESCRIPTN, EXAMPLE, RESERVED4) VALUES (%1, 'State', '375.401(a)', '1', "
                       "'375.401(a)', '375.403(a)', 3, 9, 3, 'Estimate missing', 'File 12', "
                       "'Before 9/28/2007:After 4/28/2006')")
            .arg(test::sqlText(QString::fromLatin1(ListFixture::kKey))));
    fx.open(QStringLiteral("G"), QStringLiteral("C"));
    Dataset& t = fx.dm.tTolvoViol;
    // The imported row must be current before the append, because the append copies from it.
    t.open();
    QVERIFY(t.first());
    Dataset& v = fx.dm.tPevoViol;
    v.setFilter({{QStringLiteral("REVKEY"), fx.state.CurrentRevKey}});
    v.open();
    // The append is stored at once, as the Browse state on the next line shows.
    v.append();
    QCOMPARE(v.state(), Dataset::State::Browse);
    const auto field = [&](const char* f) { return fx.stored(QStringLiteral("375.401(a)"), QString::fromLatin1(f)); };
    // The copy maps columns as the seed shows: FEDSTATE 'State' goes to RESERVED3, RESERVED4 goes
    // to DateRange, and SECTION2_F, VIOLDSCV, VIOLCHKD and EXAMPLE keep their names.
    QCOMPARE(field("SECTION2_F").toString(), QStringLiteral("375.403(a)"));
    // VIOLTYPE GEST is not in the seeded row; it is filled in for the key 375.401(a).
    QCOMPARE(field("VIOLTYPE").toString(), QStringLiteral("GEST"));
    QCOMPARE(field("VIOLDSCV").toInt(), 3);
    QCOMPARE(field("VIOLCHKD").toInt(), 9);
    QCOMPARE(field("RESERVED3").toString(), QStringLiteral("State"));
    QCOMPARE(field("DateRange").toString(), QStringLiteral("Before 9/28/2007:After 4/28/2006"));
    QCOMPARE(field("EXAMPLE").toString(), QStringLiteral("File 12"));
    QCOMPARE(field("TAG").toString(), QStringLiteral("1"));
    // Ratings that are not copied still start at -1.
    QCOMPARE(field("HARM").toInt(), -1);
}

// A key that is not in use comes back unchanged. A key in use loses its last character and gets a
// counter, and the counter is one above the highest in use, not the first free one: with 395.8(9
// taken it gives 395.8(10 even though 1 to 8 are free.
void TstListRules::perAssessmentKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("inUse");
    QTest::addColumn<QString>("result");
    QTest::newRow("not in use") << "392.2" << QStringList{QStringLiteral("392.3")} << "392.2";
    QTest::newRow("in use") << "395.8(a)" << QStringList{QStringLiteral("395.8(a)")} << "395.8(1";
    QTest::newRow("next after 1") << "395.8(a)" << QStringList{QStringLiteral("395.8(a)"), QStringLiteral("395.8(1")}
                                  << "395.8(2";
    QTest::newRow("two digits above 9") << "395.8(a)"
                                        << QStringList{QStringLiteral("395.8(a)"), QStringLiteral("395.8(9")}
                                        << "395.8(10";
}

void TstListRules::perAssessmentKey()
{
    QFETCH(QString, key);
    QFETCH(QStringList, inUse);
    QFETCH(QString, result);
    QCOMPARE(ListRules::perAssessmentKey(key, inUse), result);
}

// Typing 4 into an empty cell gives " 4" with a leading space, typing 4 after other text gives
// just "4", and 3 into an empty cell gets no space.
void TstListRules::primaryKeyText_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("4 in an empty cell") << ""
                                        << "4"
                                        << " 4";
    QTest::newRow("4 after text") << "39"
                                  << "4"
                                  << "4";
    QTest::newRow("3 in an empty cell") << ""
                                        << "3"
                                        << "3";
}

void TstListRules::primaryKeyText()
{
    QFETCH(QString, cell);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QCOMPARE(ListRules::primaryKeyText(cell, typed), result);
}

// The description can be edited only when the source is U and nothing has been written yet;
// written text, or any other source, makes it read-only.
void TstListRules::descriptionReadOnly_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("ours, empty") << "U"
                                 << "" << false;
    QTest::newRow("ours, written") << "U"
                                   << "text" << true;
    QTest::newRow("imported, empty") << "C"
                                     << "" << true;
    QTest::newRow("inspection, empty") << "S"
                                       << "" << true;
}

void TstListRules::descriptionReadOnly()
{
    QFETCH(QString, source);
    QFETCH(QString, description);
    QFETCH(bool, readOnly);
    QCOMPARE(ListRules::descriptionReadOnly(source, description), readOnly);
}

// While a ListRules exists the list page counts as open, and saving a violation then applies the
// count rules; destroying it must clear the open flag and the rebuild hook.
void TstListRules::countRulesApplyWhileOpen()
{
    ListFixture fx;
    fx.open(QStringLiteral("F"));
    {
        ListRules rules(fx.dm);
        // Building ListRules alone marks the list page open.
        QVERIFY(fx.state.pages.list);
        rules.showPage();
        rules.addViolation();
        rules.primaryListOpening();
        QVERIFY(rules.chooseSection(QStringLiteral("392.2"), QString()));
        Dataset& v = fx.dm.tPevoViol;
        // Sets the counts to different values, so the check below shows which one the save copies.
        v.edit();
        v.setValue(QStringLiteral("VIOLDSCV"), 5);
        v.setValue(QStringLiteral("VIOLCHKD"), 7);
        v.setValue(QStringLiteral("DOCUMENTED"), 6);
        v.setValue(QStringLiteral("FINES"), 300);
        fx.ui.clear();
        // The save reports no notice even though DOCUMENTED and FINES are overwritten.
        rules.saveViolation();
        QCOMPARE(fx.ui.texts(), QStringList());
        // DOCUMENTED is saved as 5, the VIOLDSCV value, not the 6 that was set.
        QCOMPARE(fx.stored(QStringLiteral("392.2"), QStringLiteral("DOCUMENTED")).toInt(), 5);
        // FINES goes back to -1 so that it is calculated again while the list page is open.
        QCOMPARE(fx.stored(QStringLiteral("392.2"), QStringLiteral("FINES")).toDouble(), -1.0);
    }
    // The enclosing block ends rules' lifetime, so these checks see the state after its destructor
    // has run.
    QVERIFY(!fx.state.pages.list);
    QVERIFY(!fx.dm.hooks.rebuildCatalogueOffer);
}

// Runs the tests on a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(TstListRules)
#include "tst_listrules.moc"
