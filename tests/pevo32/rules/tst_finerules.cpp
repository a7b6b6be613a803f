// The Fine page's rules over a real data folder made from the shipped tables: recommended counts,
// the recalculation, the charged-count checks and the messages, read back from the table files.

#include "FineFixture.h"

#include "calc/FineCalculation.h"
#include "rules/FineRules.h"
#include "tables/Dataset.h"

#include <QTest>
#include <functional>

using namespace pevo;
using namespace pevo::test;

// Registers these three types with Qt's meta-type system. QTest::addColumn and QFETCH need that to
// keep them in data-table rows.
Q_DECLARE_METATYPE(pevo::CountRule)
Q_DECLARE_METATYPE(pevo::test::FineViol)
Q_DECLARE_METATYPE(pevo::test::FineSubject)

namespace {

// Values for s222Type. Rows pair them with s222 = true so a violation is treated as Section 222,
// with its own count and ceiling rules.
const QString kPattern = QStringLiteral("Pattern of Violations");
const QString kRepeat = QStringLiteral("Repeat Strike");

// Builds a violation of a table type with its discovered and checked figures. Every other field
// keeps FineViol's defaults.
FineViol viol(const QString& type, int discovered, int checked)
{
    FineViol v;
    v.type = type;
    v.discovered = discovered;
    v.checked = checked;
    return v;
}

// Takes the violation by value, changes that copy and returns it. A row can adjust one field of
// viol()'s result inline without a named variable.
FineViol with(FineViol v, const std::function<void(FineViol&)>& change)
{
    change(v);
    return v;
}

// Only "E" also sets caseType. revType("E") makes an individual case, while revType("R") changes
// just the revision type.
FineSubject revType(const QString& t)
{
    FineSubject s;
    s.revType = t;
    if (t == QLatin1String("E"))
        s.caseType = QStringLiteral("E");
    return s;
}

// Prefixes a message with the letter of its kind. c.said() reports messages in this form, so
// expected lists compare directly.
QString W(const QString& text) { return QStringLiteral("W:") + text; }
QString E(const QString& text) { return QStringLiteral("E:") + text; }
QString I(const QString& text) { return QStringLiteral("I:") + text; }

} // namespace

// Each slot with a _data twin runs once per row that twin adds, fetching the row's columns by
// name. reductionBox has no table and runs once, looping itself.
class TstFineRules : public QObject {
    Q_OBJECT
private slots:
    void recommendedCount_data();
    void recommendedCount();
    void ratioPercent_data();
    void ratioPercent();
    void recalculationCounts_data();
    void recalculationCounts();
    void recalculationRecords_data();
    void recalculationRecords();
    void displayLimit_data();
    void displayLimit();
    void validation_data();
    void validation();
    void chargedEdited_data();
    void chargedEdited();
    void closeWarning_data();
    void closeWarning();
    void adjustPerCount_data();
    void adjustPerCount();
    void reductionBox();
};

// The entered count only matters under the Validation rule, so rows for the other rules pass 0.
void TstFineRules::recommendedCount_data()
{
    QTest::addColumn<FineViol>("v");
    QTest::addColumn<FineSubject>("subject");
    QTest::addColumn<CountRule>("rule");
    QTest::addColumn<int>("entered");
    QTest::addColumn<int>("expected");

    const FineSubject ordinary;
    const CountRule R = CountRule::Recommended;
    QTest::newRow("5 of 100 gives 3") << viol("NDRV", 5, 100) << ordinary << R << 0 << 3;
    QTest::newRow("20 of 100 gives 10") << viol("NDRV", 20, 100) << ordinary << R << 0 << 10;
    QTest::newRow("3 of 20 gives 2") << viol("NDRV", 3, 20) << ordinary << R << 0 << 2;
    // Like 5 of 100, 2 of 100 would get 3, but the result never exceeds the 2 discovered.
    QTest::newRow("2 of 100 gives no more than discovered") << viol("NDRV", 2, 100) << ordinary << R << 0 << 2;
    QTest::newRow("1 of 5: a tenth of 5 is still 1") << viol("NDRV", 1, 5) << ordinary << R << 0 << 1;
    // With 0 checked the ratio counts as under 10 %, so 5 discovered gets the same 3 as 5 of 100.
    QTest::newRow("nothing checked counts as under 10 %") << viol("NDRV", 5, 0) << ordinary << R << 0 << 3;
    // A revision type R, a case type E, a single-count table type and a pattern of violations each
    // force the count to 1, whatever the ratio.
    QTest::newRow("single incident charges 1") << viol("NDRV", 20, 100) << revType("R") << R << 0 << 1;
    QTest::newRow("individual case charges 1") << viol("NDRV", 20, 100) << revType("E") << R << 0 << 1;
    QTest::newRow("single-count type charges 1") << viol("RRPT", 20, 100) << ordinary << R << 0 << 1;
    QTest::newRow("pattern of violations charges 1") << with(viol("NDRV", 20, 100), [](FineViol& v) {
        v.s222 = true;
        v.s222Type = kPattern;
    }) << ordinary << R << 0 << 1;
    // TCAP charges 1,000 a count with a 2,500 floor and a 10,000 ceiling. 10,000 / 2,500 allows 4
    // counts, so the 10 recommended for 20 of 100 drop to 4.
    QTest::newRow("CAPREG 10,000 at U 2,500 lowers 10 to 4") << viol("TCAP", 20, 100) << ordinary << R << 0 << 4;
    QTest::newRow("CAPREG leaves 3 below 4 alone") << viol("TCAP", 5, 100) << ordinary << R << 0 << 3;
    QTest::newRow("Section 222 is not held to CAPREG") << with(viol("TCAP", 20, 100), [](FineViol& v) {
        v.s222 = true;
        v.s222Type = kRepeat;
    }) << ordinary << R << 0 << 10;
    QTest::newRow("a ceiling below one count at the floor still charges 1")
        << viol("TLOW", 20, 100) << ordinary << R << 0 << 1;
    // The zero mark forces 1 only under the Recalculation rule. The Print rule reads fines == 0
    // instead and ignores the mark.
    QTest::newRow("zero penalty: recommended as counted")
        << with(viol("NDRV", 20, 100), [](FineViol& v) { v.zero = true; }) << ordinary << R << 0 << 10;
    QTest::newRow("zero penalty: the recalculation charges 1")
        << with(viol("NDRV", 20, 100), [](FineViol& v) { v.zero = true; }) << ordinary << CountRule::Recalculation << 0
        << 1;
    QTest::newRow("print check: penalty 0 charges 1")
        << with(viol("NDRV", 20, 100), [](FineViol& v) { v.fines = 0; }) << ordinary << CountRule::Print << 0 << 1;
    QTest::newRow("print check: zero mark alone is not read") << with(viol("NDRV", 20, 100), [](FineViol& v) {
        v.zero = true;
        v.fines = 1000;
    }) << ordinary << CountRule::Print << 0 << 10;
    // Under Validation a ceiling yields the larger of its count (4) and the value entered, still
    // held to the 20 discovered. Without a ceiling the entered 7 is ignored and the plain 10 comes
    // back.
    QTest::newRow("validation: the ceiling keeps a larger value entered")
        << viol("TCAP", 20, 100) << ordinary << CountRule::Validation << 7 << 7;
    QTest::newRow("validation: the ceiling count when less was entered")
        << viol("TCAP", 20, 100) << ordinary << CountRule::Validation << 2 << 4;
    QTest::newRow("validation: still no more than discovered")
        << viol("TCAP", 20, 100) << ordinary << CountRule::Validation << 25 << 20;
    QTest::newRow("validation: no ceiling, value entered not read")
        << viol("NDRV", 20, 100) << ordinary << CountRule::Validation << 7 << 10;
}

void TstFineRules::recommendedCount()
{
    QFETCH(FineViol, v);
    QFETCH(FineSubject, subject);
    QFETCH(CountRule, rule);
    QFETCH(int, entered);
    QFETCH(int, expected);
    // Builds a case holding only this violation, under the row's subject.
    FineCase c({v}, subject);
    // Positions tPevoViol on that single row, since the table itself is what the function
    // receives.
    QVERIFY(c.dm.tPevoViol.first());
    QCOMPARE(RecommendedChargedCount(c.dm, c.dm.tPevoViol, rule, entered), expected);
}

void TstFineRules::ratioPercent_data()
{
    QTest::addColumn<int>("discovered");
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("expected");
    // Rows pin the rounding. 1/3 (33.3) gives 33 and 2/3 (66.7) gives 67, the exact halves 12.5
    // and 37.5 go to the even neighbours 12 and 38, and 0 checked yields 0 instead of dividing.
    QTest::newRow("5 of 100") << 5 << 100 << 5;
    QTest::newRow("3 of 20") << 3 << 20 << 15;
    QTest::newRow("1 of 3 rounds down") << 1 << 3 << 33;
    QTest::newRow("2 of 3 rounds up") << 2 << 3 << 67;
    QTest::newRow("1 of 8: 12.5 to even") << 1 << 8 << 12;
    QTest::newRow("3 of 8: 37.5 to even") << 3 << 8 << 38;
    QTest::newRow("nothing checked") << 4 << 0 << 0;
}

void TstFineRules::ratioPercent()
{
    QFETCH(int, discovered);
    QFETCH(int, checked);
    QFETCH(int, expected);
    QCOMPARE(chargedRatioPercent(discovered, checked), expected);
}

// These rows give the counts FormShow writes into DOCUMENTED. The first three match the
// recommendedCount rows: 3, 10 and 2.
void TstFineRules::recalculationCounts_data()
{
    QTest::addColumn<FineViol>("v");
    QTest::addColumn<FineSubject>("subject");
    QTest::addColumn<int>("documented");

    const FineSubject ordinary;
    QTest::newRow("new violation, 5 of 100: 3") << viol("TONE", 5, 100) << ordinary << 3;
    QTest::newRow("new violation, 20 of 100: 10") << viol("TONE", 20, 100) << ordinary << 10;
    QTest::newRow("new violation, 3 of 20: 2") << viol("TONE", 3, 20) << ordinary << 2;
    QTest::newRow("single incident: 1") << viol("TONE", 20, 100) << revType("R") << 1;
    QTest::newRow("CAPREG 10,000 with U 2,500: 4") << viol("TCAP", 20, 100) << ordinary << 4;
    QTest::newRow("zero penalty: 1") << with(viol("TONE", 20, 100), [](FineViol& v) { v.zero = true; }) << ordinary
                                     << 1;
    // A violation with fines already set counts as calculated before. Its stored count wins but is
    // still held to discovered, so 8 with 5 discovered becomes 5.
    QTest::newRow("calculated before: the count is the user's") << with(viol("TONE", 20, 100), [](FineViol& v) {
        v.fines = 1000;
        v.documented = 7;
    }) << ordinary << 7;
    QTest::newRow("calculated before: no more than discovered") << with(viol("TONE", 5, 100), [](FineViol& v) {
        v.fines = 1000;
        v.documented = 8;
    }) << ordinary << 5;
}

void TstFineRules::recalculationCounts()
{
    QFETCH(FineViol, v);
    QFETCH(FineSubject, subject);
    QFETCH(int, documented);
    FineCase c({v}, subject);
    FineRules rules(c.dm);
    // FormShow runs the recalculation over every violation of the case before the fields are read
    // back.
    rules.FormShow();
    QCOMPARE(c.violation(0, QStringLiteral("DOCUMENTED")).toInt(), documented);
    // The engine ran on the new count: no penalty is left uncalculated.
    QVERIFY(c.violation(0, QStringLiteral("FINES")).toDouble() >= 0);
}

void TstFineRules::recalculationRecords_data()
{
    QTest::addColumn<QString>("dateRange");
    QTest::addColumn<QString>("reserved3");
    QTest::addColumn<bool>("toggleDown");
    QTest::addColumn<QString>("expectedRange");
    QTest::addColumn<QString>("expectedReserved3");
    QTest::addColumn<QString>("expectedDelete");

    // An empty, unrecognised or lower-case range is replaced by the one default range the rows
    // expect. Only a capitalised After or Before range is kept. RESERVED3 is kept when filled and
    // otherwise gets the listed text. A down toggle stores DELETE as Y, up as N.
    QTest::newRow("empty range, toggle down") << ""
                                              << "" << true << "After 9/27/2007"
                                              << "$0,000"
                                              << "Y";
    QTest::newRow("other range, toggle up") << "Since 2019"
                                            << "" << false << "After 9/27/2007"
                                            << "$0,000"
                                            << "N";
    QTest::newRow("After kept") << "After 1/1/2020"
                                << "$12,500" << true << "After 1/1/2020"
                                << "$12,500"
                                << "Y";
    QTest::newRow("Before kept") << "Before 3/3/2021"
                                 << "" << false << "Before 3/3/2021"
                                 << "$0,000"
                                 << "N";
    QTest::newRow("lower-case is not a range") << "after 1/1/2020"
                                               << "" << true << "After 9/27/2007"
                                               << "$0,000"
                                               << "Y";
}

void TstFineRules::recalculationRecords()
{
    QFETCH(QString, dateRange);
    QFETCH(QString, reserved3);
    QFETCH(bool, toggleDown);
    QFETCH(QString, expectedRange);
    QFETCH(QString, expectedReserved3);
    QFETCH(QString, expectedDelete);

    // Two violations, only the first carrying the row's date range. 5 of 100 gives 3 counts and 20
    // of 100 gives 10.
    FineCase c({with(viol("TONE", 5, 100), [&](FineViol& v) { v.dateRange = dateRange; }), viol("TONE", 20, 100)});
    // Posts RESERVED3 and then re-enters edit, so the record is in the state FormShow must leave
    // it in afterwards.
    c.dm.tPevo.setValue(QStringLiteral("RESERVED3"), reserved3);
    c.dm.tPevo.post();
    c.dm.tPevo.edit();
    // Leaves the grid on the second violation so the test can see FormShow return there after
    // walking the rows.
    QVERIFY(c.dm.tPevoViol.moveTo(1));
    FineRules rules(c.dm);
    // The recalculation asks adjustPerCountDown for the toggle's state. Here it answers with the
    // row's value.
    rules.adjustPerCountDown = [toggleDown] { return toggleDown; };
    // A leftover entry, so the test can tell whether FormShow cleared the log.
    c.state.calculationLog << QStringLiteral("from before");
    rules.FormShow();

    QCOMPARE(c.violation(0, QStringLiteral("DateRange")).toString(), expectedRange);
    QCOMPARE(c.assessment(QStringLiteral("RESERVED3")).toString(), expectedReserved3);
    QCOMPARE(c.assessment(QStringLiteral("DELETE")).toString(), expectedDelete);
    // The log restarted: only this run's arithmetic is in it.
    QVERIFY(!c.state.calculationLog.contains(QStringLiteral("from before")));
    QVERIFY(c.state.calculationLog.first().startsWith(QLatin1String("Fine calculation of assessment ")));
    // FormShow also reopens qPevoCrit over the whole PevoCrit table.
    QCOMPARE(c.dm.qPevoCrit.sql(), QStringLiteral("Select * from PevoCrit"));
    QVERIFY(c.dm.qPevoCrit.isOpen());
    // The grid's row and the assessment's edit state are as they were.
    QCOMPARE(c.dm.tPevoViol.recNo(), 1);
    QCOMPARE(c.dm.tPevo.state(), Dataset::State::Edit);
    // 3 + 10 counts at 1,000.
    QCOMPARE(c.assessment(QStringLiteral("ASSESSED")).toDouble(), 13000.0);
    // A recalculation that succeeds says nothing to the user.
    QVERIFY(c.ui.messages.isEmpty());
}

void TstFineRules::displayLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<QStringList>("messages");

    // The case below comes to 13,000.
    QTest::newRow("six digits, under") << 999999 << "F" << QStringList();
    QTest::newRow("five digits, over") << 12000 << "F"
                                       << QStringList{
                                              I("Pevo cannot properly display penalties in excess of $12,000.")};
    QTest::newRow("six digits, not reached") << 100000 << "F" << QStringList();
    QTest::newRow("individual case is not told") << 12000 << "E" << QStringList();
    QTest::newRow("equal is not over") << 13000 << "F" << QStringList();
    QTest::newRow("no limit set") << 0 << "F" << QStringList();
}

void TstFineRules::displayLimit()
{
    QFETCH(int, limit);
    QFETCH(QString, caseType);
    QFETCH(QStringList, messages);
    FineSubject s;
    s.caseType = caseType;
    // Two violations again: 3 + 10 counts at 1,000 come to 13,000.
    FineCase c({viol("TONE", 5, 100), viol("TONE", 20, 100)}, s);
    c.state.flags.IndividualCase = false; // the counts stay those of an ordinary case
    c.state.settings.AssessedCap = limit;
    FineRules rules(c.dm);
    rules.FormShow();
    QCOMPARE(c.assessment(QStringLiteral("ASSESSED")).toDouble(), 13000.0);
    QCOMPARE(c.said(), messages);
    // The text prints the limit with thousands separators, also past six digits.
    QCOMPARE(FineRules::displayLimitText(999999),
             QStringLiteral("Pevo cannot properly display penalties in excess of $999,999."));
    QCOMPARE(FineRules::displayLimitText(1000000),
             QStringLiteral("Pevo cannot properly display penalties in excess of $1,000,000."));
}

void TstFineRules::validation_data()
{
    QTest::addColumn<FineViol>("v");
    QTest::addColumn<int>("entered");
    QTest::addColumn<bool>("warned");

    // NDRV 5 of 100: 3 recommended, 5 discovered.
    QTest::newRow("the recommended count") << viol("NDRV", 5, 100) << 3 << false;
    QTest::newRow("another count within discovered") << viol("NDRV", 5, 100) << 4 << true;
    QTest::newRow("fewer than recommended") << viol("NDRV", 5, 100) << 1 << true;
    QTest::newRow("all discovered") << viol("NDRV", 5, 100) << 5 << true;
    QTest::newRow("0 where more than 1 is recommended") << viol("NDRV", 5, 100) << 0 << true;
    // A single-count type recommends 1, and an entered 0 is accepted against it.
    QTest::newRow("0 where 1 is recommended") << viol("RRPT", 5, 100) << 0 << false;
    QTest::newRow("above discovered, recommended below it") << viol("NDRV", 5, 100) << 6 << true;
    // NDRV 2 of 100: 3 lowered to the 2 discovered.
    QTest::newRow("above discovered, recommended all discovered") << viol("NDRV", 2, 100) << 3 << false;
    // TCAP 20 of 100: 10 lowered to 4 by the ceiling, or to the value entered when that is larger.
    QTest::newRow("ceiling: more than its count") << viol("TCAP", 20, 100) << 7 << false;
    QTest::newRow("ceiling: its count") << viol("TCAP", 20, 100) << 4 << false;
    QTest::newRow("ceiling: less than its count") << viol("TCAP", 20, 100) << 3 << true;
    QTest::newRow("ceiling: above discovered") << viol("TCAP", 20, 100) << 25 << false;
    // Under Validation the zero mark does not force 1, so the recommendation stays 3 and an
    // entered 1 is warned.
    QTest::newRow("zero penalty is not charged 1 here")
        << with(viol("NDRV", 5, 100), [](FineViol& v) { v.zero = true; }) << 1 << true;
}

void TstFineRules::validation()
{
    QFETCH(FineViol, v);
    QFETCH(int, entered);
    QFETCH(bool, warned);
    // No subject is passed, so the case is an ordinary one.
    FineCase c({v});
    QVERIFY(c.dm.tPevoViol.first());
    FineRules rules(c.dm);
    QCOMPARE(rules.ValidateCharged(entered), warned);
    QCOMPARE(c.said(), warned ? QStringList{W(FineRules::kExplainChargedText)} : QStringList());
}

void TstFineRules::chargedEdited_data()
{
    QTest::addColumn<FineViol>("v");
    QTest::addColumn<int>("entered");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("stored");
    QTest::addColumn<double>("assessed");

    QTest::newRow("the recommended count") << viol("TONE", 5, 100) << 3 << QStringList() << 3 << 3000.0;
    QTest::newRow("another count, explained in the memo")
        << viol("TONE", 5, 100) << 4 << QStringList{W(FineRules::kExplainChargedText)} << 4 << 4000.0;
    QTest::newRow("0 charged becomes 1") << viol(
        "TONE", 5, 100) << 0 << QStringList{E(FineRules::kChargedRangeText), W(FineRules::kExplainChargedText)}
                                         << 1 << 1000.0;
    QTest::newRow("0 charged where 1 is recommended")
        << viol("TSGL", 5, 100) << 0 << QStringList{E(FineRules::kChargedRangeText)} << 1 << 1000.0;
    QTest::newRow("above discovered becomes discovered")
        << viol("TONE", 5, 100) << 9 << QStringList{E(FineRules::kChargedRangeText), W(FineRules::kExplainChargedText)}
        << 5 << 5000.0;
    // TCAP: 1,000 a count, floor 2,500, ceiling 10,000: 12 counts would pass the ceiling.
    QTest::newRow("above the ceiling becomes what it allows at the floor")
        << viol("TCAP", 20, 100) << 12 << QStringList{E(FineRules::kChargedCapText)} << 4 << 4000.0;
    QTest::newRow("Section 222 has no ceiling")
        << with(viol("TCAP", 20, 100),
                [](FineViol& v) {
                    v.s222 = true;
                    v.s222Type = kRepeat;
                })
        << 12 << QStringList{W(FineRules::kExplainChargedText)} << 12 << 12010.0;
}

void TstFineRules::chargedEdited()
{
    QFETCH(FineViol, v);
    QFETCH(int, entered);
    QFETCH(QStringList, messages);
    QFETCH(int, stored);
    QFETCH(double, assessed);

    // An ordinary case with one violation, so ASSESSED starts at its recommended count at 1,000 a
    // count.
    FineCase c({v});
    FineRules rules(c.dm);
    int started = 0;
    // Counts timer starts instead of running a real timer, so the test decides when the deferred
    // check fires.
    rules.startChargedTimer = [&started] { ++started; };
    rules.FormShow();
    QVERIFY(c.ui.messages.isEmpty());

    // Typing the count already there changes nothing.
    const bool changed = c.violation(0, QStringLiteral("DOCUMENTED")).toInt() != entered;
    rules.ChargedEdited(entered);
    // The value typed is kept until the timer fires.
    QCOMPARE(c.violation(0, QStringLiteral("DOCUMENTED")).toInt(), entered);
    // ChargedEdited starts the timer and marks a check pending only when the value changed.
    // Retyping the 3 already stored does neither.
    QCOMPARE(started, changed ? 1 : 0);
    QCOMPARE(rules.chargedCheckPending(), changed);
    // Firing the timer by hand runs the deferred check, which reports, corrects and recalculates,
    // then clears the pending mark.
    rules.tChargedTimer();
    QVERIFY(!rules.chargedCheckPending());

    QCOMPARE(c.said(), messages);
    QCOMPARE(c.violation(0, QStringLiteral("DOCUMENTED")).toInt(), stored);
    QCOMPARE(c.assessment(QStringLiteral("ASSESSED")).toDouble(), assessed);
    // The check leaves the assessment in edit, as the page holds it.
    QCOMPARE(c.dm.tPevo.state(), Dataset::State::Edit);
}

void TstFineRules::closeWarning_data()
{
    QTest::addColumn<FineSubject>("subject");
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<bool>("warned");

    // 100,000 of revenue: the Gross Revenue Cap is the least one, 10,000; twenty Section 222 counts
    // at the high end (1,001) cannot be reduced.
    FineSubject small;
    small.revenue = 100'000;
    FineSubject noted = small;
    noted.note = QStringLiteral("Repeat offender; see the review.");
    FineSubject blankNote = small;
    // A note of only spaces and line breaks counts as empty and still draws the warning.
    blankNote.note = QStringLiteral(" \r\n");
    FineSubject unknown = small;
    unknown.grUnknown = true;
    // The default subject falls under the cap, so no warning is expected.
    FineSubject large;

    QTest::newRow("over the cap, empty memo") << small << "page" << true;
    QTest::newRow("over the cap, blank memo") << blankNote << "page" << true;
    QTest::newRow("over the cap, memo explains") << noted << "page" << false;
    QTest::newRow("revenue unknown") << unknown << "page" << false;
    QTest::newRow("under the cap") << large << "page" << false;
    QTest::newRow("closing the assessment") << small << "closing" << false;
    QTest::newRow("printing") << small << "printing" << false;
}

void TstFineRules::closeWarning()
{
    QFETCH(FineSubject, subject);
    QFETCH(QString, leaving);
    QFETCH(bool, warned);

    // The Section 222 violation gives twenty counts at 1,001 and the 1 of 20 gives one count at
    // 1,000. 20,020 + 1,000 = 21,020, above the 10,000 cap.
    FineCase c({with(viol("TONE", 30, 200),
                     [](FineViol& v) {
                         v.s222 = true;
                         v.s222Type = kRepeat;
                     }),
                viol("TONE", 1, 20)},
               subject);
    FineRules rules(c.dm);
    rules.FormShow();
    // Moves off the row that was current at FormShow, so FormClose can be seen restoring it.
    QVERIFY(c.dm.tPevoViol.moveTo(1));
    QCOMPARE(c.assessment(QStringLiteral("ASSESSED")).toDouble(), 21020.0);
    // Drops whatever FormShow said, so only FormClose's messages are compared.
    c.ui.clear();
    // Closing the assessment or printing the report leave the page without the warning.
    c.state.assessmentClosing = leaving == QLatin1String("closing");
    c.state.reportPrinting = leaving == QLatin1String("printing");
    rules.FormClose();
    QCOMPARE(c.said(),
             warned ? QStringList{W(QStringLiteral("The Penalty Proposed is greater than the Gross Revenue Cap.\n\r"
                                                   "Select Memo and enter the reason for this."))}
                    : QStringList());
    // Back on the violation that was current when the page was shown.
    QCOMPARE(c.dm.tPevoViol.recNo(), 0);
}

void TstFineRules::adjustPerCount_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("stored");

    QTest::newRow("down, while editing") << true << FineCase::kKey << true << "Y";
    QTest::newRow("up, while editing") << false << FineCase::kKey << true << "N";
    QTest::newRow("up, record at rest") << false << FineCase::kKey << false << "N";
    QTest::newRow("no assessment open") << false << "" << true << "";
    QTest::newRow("another assessment's record") << false << "K0000000002" << true << "";
}

void TstFineRules::adjustPerCount()
{
    QFETCH(bool, down);
    QFETCH(QString, key);
    QFETCH(bool, editing);
    QFETCH(QString, stored);

    FineCase c({viol("TONE", 5, 100)});
    if (!editing)
        c.dm.tPevo.post();
    c.state.CurrentRevKey = key;
    QCOMPARE(StoreAdjustPerCount(c.dm, down), !stored.isEmpty());
    QCOMPARE(c.assessment(QStringLiteral("DELETE")).toString(), stored);
    QCOMPARE(c.dm.tPevo.state(), editing ? Dataset::State::Edit : Dataset::State::Browse);
    // The toggle is not read back: the recalculation copies the toggle's own state again.
    if (!stored.isEmpty()) {
        FineRules rules(c.dm);
        // The opposite answer shows FormShow reading the toggle afresh and overwriting DELETE.
        rules.adjustPerCountDown = [down] { return !down; };
        rules.FormShow();
        QCOMPARE(c.assessment(QStringLiteral("DELETE")).toString(), down ? QStringLiteral("N") : QStringLiteral("Y"));
    }
}

void TstFineRules::reductionBox()
{
    FineCase c({viol("TONE", 5, 100)});
    FineRules rules(c.dm);
    rules.FormShow();
    QVERIFY(!rules.reductionBoxShown());
    for (const bool checked : {true, false}) {
        // Posts a nonzero RESERVED2, then re-enters edit as the page keeps the record.
        c.dm.tPevo.setValue(QStringLiteral("RESERVED2"), 12.5);
        c.dm.tPevo.post();
        c.dm.tPevo.edit();
        c.dm.tPevo.setValue(QStringLiteral("ASSESSED"), 1); // the recalculation puts it right
        // ReductionClicked stores the check as "1" or "0" in RESERVED4, clears RESERVED2 and
        // recalculates ASSESSED back to 3 counts at 1,000.
        rules.ReductionClicked(checked);
        QCOMPARE(c.assessment(QStringLiteral("RESERVED4")).toString(),
                 checked ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(c.assessment(QStringLiteral("RESERVED2")).toDouble(), 0.0);
        QCOMPARE(c.assessment(QStringLiteral("ASSESSED")).toDouble(), 3000.0);
        QVERIFY(!rules.reductionBoxShown());
        QCOMPARE(c.dm.tPevo.state(), Dataset::State::Edit);
    }
}

// Runs the tests without a GUI application. The .moc include supplies the Q_OBJECT code for the
// class declared in this .cpp.
QTEST_GUILESS_MAIN(TstFineRules)
#include "tst_finerules.moc"
