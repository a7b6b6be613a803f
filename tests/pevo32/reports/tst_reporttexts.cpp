/*
 * Checks the report's penalty wording. Each calculation row passes a CalculationFigures and a
 * ReportRun to violationCalculationText, then compares the whole text and its reduced flag. Other
 * slots check extent sentences and percents, violation groups, review-type names, the revenue-cap
 * and subject lines, and dates in several locales. violationCalculationText also writes the run's
 * reduction texts, so one test's order of calls decides what those texts hold. Expected strings
 * are built from LB breaks and P20 indents, so every step line is compared character for
 * character.
 */
#include "reports/CalculationText.h"
#include "reports/ReportViolation.h"
#include "reports/SubjectTexts.h"
#include "util/ShownDate.h"

#include <QTest>

using namespace pevo;

// Registers CalculationFigures as a Qt meta type so QTest::addColumn and QFETCH can carry it as a
// data column.
Q_DECLARE_METATYPE(pevo::CalculationFigures)

namespace {

// The line break used in every expected text, newline then carriage return, in that order.
const QString LB = QStringLiteral("\n\r");
// The indent that opens each step line under a "Calculated Fine" line.
const QString P20(20, QLatin1Char(' '));
// The closing paragraph expected after the "Reduced Fine" line in every reduced row.
const QString kReducedParagraph = QStringLiteral(
    "The proposed penalty has been reduced proportionately based on a consideration of your ability to continue to do "
    "business and the applicable statutory and/or administrative minimum and statutory maximum civil penalties.");

// The worked example: range 1,000..11,000, 37 points, subject factor 10%, 5,170 per count.
CalculationFigures example()
{
    // fines equals initFine, so with no reduction the stored fine matches the formula and the row
    // expects no "Rounded Fine" line.
    return CalculationFigures{
        .minFine = 1000, .maxFine = 11000, .points = 37, .initFine = 5170, .fines = 5170, .pevoMin = 400};
}

// The shared worked-example text: 10000 x 37% = 3700, plus 1000 = 4700, times 1.1 = 5170. It
// begins with LB and ends with one LB after the Subject factor step. Rows either add a second LB
// to close it or append Reduced and Rounded lines.
const QString kExampleBlock = LB + "Calculated Fine = [(11000 - 1000) x 37% + 1000] x (1 + 10%) = 5170" + LB + P20
    + "Penalty Range = 11000 - 1000 = 10000" + LB + P20 + "Violation factor = 10000 x 37% = 3700" + LB + P20
    + "Add range minimum = 3700 + 1000 = 4700" + LB + P20 + "Subject factor = 4700 x (1 + 10%) = 5170" + LB;

} // namespace

// Each xxx_data slot fills the table QTest runs against the slot of the same name, once per row.
class TstReportTexts : public QObject {
    Q_OBJECT
private slots:
    void calculationText_data();
    void calculationText();
    void reductionTextsStartWithTheFirstReducibleViolation();
    void negativeSubjectFactor();
    void extent_data();
    void extent();
    void violationGroup_data();
    void violationGroup();
    void reviewType_data();
    void reviewType();
    void subjectText();
    void reportDate_data();
    void reportDate();
};

// Run values: subject factor 10, reduction 2,000 of at most 8,000 unless a row says otherwise.
void TstReportTexts::calculationText_data()
{
    // Columns: the figures, whether the run applies the 80% small-business factor,
    // run.finesReduced, run.reduceMax, the exact expected text and the expected reduced flag.
    QTest::addColumn<CalculationFigures>("figures");
    QTest::addColumn<bool>("smallBusiness");
    QTest::addColumn<bool>("finesReduced");
    QTest::addColumn<long long>("reduceMax");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reduced");

    // finesReduced is false, so no reduction line appears even though every row's run sets a
    // reduction amount of 2000.
    QTest::newRow("worked example") << example() << false << false << 8000LL << kExampleBlock + LB << false;

    CalculationFigures sb = example();
    sb.initFine = sb.fines = 4136; // 5,170 x 80%
    // Small business adds one step, 5170 x 80% = 4136, shown in the first line's formula and as
    // its own step line.
    QTest::newRow("small business") << sb << true << false << 8000LL
                                    << LB + "Calculated Fine = [(11000 - 1000) x 37% + 1000] x (1 + 10%) x 80% = 4136"
            + LB + P20 + "Penalty Range = 11000 - 1000 = 10000" + LB + P20 + "Violation factor = 10000 x 37% = 3700"
            + LB + P20 + "Add range minimum = 3700 + 1000 = 4700" + LB + P20
            + "Subject factor = 4700 x (1 + 10%) = 5170" + LB + P20 + "Small business factor = 5170 x 80% = 4136" + LB
            + LB << false;

    CalculationFigures fatal = example();
    // Fatal figures keep the formula but mark the first line not reducible. Although finesReduced
    // is true, the text gets no reduction and reduced stays false.
    fatal.fatal = true;
    fatal.pevoMin = 1000;
    QString fatalText = kExampleBlock;
    fatalText.replace("(1 + 10%) = 5170" + LB + P20 + "Penalty",
                      "(1 + 10%) = 5170 (Crash/HM Incident - not reducible)" + LB + P20 + "Penalty");
    QTest::newRow("fatal, not egregious: formula, never reduced")
        << fatal << false << true << 8000LL << fatalText + LB << false;

    // Section 222 figures replace the whole formula with one "Penalty per charge" line and a
    // statutory-maximum reason, and the text starts without the leading LB.
    CalculationFigures s222{.section222 = true,
                            .minFine = 16864,
                            .maxFine = 16864,
                            .points = 15,
                            .initFine = 16864,
                            .fines = 16864,
                            .pevoMin = 16864};
    QTest::newRow("section 222") << s222 << false << true << 8000LL
                                 << "Penalty per charge = 16864" + LB
            + "The proposed penalty has not been reduced based on consideration of your ability to continue "
              "to do business because it is a required statutory maximum penalty under Section 222 of the "
              "Motor Carrier Safety Improvement Act of 1999."
            + LB << false;

    // This row sets fatal as well, yet the text is the per-charge form with the egregious reason
    // and no fatal marker.
    CalculationFigures egregious{.egregiousCrash = true,
                                 .fatal = true,
                                 .minFine = 12695,
                                 .maxFine = 12695,
                                 .points = 65,
                                 .initFine = 12695,
                                 .fines = 12695,
                                 .pevoMin = 12695};
    QTest::newRow("egregious crash") << egregious << false << true << 8000LL
                                     << "Penalty per charge = 12695" + LB
            + "The proposed penalty has not been reduced based on consideration of your ability to "
              "continue to do business because it is an Egregious HOS violation resulting in a crash."
            + LB << false;

    CalculationFigures zero = example();
    // A zero penalty prints only the investigator note, with no formula and no reduction, even
    // with finesReduced on.
    zero.zero = true;
    zero.initFine = 0;
    zero.fines = 0;
    QTest::newRow("zero penalty") << zero << false << true << 8000LL
                                  << "(Penalty reduced to zero by Investigator)" + LB + LB << false;

    // N = Trunc(5170 - 4770 x 2000 / 8000) = Trunc(3977.5) = 3977, the stored penalty.
    CalculationFigures reduced = example();
    reduced.fines = 3977;
    // The Reduced Fine line follows the block with no blank line between, then the paragraph, and
    // the flag turns true.
    QTest::newRow("reduced") << reduced << false << true << 8000LL
                             << kExampleBlock + "Reduced Fine =  5170 - [(5170 - 400) x 2000 / 8000] = 3977" + LB
            + kReducedParagraph + LB
                             << true;
    // Stored 3970 against the computed 3977: a Rounded Fine line goes between the Reduced Fine
    // line and the paragraph.
    CalculationFigures rounded = reduced;
    rounded.fines = 3970;
    QTest::newRow("reduced and rounded") << rounded << false << true << 8000LL
                                         << kExampleBlock + "Reduced Fine =  5170 - [(5170 - 400) x 2000 / 8000] = 3977"
            + LB + "Rounded Fine = 3970" + LB + kReducedParagraph + LB
                                         << true;
    // Nothing to share out: the penalty keeps its amount instead of a division by zero.
    QTest::newRow("reduced with ReduceMax 0")
        << example() << false << true << 0LL
        << kExampleBlock + "Reduced Fine =  5170 - [(5170 - 400) x 2000 / 0] = 5170" + LB + kReducedParagraph + LB
        << true;

    // Where a limit changes the fine, the formula keeps its own result and a line names the limit.
    CalculationFigures ceiling{
        .minFine = 500, .maxFine = 1270, .points = 75, .initFine = 1184, .fines = 1184, .pevoMin = 400};
    // 770 x 75% = 577.5 is shown as 577 and 1077 x 1.1 = 1184.7 as 1184, so each step drops its
    // fraction. The result is under 1270, so no limit line appears.
    QTest::newRow("range maximum") << ceiling << false << false << 8000LL
                                   << LB + "Calculated Fine = [(1270 - 500) x 75% + 500] x (1 + 10%) = 1184" + LB + P20
            + "Penalty Range = 1270 - 500 = 770" + LB + P20 + "Violation factor = 770 x 75% = 577" + LB + P20
            + "Add range minimum = 577 + 500 = 1077" + LB + P20 + "Subject factor = 1077 x (1 + 10%) = 1184" + LB + LB
                                   << false;
    // At 150 points: 770 x 150% = 1155, plus 500 = 1655, times 1.1 = 1820.5, shown as 1820. That
    // is above the 1270 range maximum, so the stored fine is 1270 and a "Limited to Range Max"
    // step is added.
    ceiling.points = 150;
    ceiling.initFine = 1270;
    ceiling.fines = 1270;
    QTest::newRow("range maximum applies") << ceiling << false << false << 8000LL
                                           << LB + "Calculated Fine = [(1270 - 500) x 150% + 500] x (1 + 10%) = 1820"
            + LB + P20 + "Penalty Range = 1270 - 500 = 770" + LB + P20 + "Violation factor = 770 x 150% = 1155" + LB
            + P20 + "Add range minimum = 1155 + 500 = 1655" + LB + P20 + "Subject factor = 1655 x (1 + 10%) = 1820" + LB
            + P20 + "Limited to Range Max = 1270" + LB + LB
                                           << false;
    // 190 x 1.1 = 209, and 209 x 80% = 167.2 is shown as 167. That is below 400, the value of both
    // pevoMin and run.programMinimumFine, so "Raised to Min Fine = 400" follows the small-business
    // step.
    CalculationFigures floor{
        .minFine = 100, .maxFine = 1000, .points = 10, .initFine = 400, .fines = 400, .pevoMin = 400};
    QTest::newRow("minimum fine applies, small business")
        << floor << true << false << 8000LL
        << LB + "Calculated Fine = [(1000 - 100) x 10% + 100] x (1 + 10%) x 80% = 167" + LB + P20
            + "Penalty Range = 1000 - 100 = 900" + LB + P20 + "Violation factor = 900 x 10% = 90" + LB + P20
            + "Add range minimum = 90 + 100 = 190" + LB + P20 + "Subject factor = 190 x (1 + 10%) = 209" + LB + P20
            + "Small business factor = 209 x 80% = 167" + LB + P20 + "Raised to Min Fine = 400" + LB + LB
        << false;
    // Statutory Max of 9,000 over 4 charges: 2,250 each.
    CalculationFigures capped = example();
    // documented = 4 spreads the 9000 ceiling over four charges. chopped(2) strips the block's
    // final LB so the limit joins as one more indented step.
    capped.documented = 4;
    capped.ceiling = 9000;
    capped.initFine = capped.fines = 2250;
    QTest::newRow("statutory maximum per charge")
        << capped << false << false << 8000LL
        << kExampleBlock.chopped(2) + LB + P20 + "Limited to Statutory Max = 9000 / 4 = 2250" + LB + LB << false;
    // Cents are shown where they are added; the range maximum keeps whole dollars.
    CalculationFigures cents{
        .minFine = 582.25, .maxFine = 30124.5, .points = 40, .initFine = 13638, .fines = 13638, .pevoMin = 582};
    // 29542.25 x 40% = 11816.9 is shown as 11816, while the sums that add 582.25 keep their cents
    // (12398.25). Then 12398.25 x 1.1 = 13638.075 is shown as 13638.
    QTest::newRow("amounts with cents") << cents << false << false << 8000LL
                                        << LB
            + "Calculated Fine = [(30124.5 - 582.25) x 40% + 582.25] x (1 + 10%) = 13638" + LB + P20
            + "Penalty Range = 30124.5 - 582.25 = 29542.25" + LB + P20 + "Violation factor = 29542.25 x 40% = 11816"
            + LB + P20 + "Add range minimum = 11816 + 582.25 = 12398.25" + LB + P20
            + "Subject factor = 12398.25 x (1 + 10%) = 13638" + LB + LB
                                        << false;
    // 1,000 at 39 points is 389 in the calculation's binary arithmetic, 390 in decimal.
    CalculationFigures binary{
        .minFine = 1000, .maxFine = 2000, .points = 39, .initFine = 1527, .fines = 1527, .pevoMin = 400};
    // The text shows the decimal steps (390, 1390, 1529), and the stored 1527 appears as a
    // separate "Rounded Fine" line.
    QTest::newRow("calculation a dollar lower") << binary << false << false << 8000LL
                                                << LB
            + "Calculated Fine = [(2000 - 1000) x 39% + 1000] x (1 + 10%) = 1529" + LB + P20
            + "Penalty Range = 2000 - 1000 = 1000" + LB + P20 + "Violation factor = 1000 x 39% = 390" + LB + P20
            + "Add range minimum = 390 + 1000 = 1390" + LB + P20 + "Subject factor = 1390 x (1 + 10%) = 1529" + LB + P20
            + "Rounded Fine = 1527" + LB + LB << false;

    // The last two rows expect a Rounded line for 5175 against 5170 and none for 5160 against
    // 5170. So the line appears only for a stored fine that differs within the same ten as the
    // formula's result.
    CalculationFigures lastDigit = example();
    lastDigit.fines = 5175;
    QTest::newRow("not reduced, differs in the last digit")
        << lastDigit << false << false << 8000LL << kExampleBlock + "Rounded Fine = 5175" + LB + LB << false;
    CalculationFigures tens = example();
    tens.fines = 5160;
    QTest::newRow("not reduced, differs in the tens")
        << tens << false << false << 8000LL << kExampleBlock + LB << false;
}

void TstReportTexts::calculationText()
{
    QFETCH(CalculationFigures, figures);
    QFETCH(bool, smallBusiness);
    QFETCH(bool, finesReduced);
    QFETCH(long long, reduceMax);
    QFETCH(QString, text);
    QFETCH(bool, reduced);
    // Each row gets a fresh run with a 10% subject factor and a reduction of 2000. The
    // small-business factor is assigned only for small-business rows.
    ReportRun run;
    run.subjectFactor = 10;
    if (smallBusiness)
        run.smallBusinessFactor = 0.8;
    run.programMinimumFine = 400;
    run.finesReduced = finesReduced;
    run.reduceMax = reduceMax;
    run.ReductionAmount = 2000;
    // One call builds both the text and the reduced flag.
    const CalculationText t = violationCalculationText(figures, run);
    QCOMPARE(t.text, text);
    QCOMPARE(t.reduced, reduced);
}

// The zero and flat figures go in first, then the worked example twice with a different
// ReductionAmount between. The texts still show 12,345, so only the first reducible violation
// writes them and later calls leave them alone.
void TstReportTexts::reductionTextsStartWithTheFirstReducibleViolation()
{
    ReportRun run;
    run.ReductionAmount = 12345;
    CalculationFigures zero = example();
    zero.zero = true;
    CalculationFigures flat = example();
    // A range fixed at 400, equal to these figures' pevoMin, leaves the reduction texts empty,
    // just as the zero penalty does.
    flat.minFine = flat.maxFine = 400;
    for (const CalculationFigures& f : {zero, flat})
        violationCalculationText(f, run);
    QVERIFY(run.ReductionText.isEmpty());
    QVERIFY(run.ReducibleText.isEmpty());
    violationCalculationText(example(), run);
    run.ReductionAmount = 1;
    violationCalculationText(example(), run);
    // The amount gets a dollar sign and thousands separators and is padded after its label. The
    // reducible text holds only its label.
    QCOMPARE(run.ReductionText, QStringLiteral("Total Reduction Amount =    $12,345"));
    QCOMPARE(run.ReducibleText, QStringLiteral("Total Reducible Amount = "));
}

void TstReportTexts::negativeSubjectFactor()
{
    ReportRun run;
    // A negative factor prints as "(1 - 10%)": 4700 x 0.9 = 4230, in both the first line and the
    // Subject factor step.
    run.subjectFactor = -10;
    run.programMinimumFine = 400;
    CalculationFigures f = example();
    f.initFine = f.fines = 4230;
    const QString text = violationCalculationText(f, run).text;
    QVERIFY2(text.contains("[(11000 - 1000) x 37% + 1000] x (1 - 10%) = 4230"), qPrintable(text));
    QVERIFY2(text.contains("Subject factor = 4700 x (1 - 10%) = 4230"), qPrintable(text));
}

void TstReportTexts::extent_data()
{
    // Columns: discovered and checked counts, the flag that lets 1 of 1 count as Low, the expected
    // sentence and the expected percent.
    QTest::addColumn<int>("discovered");
    QTest::addColumn<int>("checked");
    QTest::addColumn<bool>("oneOfOneLow");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<long long>("percent");
    QTest::newRow("3 of 12") << 3 << 12 << false << "High (3 Discovered out of 12 Checked = 25%)" << 25LL;
    // 19 of 200 is exactly 9.5%, rounded to 10 and classed High, so the class follows the rounded
    // percent. 21 of 200 (10.5%) also gives 10, so halves go to the even number.
    QTest::newRow("9.5% ties to 10") << 19 << 200 << false << "High (19 Discovered out of 200 Checked = 10%)" << 10LL;
    QTest::newRow("10.5% ties to 10") << 21 << 200 << false << "High (21 Discovered out of 200 Checked = 10%)" << 10LL;
    // 5% is Low, while the 10% rows are High.
    QTest::newRow("below 10%") << 1 << 20 << false << "Low (1 Discovered out of 20 Checked = 5%)" << 5LL;
    // Only 1 of 1 with the flag set reads Low, and its wording replaces the percent. extentPercent
    // still returns 100.
    QTest::newRow("1 of 1, individual or single incident")
        << 1 << 1 << true << "Low (1 Discovered out of 1 Checked - Individual or Single Incident)" << 100LL;
    QTest::newRow("1 of 1, other review") << 1 << 1 << false << "High (1 Discovered out of 1 Checked = 100%)" << 100LL;
    // The flag changes nothing unless both counts are 1.
    QTest::newRow("1 of 2, individual") << 1 << 2 << true << "High (1 Discovered out of 2 Checked = 50%)" << 50LL;
    // Nothing checked gives 0% and Low rather than a division by zero.
    QTest::newRow("nothing checked") << 1 << 0 << false << "Low (1 Discovered out of 0 Checked = 0%)" << 0LL;
}

void TstReportTexts::extent()
{
    QFETCH(int, discovered);
    QFETCH(int, checked);
    QFETCH(bool, oneOfOneLow);
    QFETCH(QString, sentence);
    QFETCH(long long, percent);
    QCOMPARE(extentSentence(discovered, checked, oneOfOneLow), sentence);
    QCOMPARE(extentPercent(discovered, checked), percent);
}

void TstReportTexts::violationGroup_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("group");
    // Rows map a violation type to its report group. OUHM joins the HM group while OMCS does not,
    // so more than the first letter decides. An empty type falls into the same group as NDRV and
    // OMCS.
    QTest::newRow("individual") << "EDRV"
                                << "Individual Viol";
    QTest::newRow("household goods") << "GEST"
                                     << "Household Goods";
    QTest::newRow("hazardous materials") << "HSHP"
                                         << "HM Violations";
    QTest::newRow("HM safety permit") << "OUHM"
                                      << "HM Violations";
    QTest::newRow("safety") << "NDRV"
                            << "Brevan Violations";
    QTest::newRow("other O type") << "OMCS"
                                  << "Brevan Violations";
    QTest::newRow("no type") << ""
                             << "Brevan Violations";
}

void TstReportTexts::violationGroup()
{
    QFETCH(QString, type);
    QFETCH(QString, group);
    QCOMPARE(pevo::violationGroup(type), group);
}

void TstReportTexts::reviewType_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    // Each known code has a fixed name. The "R" name is whatever reviewTypeText receives as its
    // second argument, as reviewType passes it.
    QTest::newRow("E") << "E"
                       << "Individual";
    QTest::newRow("C") << "C"
                       << "Investigation";
    QTest::newRow("H") << "H"
                       << "Shipper Only/Shipper Only Security Contact Review";
    QTest::newRow("G") << "G"
                       << "Investigation/Cargo Tank Facility Review";
    QTest::newRow("F") << "F"
                       << "Cargo Tank Facility Review";
    QTest::newRow("J") << "J"
                       << "Investigation/Security Contact Review";
    QTest::newRow("N") << "N"
                       << "Security Contact Review";
    QTest::newRow("R") << "R"
                       << "Single Incident: Crash investigation";
    // A code with no name and an empty code both give an empty string.
    QTest::newRow("not offered") << "Z"
                                 << "";
    QTest::newRow("none") << ""
                          << "";
}

void TstReportTexts::reviewType()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(reviewTypeText(code, QStringLiteral("Single Incident: Crash investigation")), text);
}

void TstReportTexts::subjectText()
{
    // With the flag false the line shows a dollar amount, grouped in thousands and padded so
    // amounts end in the same column. A revenue of 4000 against a 10000 cap shows $10,000, and
    // 1,234,567.5 shows $1,234,568.
    QCOMPARE(grossRevenueCapLine(false, 4000, 10000), LB + "Gross Revenue Cap =     $10,000" + LB);
    QCOMPARE(grossRevenueCapLine(false, 1234567.5, 10000), LB + "Gross Revenue Cap =  $1,234,568" + LB);
    // A true flag replaces the amount with "Not Applicable" in the same line layout.
    QCOMPARE(grossRevenueCapLine(true, 4000, 10000), LB + "Gross Revenue Cap =  Not Applicable" + LB);
    // subjectText joins the cap line, the note and an empty third text with blank lines, and
    // closes with the total rounded to whole dollars: 9825.4 gives $9,825.
    QCOMPARE(pevo::subjectText(LB + "cap" + LB, "Not reducible", "", 9825.4),
             LB + "cap" + LB + LB + "Not reducible" + LB + LB + LB + "Total Penalty Proposed =  $9,825" + LB);
}

// The moc output is included here because the Q_OBJECT class is declared in this .cpp; the slots
// defined after it still belong to the class.
QTEST_GUILESS_MAIN(TstReportTexts)
#include "tst_reporttexts.moc"

void TstReportTexts::reportDate_data()
{
    // Each locale's short date with a four-digit year: month first for en_US, day first for en_GB,
    // dots for de_DE.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "12/14/2026";
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "14/12/2026";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "14.12.2026";
}

void TstReportTexts::reportDate()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    QCOMPARE(pevo::reportDate(QDate(2026, 12, 14), locale), shown);
    // A null QDate gives an empty string rather than a formatted placeholder.
    QCOMPARE(pevo::reportDate(QDate(), locale), QString());
}
