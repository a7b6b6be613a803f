/*
 * Checks that PrepareReportData, run through a Session for one assessment key, writes the expected
 * RepMain2 row, the RepViols2 rows in table order and the program version into OverFlows.R7A. Each
 * test builds its own CalcFolder, adds assessments with their violations, calls prepare(), reads
 * the rows back with reportRows() and compares them field by field through compareRow() and
 * sameValue(). The fixed cases from cases() are compared as whole rows, so any stored field they
 * do not name must come back null. The other tests name only the fields they care about. Further
 * tests cover repeated and failing preparations, an assessment without violations, the gross
 * revenue cap line and the upgrade of tables stored in an earlier format.
 */
#include "CalcFixture.h"

#include "errors/PevoError.h"
#include "reports/ReportPreparation.h"
#include "schema/SchemaRegistry.h"
#include "tables/Dataset.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

namespace {

// Line break used in every expected report text: a newline followed by a carriage return. Expected
// texts are compared with the stored ones character for character, so the order of the two
// characters matters.
const QString LB = QStringLiteral("\n\r");
// Twenty spaces that indent each step line placed under a "Calculated Fine" line by formula().
const QString P20(20, QLatin1Char(' '));
// Program version that prepare() passes by default. It is expected back both as PevoVersion in
// RepMain2 and as R7A in OverFlows.
const QString kVersion = QStringLiteral("4.1");

// Closing sentence that follows the "Reduced Fine" line in the calculation text of every violation
// row these expectations mark as Reduced.
const QString kReducedParagraph = QStringLiteral(
    "The proposed penalty has been reduced proportionately based on a consideration of your ability to continue to do "
    "business and the applicable statutory and/or administrative minimum and statutory maximum civil penalties.");

// The shipped criterion tables, line by line as the criteria text lists them.
QString listing(const QStringList& lines)
{
    QString s;
    for (const QString& l : lines)
        s += LB + l;
    return s;
}
// Subject part of CriteriaText: the history, culpability and other matters lists, closed by the
// heading that the violation lists follow. Each violation list below starts with LB, so either one
// or both can be appended after this heading. The cases do this for safety, for household goods,
// and for both under case type A.
const QString kSubjectLists = "SUBJECT CRITERIA AND POINTS" + LB + "History Points"
    + listing({"0 No prior enforcement action in the past six years",
               "10 One prior enforcement action for a similar violation",
               "25 Two prior enforcement actions, or one for the same violation",
               "50 Three or more prior enforcement actions"})
    + LB + LB + "Culpability Points"
    + listing({"0 Ordinary: no evidence the subject knew of the violation",
               "10 Careless: the subject should have known of the requirement",
               "25 Knowing: the subject knew of the requirement and did not meet it",
               "50 Willful: deliberate or reckless disregard of the requirement"})
    + LB + LB + "Other Matters Points"
    + listing({"-20 Corrective action completed and documented before the review",
               "-10 Corrective action begun and verified during the review",
               "0 No other matters bearing on the penalty", "10 Little cooperation during the review",
               "20 Obstruction of the review or refusal to produce records"})
    + LB + "VIOLATION CRITERIA AND POINTS";
// Safety violation lists: gravity, circumstances and extent. The 10% threshold in the extent rows
// is the one the Special texts of the violation rows use to say Low or High.
const QString kSafetyLists = LB + "Gravity Points"
    + listing({"0 Minimal: no realistic effect on safety", "10 Low: a lapse with little direct effect on safety",
               "20 Moderate: raises the chance of a crash, injury or release",
               "30 Serious: a critical requirement was not met, putting the public at direct risk",
               "45 Severe: a critical requirement was not met repeatedly or across the operation",
               "60 Fatal: the violation contributed to a crash or incident causing death or serious injury",
               "70 Imminent hazard: conditions likely to cause death or serious injury if not stopped at once"})
    + LB + LB + "Circumstances Points"
    + listing({"-10 Mitigating: the violation arose from conditions largely outside the subject's control",
               "0 No aggravating or mitigating circumstances",
               "10 Aggravating: the subject had been told of this violation before and did not correct it",
               "20 Seriously aggravating: the violation was deliberate, hidden, or continued after notice"})
    + LB + LB + "Extent Points"
    + listing({"5 Low (# violations discovered / # records checked < 10% OR if Single Incident or Individual case and "
               "1 of 1)",
               "15 High (# violations discovered / # records checked >= 10%)"});
// Household goods violation lists: circumstances, harm and compensation. The HARM, COMPENSATION
// and CIRCUMSTANCES texts of the HHG violation rows are taken from these lines.
const QString kHouseholdGoodsLists = LB + "HHG Circumstances Points"
    + listing({"-10 Mitigating: the shipper's own actions contributed to the violation",
               "0 No aggravating or mitigating circumstances",
               "10 Aggravating: the same practice affected several shippers",
               "20 Seriously aggravating: the practice was used to collect more money from shippers"})
    + LB + LB + "Harm to Shipper Points"
    + listing({"0 No harm to the shipper", "10 Minor harm: inconvenience or a small added cost to the shipper",
               "25 Moderate harm: financial loss, damaged goods, or a delay of several days",
               "40 Serious harm: goods held until an excess charge was paid, or goods lost"})
    + LB + LB + "Compensation to Shipper Points"
    + listing({"-10 The shipper was fully compensated before the review", "0 The shipper was partly compensated",
               "15 The shipper was not compensated"});

// The formula block of a violation: range Max..Min at X points and subject factor S.
QString formula(const QString& first, long long range, int points, long long factor, long long min, long long added,
                int s, long long subject, const QString& smallBusiness = {})
{
    // The Penalty Range text is cut from `first`: the part after "[(" up to the next ")". For
    // "Calculated Fine = [(16864 - 1000) x 45% + 1000] x (1 + 10%) = 8951" that is "16864 - 1000",
    // so the line reads "Penalty Range = 16864 - 1000 = 15864". Every other number is passed in
    // already computed. smallBusiness, when given, lands after the subject factor line and before
    // the closing LB.
    return LB + first + LB + P20
        + QStringLiteral("Penalty Range = %1 = %2")
              .arg(first.section(QStringLiteral("[("), 1).section(QLatin1Char(')'), 0, 0))
              .arg(range)
        + LB + P20 + QStringLiteral("Violation factor = %1 x %2% = %3").arg(range).arg(points).arg(factor) + LB + P20
        + QStringLiteral("Add range minimum = %1 + %2 = %3").arg(factor).arg(min).arg(added) + LB + P20
        + QStringLiteral("Subject factor = %1 x (1 + %2%) = %3").arg(added).arg(s).arg(subject) + smallBusiness + LB;
}

// One fixed assessment. It holds what is given to CalcFolder (key, subject, violations and extra
// assessment fields) and the RepMain2 and RepViols2 rows expected after preparing it.
struct Case {
    QString key;
    Subject subject;
    QList<Violation> violations;
    QVariantMap pevo;         // further assessment fields
    QVariantMap main;         // the RepMain2 row: every field not named is null
    QList<QVariantMap> viols; // the RepViols2 rows in table order
};

// Texts of the criterion rows the cases use.
const QString kCircumstances0 = QStringLiteral("No aggravating or mitigating circumstances");
const QString kHarm0 = QStringLiteral("No harm to the shipper");
const QString kComp0 = QStringLiteral("The shipper was partly compensated");
// Gravity texts for scores 0, 10, 20 and 60, copied from the Gravity Points list so the stored
// GRAVITY field matches them exactly.
const QString kGravity0 = QStringLiteral("Minimal: no realistic effect on safety");
const QString kGravity10 = QStringLiteral("Low: a lapse with little direct effect on safety");
const QString kGravity20 = QStringLiteral("Moderate: raises the chance of a crash, injury or release");
const QString kGravity60 =
    QStringLiteral("Fatal: the violation contributed to a crash or incident causing death or serious injury");

// RepMain2 fields shared by the fixed cases. Each case merges its own values over these, so a key
// given in both, such as ReduceMax or Mileage, takes the case's value. Changed is expected true
// and PevoVersion equal to kVersion after every preparation.
QVariantMap subjectDefaults(const QString& key)
{
    return {{"Revkey", key},
            {"Name", "SUBJECT " + key},
            {"ABCap_S", "$999,999"},
            {"Changed", true},
            {"PevoVersion", kVersion},
            {"GrUnknown", false},
            {"ScoreCulpability", 0},
            {"SBREFA", false},
            {"SBREFA_Factor", 1.0},
            {"TextCulpability", "Ordinary: no evidence the subject knew of the violation"},
            {"TextOtherMatters", "No other matters bearing on the penalty"},
            {"ScoreOtherMatters", 0},
            {"Mileage", "0"},
            {"ReduceMax", 77}};
}

// Copies base and overwrites it with each entry of `more`. On a duplicate key the value from
// `more` wins, which is how case fields replace the defaults.
QVariantMap merged(QVariantMap base, const QVariantMap& more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Expected RepViols2 row: REVKEY, the four flags set to false and the zero-point criterion texts,
// with the row's own fields merged over them. A field left out here and by the caller, such as
// ScoreHarm on a safety row, stays absent and must read back null under a whole-row compare.
QVariantMap violationRow(const QString& key, const QVariantMap& fields)
{
    return merged({{"REVKEY", key},
                   {"Statutory", false},
                   {"222", false},
                   {"Zero", false},
                   {"Gravity_Fatal", false},
                   {"HARM", kHarm0},
                   {"COMPENSATION", kComp0},
                   {"CIRCUMSTANCES", kCircumstances0}},
                  fields);
}

// Builds the fixed cases afresh on each call, in a set order. fixedAssessments_data() numbers its
// rows by this order, and other tests take entry 0 (K-SAFETY) and entry 1 (K-HHG) by position, so
// a new case belongs at the end.
QList<Case> cases()
{
    QList<Case> all;

    // Safety case, reduced to the least cap of 10,000 (revenue 100,000 x 4% = 4,000), subject factor 10%.
    //   390.001 NDRV: 10 + 15 (3 of 12 = 25%, High) + 20 = 45 points; 1,000 + Trunc(15,864 x 45%) = 8,138;
    //           x 1.1 = 8,951.8: 8,951 per count, 2 counts.
    //   390.002 NVEH: 0 + 5 (1 of 20, Low) + 10 = 15 points; 1,000 + Trunc(2,379.6) = 3,379; x 1.1 = 3,716.
    //   Reducible 21,618 over 10,000: Excess 11,618; Capacity (8,951 - 500) x 2 + (3,716 - 500) = 20,118.
    //   Reduced: Trunc(8,951 - 8,551 x 11,618 / 20,118) = 4,012; Trunc(3,716 - 3,316 x 11,618 / 20,118) = 1,801.
    //   Proposed 2 x 4,012 + 1,801 = 9,825, assessed 9,820.
    {
        const QString k = QStringLiteral("K-SAFETY");
        // Only NDRV gives its discovered, checked and documented counts. NVEH takes the fixture's
        // defaults, which its expected row shows as 1 discovered of 20 checked and 1 count.
        Case c{k,
               Subject{.revType = "C", .caseType = "F", .history = 10, .revenue = 100000},
               {Violation{.type = "NDRV",
                          .circumstances = 10,
                          .gravity = 20,
                          .discovered = 3,
                          .checked = 12,
                          .documented = 2,
                          .section1 = "391.11",
                          .notes = "Checked in the field"},
                Violation{.type = "NVEH", .gravity = 10}},
               {{"REVDATE", QDate(2005, 3, 15)},
                {"MILETOT", 1234567.8},
                {"NOTE", "Memo text"},
                {"PROSCNUMB", "CASE 2005-17"},
                {"FED_NUM", "1234567"},
                {"CT_NUM", "CT-1"},
                {"PRIORCASE", 2}},
               {},
               {}};
        // The extra fields come back reformatted. REVDATE is shown as "3/15/2005" under the US
        // locale. MILETOT 1234567.8 becomes "1,234,567", so the fraction is dropped, not rounded.
        // PRIORCASE 2 becomes the text "2". CaseType holds the first 12 characters of CaseType2,
        // as "Investigatio" shows. AssPenalty_S 9,820 is the proposed 9,825 cut to the ten below.
        c.main =
            merged(subjectDefaults(k),
                   {{"HorSorBoth", "F"},
                    {"RevDate", "3/15/2005"},
                    {"Casenum", "CASE 2005-17"},
                    {"G_Revenue", "$100,000"},
                    {"CaseType", "Investigatio"},
                    {"CaseType2", "Investigation"},
                    {"Prior", "2"},
                    {"NrvNum", "1234567"},
                    {"Mileage", "1,234,567"},
                    {"CtNum", "CT-1"},
                    {"SCAS_S", "10%"},
                    {"ADJ_G_Revenue_S", " $4,000"},
                    {"GrossRevCap_S", "$10,000"},
                    {"AssPenalty_S", " $9,820"},
                    {"Note", "Memo text"},
                    {"Unreduced", 21618},
                    {"ReduceMax", 20118},
                    {"ScoreHistory", 10},
                    {"TextHistory", "One prior enforcement action for a similar violation"},
                    {"CriteriaText", kSubjectLists + kSafetyLists},
                    {"SubjectText",
                     LB + "Gross Revenue Cap =     $10,000" + LB + LB + "Total Reducible Amount =    $20,118" + LB + LB
                         + "Total Reduction Amount =    $11,618" + LB + LB + "Total Penalty Proposed =  $9,825" + LB}});
        // DocFine is RecFine times DOCUMENTED: 4,012 x 2 = 8,024 for 390.001. Both rows are marked
        // Reduced. Their Reduced Fine line uses PevoMin 400 as the floor, followed by
        // kReducedParagraph.
        c.viols = {
            violationRow(
                k,
                {{"ViolGroup", "Brevan Violations"},
                 {"VKEY", "390.001"},
                 {"SECTION1_F", "391.11"},
                 {"RecFine", "$4,012"},
                 {"DOCUMENTED", "2"},
                 {"DocFine", "$8,024"},
                 {"EXTENT", "25%"},
                 {"Special", "High (3 Discovered out of 12 Checked = 25%)"},
                 {"GRAVITY", kGravity20},
                 {"Category", "Driver qualification and driving"},
                 {"VIOLCHKD", "12"},
                 {"VIOLDSCV", "3"},
                 {"VIOLTYPE", "NDRV"},
                 {"ViolNotes", "Checked in the field"},
                 {"CIRCUMSTANCES",
                  "Aggravating: the subject had been told of this violation before and did not correct it"},
                 {"PevoMin", 400},
                 {"MinFine", 1000},
                 {"MaxFine", 16864},
                 {"ScoreCircum", 10},
                 {"ScoreGravity", 20},
                 {"ScoreExtent", 15},
                 {"CriteriaScore", "45%"},
                 {"InitFine", 8951},
                 {"Reduced", true},
                 {"CalculationText",
                  formula("Calculated Fine = [(16864 - 1000) x 45% + 1000] x (1 + 10%) = 8951", 15864, 45, 7138, 1000,
                          8138, 10, 8951)
                      + "Reduced Fine =  8951 - [(8951 - 400) x 11618 / 20118] = 4012" + LB + kReducedParagraph + LB}}),
            violationRow(k,
                         {{"ViolGroup", "Brevan Violations"},
                          {"VKEY", "390.002"},
                          {"RecFine", "$1,801"},
                          {"DOCUMENTED", "1"},
                          {"DocFine", "$1,801"},
                          {"EXTENT", "5%"},
                          {"Special", "Low (1 Discovered out of 20 Checked = 5%)"},
                          {"GRAVITY", kGravity10},
                          {"Category", "Vehicle condition and maintenance"},
                          {"VIOLCHKD", "20"},
                          {"VIOLDSCV", "1"},
                          {"VIOLTYPE", "NVEH"},
                          {"PevoMin", 400},
                          {"MinFine", 1000},
                          {"MaxFine", 16864},
                          {"ScoreCircum", 0},
                          {"ScoreGravity", 10},
                          {"ScoreExtent", 5},
                          {"CriteriaScore", "15%"},
                          {"InitFine", 3716},
                          {"Reduced", true},
                          {"CalculationText",
                           formula("Calculated Fine = [(16864 - 1000) x 15% + 1000] x (1 + 10%) = 3716", 15864, 15,
                                   2379, 1000, 3379, 10, 3716)
                               + "Reduced Fine =  3716 - [(3716 - 400) x 11618 / 20118] = 1801" + LB + kReducedParagraph
                               + LB}})};
        all << c;
    }

    // Household goods: revenue 10,000,000 x 4% = 400,000, far above the total; nothing reduced.
    //   390.001 GEST: 10 + 25 + 15 = 50 points, 1,000 + 500 = 1,500 per count; 4 counts stay under
    //           its ceiling of 10,000, whose per-count share is 10,000 div 4 = 2,500.
    //   390.002 GDEL (statutory): 0 + 0 - 10 points print as 0%; 11,000 per count, floor 11,000.
    //   390.003 GTRF: no amounts, so 400 at both ends; not reducible; its 37-character
    //           description is cut to the 35 characters of Category.
    {
        const QString k = QStringLiteral("K-HHG");
        Case c{k,
               Subject{.revType = "C", .caseType = "G"},
               {Violation{.type = "GEST", .circumstances = 10, .harm = 25, .compensation = 15, .documented = 4},
                Violation{.type = "GDEL", .compensation = -10, .statutory = true},
                Violation{.type = "GTRF", .harm = 10}},
               {},
               {},
               {}};
        // GrossRevCap_S shows $17,400, the unreduced total 4 x 1,500 + 11,000 + 400, not the
        // $400,000 cap printed in SubjectText. In each fixed case here, GrossRevCap_S holds the
        // smaller of the cap and the unreduced total.
        c.main = merged(subjectDefaults(k),
                        {{"HorSorBoth", "G"},
                         {"G_Revenue", "$10,000,000"},
                         {"CaseType", "Investigatio"},
                         {"CaseType2", "Investigation"},
                         {"SCAS_S", "0%"},
                         {"ADJ_G_Revenue_S", "$400,000"},
                         {"GrossRevCap_S", "$17,400"},
                         {"AssPenalty_S", "$17,400"},
                         {"Unreduced", 17400},
                         {"ScoreHistory", 0},
                         {"TextHistory", "No prior enforcement action in the past six years"},
                         {"CriteriaText", kSubjectLists + kHouseholdGoodsLists},
                         {"SubjectText",
                          LB + "Gross Revenue Cap =    $400,000" + LB + LB + "Not reducible" + LB + LB + LB
                              + "Total Penalty Proposed = $17,400" + LB}});
        // Fields the three HHG rows share; each row merges its own fields over them.
        const QVariantMap hhg{{"ViolGroup", "Household Goods"},
                              {"GRAVITY", kGravity0},
                              {"EXTENT", "5%"},
                              {"Special", "Low (1 Discovered out of 20 Checked = 5%)"},
                              {"VIOLCHKD", "20"},
                              {"VIOLDSCV", "1"}};
        // Only GEST carries CapReg, 2,500, the 10,000 ceiling split over 4 counts; the other two
        // rows leave it null. GDEL is statutory, so its PevoMin equals MinFine, 11,000. GTRF has
        // equal ends, so its penalty range prints as 400 - 400 = 0.
        c.viols = {
            violationRow(k,
                         merged(hhg,
                                {{"VKEY", "390.001"},
                                 {"RecFine", "$1,500"},
                                 {"DOCUMENTED", "4"},
                                 {"DocFine", "$6,000"},
                                 {"Category", "HHG estimates"},
                                 {"VIOLTYPE", "GEST"},
                                 {"CIRCUMSTANCES", "Aggravating: the same practice affected several shippers"},
                                 {"HARM", "Moderate harm: financial loss, damaged goods, or a delay of several days"},
                                 {"COMPENSATION", "The shipper was not compensated"},
                                 {"PevoMin", 400},
                                 {"MinFine", 1000},
                                 {"MaxFine", 2000},
                                 {"ScoreHarm", 25},
                                 {"ScoreComp", 15},
                                 {"ScoreCircum", 10},
                                 {"CapReg", 2500},
                                 {"CriteriaScore", "50%"},
                                 {"InitFine", 1500},
                                 {"CalculationText",
                                  formula("Calculated Fine = [(2000 - 1000) x 50% + 1000] x (1 + 0%) = 1500", 1000, 50,
                                          500, 1000, 1500, 0, 1500)
                                      + LB}})),
            violationRow(k,
                         merged(hhg,
                                {{"VKEY", "390.002"},
                                 {"RecFine", "$11,000"},
                                 {"DOCUMENTED", "1"},
                                 {"DocFine", "$11,000"},
                                 {"Category", "HHG release of goods at delivery"},
                                 {"VIOLTYPE", "GDEL"},
                                 {"COMPENSATION", "The shipper was fully compensated before the review"},
                                 {"Statutory", true},
                                 {"PevoMin", 11000},
                                 {"MinFine", 11000},
                                 {"MaxFine", 44000},
                                 {"ScoreHarm", 0},
                                 {"ScoreComp", -10},
                                 {"ScoreCircum", 0},
                                 {"CriteriaScore", "0%"},
                                 {"InitFine", 11000},
                                 {"CalculationText",
                                  formula("Calculated Fine = [(44000 - 11000) x 0% + 11000] x (1 + 0%) = 11000", 33000,
                                          0, 0, 11000, 11000, 0, 11000)
                                      + LB}})),
            violationRow(k,
                         merged(hhg,
                                {{"VKEY", "390.003"},
                                 {"RecFine", "$400"},
                                 {"DOCUMENTED", "1"},
                                 {"DocFine", "$400"},
                                 {"Category", "HHG tariffs and published information"},
                                 {"VIOLTYPE", "GTRF"},
                                 {"HARM", "Minor harm: inconvenience or a small added cost to the shipper"},
                                 {"PevoMin", 400},
                                 {"MinFine", 400},
                                 {"MaxFine", 400},
                                 {"ScoreHarm", 10},
                                 {"ScoreComp", 0},
                                 {"ScoreCircum", 0},
                                 {"CriteriaScore", "10%"},
                                 {"InitFine", 400},
                                 {"CalculationText",
                                  formula("Calculated Fine = [(400 - 400) x 10% + 400] x (1 + 0%) = 400", 0, 10, 0, 400,
                                          400, 0, 400)
                                      + LB}}))};
        all << c;
    }

    // Individual review: revenue 50,000 x 4% = 2,000, so the individual least cap of 2,500 shows.
    //   390.001 EDRV: 1 of 1 is Low (5) in an individual case; 0 + 5 + 20 = 25 points;
    //           1,000 + 3,000 x 25% = 1,750.
    //   390.002 EHMI set to zero: 1 of 2 is High (15); 15 points; no part in the reduction texts.
    {
        const QString k = QStringLiteral("K-INDIV");
        Case c{k,
               Subject{.revType = "E", .caseType = "E", .revenue = 50000},
               {Violation{.type = "EDRV", .gravity = 20, .checked = 1},
                Violation{.type = "EHMI", .checked = 2, .zero = true}},
               {},
               {},
               {}};
        // The zeroed violation adds nothing. Unreduced, GrossRevCap_S and AssPenalty_S show only
        // EDRV's 1,750, which is below the individual least cap of 2,500 printed in SubjectText.
        // CaseType is "Individual" whole because it is shorter than 12 characters.
        c.main = merged(subjectDefaults(k),
                        {{"HorSorBoth", "E"},
                         {"G_Revenue", "$50,000"},
                         {"CaseType", "Individual"},
                         {"CaseType2", "Individual"},
                         {"SCAS_S", "0%"},
                         {"ADJ_G_Revenue_S", " $2,000"},
                         {"GrossRevCap_S", " $1,750"},
                         {"AssPenalty_S", " $1,750"},
                         {"Unreduced", 1750},
                         {"ScoreHistory", 0},
                         {"TextHistory", "No prior enforcement action in the past six years"},
                         {"CriteriaText", kSubjectLists + kSafetyLists},
                         {"SubjectText",
                          LB + "Gross Revenue Cap =      $2,500" + LB + LB + "Not reducible" + LB + LB + LB
                              + "Total Penalty Proposed =  $1,750" + LB}});
        // The zeroed EHMI row keeps its scores and extent but stores InitFine 0, $0 fines and a
        // fixed calculation text in place of the formula. Its violation was given no notes, so
        // ViolNotes holds "(Reduced to zero by user)".
        c.viols = {violationRow(k,
                                {{"ViolGroup", "Individual Viol"},
                                 {"VKEY", "390.001"},
                                 {"RecFine", "$1,750"},
                                 {"DOCUMENTED", "1"},
                                 {"DocFine", "$1,750"},
                                 {"EXTENT", "100%"},
                                 {"Special", "Low (1 Discovered out of 1 Checked - Individual or Single Incident)"},
                                 {"GRAVITY", kGravity20},
                                 {"Category", "Individual: driving and safety rules"},
                                 {"VIOLCHKD", "1"},
                                 {"VIOLDSCV", "1"},
                                 {"VIOLTYPE", "EDRV"},
                                 {"PevoMin", 400},
                                 {"MinFine", 1000},
                                 {"MaxFine", 4000},
                                 {"ScoreCircum", 0},
                                 {"ScoreGravity", 20},
                                 {"ScoreExtent", 5},
                                 {"CriteriaScore", "25%"},
                                 {"InitFine", 1750},
                                 {"CalculationText",
                                  formula("Calculated Fine = [(4000 - 1000) x 25% + 1000] x (1 + 0%) = 1750", 3000, 25,
                                          750, 1000, 1750, 0, 1750)
                                      + LB}}),
                   violationRow(k,
                                {{"ViolGroup", "Individual Viol"},
                                 {"VKEY", "390.002"},
                                 {"RecFine", "$0"},
                                 {"DOCUMENTED", "1"},
                                 {"DocFine", "$0"},
                                 {"EXTENT", "50%"},
                                 {"Special", "High (1 Discovered out of 2 Checked = 50%)"},
                                 {"GRAVITY", kGravity0},
                                 {"Category", "Individual: hazardous materials"},
                                 {"VIOLCHKD", "2"},
                                 {"VIOLDSCV", "1"},
                                 {"VIOLTYPE", "EHMI"},
                                 {"ViolNotes", "(Reduced to zero by user)"},
                                 {"Zero", true},
                                 {"PevoMin", 400},
                                 {"MinFine", 500},
                                 {"MaxFine", 10000},
                                 {"ScoreCircum", 0},
                                 {"ScoreGravity", 0},
                                 {"ScoreExtent", 15},
                                 {"CriteriaScore", "15%"},
                                 {"InitFine", 0},
                                 {"CalculationText", "(Penalty reduced to zero by Investigator)" + LB + LB}})};
        all << c;
    }

    // Single-incident review of kind 3 with the gross revenue unknown.
    //   390.001 HSHP: 1 of 1 Low (5) in a single incident; 15 points; 500 + Trunc(89,178 x 15%) = 13,876.
    //   390.002 OUHM: 3 of 10 High (15); 35 points; 1,000 + Trunc(5,552.4) = 6,552.
    {
        const QString k = QStringLiteral("K-SINGLE");
        Case c{k,
               Subject{.revType = "R", .caseType = "H", .grUnknown = true},
               {Violation{.type = "HSHP", .gravity = 10, .checked = 1},
                Violation{.type = "OUHM", .gravity = 20, .discovered = 3, .checked = 10}},
               {{"SINType", 3}},
               {},
               {}};
        // With the revenue unknown, ADJ_G_Revenue_S is absent and so must be null. GrossRevCap_S
        // reads N/A and the cap line reads Not Applicable. AssPenalty_S 20,420 is Unreduced 13,876
        // + 6,552 = 20,428 cut to the ten below, while SubjectText keeps 20,428. With SINType 3,
        // CaseType2 carries the longer single-incident description.
        c.main = merged(subjectDefaults(k),
                        {{"HorSorBoth", "H"},
                         {"G_Revenue", "Unknown"},
                         {"GrossRevCap_S", "N/A"},
                         {"GrUnknown", true},
                         {"CaseType", "Single Incid"},
                         {"CaseType2", "Single Incident: HM Package Inspection Program"},
                         {"SCAS_S", "0%"},
                         {"AssPenalty_S", "$20,420"},
                         {"Unreduced", 20428},
                         {"ScoreHistory", 0},
                         {"TextHistory", "No prior enforcement action in the past six years"},
                         {"CriteriaText", kSubjectLists + kSafetyLists},
                         {"SubjectText",
                          LB + "Gross Revenue Cap =  Not Applicable" + LB + LB + "Not reducible" + LB + LB + LB
                              + "Total Penalty Proposed = $20,428" + LB}});
        // HSHP: 89,178 x 15% = 13,376.7, truncated to 13,376, plus the 500 minimum gives 13,876.
        // OUHM: 3 of 10 is 30%, at or above 10%, so it is High.
        c.viols = {violationRow(k,
                                {{"ViolGroup", "HM Violations"},
                                 {"VKEY", "390.001"},
                                 {"RecFine", "$13,876"},
                                 {"DOCUMENTED", "1"},
                                 {"DocFine", "$13,876"},
                                 {"EXTENT", "100%"},
                                 {"Special", "Low (1 Discovered out of 1 Checked - Individual or Single Incident)"},
                                 {"GRAVITY", kGravity10},
                                 {"Category", "HM shipping papers and hazard notices"},
                                 {"VIOLCHKD", "1"},
                                 {"VIOLDSCV", "1"},
                                 {"VIOLTYPE", "HSHP"},
                                 {"PevoMin", 400},
                                 {"MinFine", 500},
                                 {"MaxFine", 89678},
                                 {"ScoreCircum", 0},
                                 {"ScoreGravity", 10},
                                 {"ScoreExtent", 5},
                                 {"CriteriaScore", "15%"},
                                 {"InitFine", 13876},
                                 {"CalculationText",
                                  formula("Calculated Fine = [(89678 - 500) x 15% + 500] x (1 + 0%) = 13876", 89178, 15,
                                          13376, 500, 13876, 0, 13876)
                                      + LB}}),
                   violationRow(k,
                                {{"ViolGroup", "HM Violations"},
                                 {"VKEY", "390.002"},
                                 {"RecFine", "$6,552"},
                                 {"DOCUMENTED", "1"},
                                 {"DocFine", "$6,552"},
                                 {"EXTENT", "30%"},
                                 {"Special", "High (3 Discovered out of 10 Checked = 30%)"},
                                 {"GRAVITY", kGravity20},
                                 {"Category", "HM safety permit"},
                                 {"VIOLCHKD", "10"},
                                 {"VIOLDSCV", "3"},
                                 {"VIOLTYPE", "OUHM"},
                                 {"PevoMin", 400},
                                 {"MinFine", 1000},
                                 {"MaxFine", 16864},
                                 {"ScoreCircum", 0},
                                 {"ScoreGravity", 20},
                                 {"ScoreExtent", 15},
                                 {"CriteriaScore", "35%"},
                                 {"InitFine", 6552},
                                 {"CalculationText",
                                  formula("Calculated Fine = [(16864 - 1000) x 35% + 1000] x (1 + 0%) = 6552", 15864,
                                          35, 5552, 1000, 6552, 0, 6552)
                                      + LB}})};
        all << c;
    }

    // Case type "A" (both kinds of lists): Section 222, an egregious crash, a zero penalty and a
    // fatal violation of a type without the egregious rule; none of them reducible.
    //   390.001 NHOS 222: 16,864 at both ends.   390.002 RKDL fatal, egregious: 12,695 at both ends.
    //   390.004 NVEH fatal: 60 + 5 = 65 points in 8,000..16,864: 8,000 + Trunc(5,761.6) = 13,761.
    {
        const QString k = QStringLiteral("K-222");
        Case c{k,
               Subject{.revType = "J", .caseType = "A"},
               {Violation{.type = "NHOS", .gravity = 10, .s222 = true},
                Violation{.type = "RKDL", .gravity = 60, .fatal = true},
                Violation{.type = "NDRV", .gravity = 10, .zero = true, .notes = "Agreed at the closing"},
                Violation{.type = "NVEH", .gravity = 60, .fatal = true}},
               {},
               {},
               {}};
        // CriteriaText carries both violation lists for case type A. Unreduced 43,320 is 16,864 +
        // 12,695 + 0 + 13,761, and since nothing is reducible the cap column equals that total.
        c.main = merged(subjectDefaults(k),
                        {{"HorSorBoth", "A"},
                         {"G_Revenue", "$10,000,000"},
                         {"CaseType", "Investigatio"},
                         {"CaseType2", "Investigation/Security Contact Review"},
                         {"SCAS_S", "0%"},
                         {"ADJ_G_Revenue_S", "$400,000"},
                         {"GrossRevCap_S", "$43,320"},
                         {"AssPenalty_S", "$43,320"},
                         {"Unreduced", 43320},
                         {"ScoreHistory", 0},
                         {"TextHistory", "No prior enforcement action in the past six years"},
                         {"CriteriaText", kSubjectLists + kSafetyLists + kHouseholdGoodsLists},
                         {"SubjectText",
                          LB + "Gross Revenue Cap =    $400,000" + LB + LB + "Not reducible" + LB + LB + LB
                              + "Total Penalty Proposed = $43,320" + LB}});
        // Fields the four rows share: one count at Low extent, 1 discovered of 20 checked, no
        // circumstances points.
        const QVariantMap low{{"ViolGroup", "Brevan Violations"},
                              {"EXTENT", "5%"},
                              {"DOCUMENTED", "1"},
                              {"Special", "Low (1 Discovered out of 20 Checked = 5%)"},
                              {"VIOLCHKD", "20"},
                              {"VIOLDSCV", "1"},
                              {"ScoreCircum", 0},
                              {"ScoreExtent", 5}};
        // The Section 222 and egregious rows have PevoMin, MinFine and MaxFine all equal, and a
        // fixed two-line text in place of the formula. The fatal NVEH row keeps the formula, with
        // the not-reducible note on its first line. The zeroed NDRV keeps the note its violation
        // was given rather than the default one.
        c.viols = {
            violationRow(
                k,
                merged(low,
                       {{"VKEY", "390.001"},
                        {"RecFine", "$16,864"},
                        {"DocFine", "$16,864"},
                        {"GRAVITY", kGravity10},
                        {"Category", "Hours of service limits"},
                        {"VIOLTYPE", "NHOS"},
                        {"222", true},
                        {"PevoMin", 16864},
                        {"MinFine", 16864},
                        {"MaxFine", 16864},
                        {"ScoreGravity", 10},
                        {"CriteriaScore", "15%"},
                        {"InitFine", 16864},
                        {"CalculationText",
                         "Penalty per charge = 16864" + LB
                             + "The proposed penalty has not been reduced based on consideration of your ability to "
                               "continue to do business because it is a required statutory maximum penalty under "
                               "Section 222 of the Motor Carrier Safety Improvement Act of 1999."
                             + LB}})),
            violationRow(
                k,
                merged(low,
                       {{"VKEY", "390.002"},
                        {"RecFine", "$12,695"},
                        {"DocFine", "$12,695"},
                        {"GRAVITY", kGravity60},
                        {"Category", "Records falsified to conceal"},
                        {"VIOLTYPE", "RKDL"},
                        {"Gravity_Fatal", true},
                        {"PevoMin", 12695},
                        {"MinFine", 12695},
                        {"MaxFine", 12695},
                        {"ScoreGravity", 60},
                        {"CriteriaScore", "65%"},
                        {"InitFine", 12695},
                        {"CalculationText",
                         "Penalty per charge = 12695" + LB
                             + "The proposed penalty has not been reduced based on consideration of your ability to "
                               "continue to do business because it is an Egregious HOS violation resulting in a crash."
                             + LB}})),
            violationRow(k,
                         merged(low,
                                {{"VKEY", "390.003"},
                                 {"RecFine", "$0"},
                                 {"DocFine", "$0"},
                                 {"GRAVITY", kGravity10},
                                 {"Category", "Driver qualification and driving"},
                                 {"VIOLTYPE", "NDRV"},
                                 {"Zero", true},
                                 {"ViolNotes", "Agreed at the closing"},
                                 {"PevoMin", 400},
                                 {"MinFine", 1000},
                                 {"MaxFine", 16864},
                                 {"ScoreGravity", 10},
                                 {"CriteriaScore", "15%"},
                                 {"InitFine", 0},
                                 {"CalculationText", "(Penalty reduced to zero by Investigator)" + LB + LB}})),
            violationRow(
                k,
                merged(low,
                       {{"VKEY", "390.004"},
                        {"RecFine", "$13,761"},
                        {"DocFine", "$13,761"},
                        {"GRAVITY", kGravity60},
                        {"Category", "Vehicle condition and maintenance"},
                        {"VIOLTYPE", "NVEH"},
                        {"PevoMin", 8000},
                        {"MinFine", 8000},
                        {"MaxFine", 16864},
                        {"ScoreGravity", 60},
                        {"CriteriaScore", "65%"},
                        {"InitFine", 13761},
                        {"CalculationText",
                         formula("Calculated Fine = [(16864 - 8000) x 65% + 8000] x (1 + 0%) = 13761 (Crash/HM "
                                 "Incident - not reducible)",
                                 8864, 65, 5761, 8000, 13761, 0, 13761)
                             + LB}}))};
        all << c;
    }

    // Small business (case type "B"): revenue 10,000,000 x 3.2% = 320,000.
    //   390.001 NDRV: 2 of 10 High (15) + 20 = 35 points; 1,000 + Trunc(5,552.4) = 6,552; x 80% = 5,241.6: 5,241.
    {
        const QString k = QStringLiteral("K-SMALL");
        Case c{k,
               Subject{.revType = "C", .caseType = "B", .sbrefa = true},
               {Violation{.type = "NDRV", .gravity = 20, .discovered = 2, .checked = 10}},
               {},
               {},
               {}};
        // SBREFA is true with a factor of 0.8. ADJ_G_Revenue_S is 3.2% of the revenue here, not
        // 4%. AssPenalty_S 5,240 is 5,241 cut to the ten below.
        c.main = merged(subjectDefaults(k),
                        {{"HorSorBoth", "B"},
                         {"G_Revenue", "$10,000,000"},
                         {"CaseType", "Investigatio"},
                         {"CaseType2", "Investigation"},
                         {"SCAS_S", "0%"},
                         {"SBREFA", true},
                         {"SBREFA_Factor", 0.8},
                         {"ADJ_G_Revenue_S", "$320,000"},
                         {"GrossRevCap_S", " $5,241"},
                         {"AssPenalty_S", " $5,240"},
                         {"Unreduced", 5241},
                         {"ScoreHistory", 0},
                         {"TextHistory", "No prior enforcement action in the past six years"},
                         {"CriteriaText", kSubjectLists + kSafetyLists},
                         {"SubjectText",
                          LB + "Gross Revenue Cap =    $320,000" + LB + LB + "Not reducible" + LB + LB + LB
                              + "Total Penalty Proposed =  $5,241" + LB}});
        // The small business line goes through formula()'s last argument, between the subject
        // factor line and the closing LB. InitFine, RecFine and Unreduced all take the value after
        // the 80% factor: 6,552 x 0.8 = 5,241.6, kept as 5,241.
        c.viols = {
            violationRow(k,
                         {{"ViolGroup", "Brevan Violations"},
                          {"VKEY", "390.001"},
                          {"RecFine", "$5,241"},
                          {"DOCUMENTED", "1"},
                          {"DocFine", "$5,241"},
                          {"EXTENT", "20%"},
                          {"Special", "High (2 Discovered out of 10 Checked = 20%)"},
                          {"GRAVITY", kGravity20},
                          {"Category", "Driver qualification and driving"},
                          {"VIOLCHKD", "10"},
                          {"VIOLDSCV", "2"},
                          {"VIOLTYPE", "NDRV"},
                          {"PevoMin", 400},
                          {"MinFine", 1000},
                          {"MaxFine", 16864},
                          {"ScoreCircum", 0},
                          {"ScoreGravity", 20},
                          {"ScoreExtent", 15},
                          {"CriteriaScore", "35%"},
                          {"InitFine", 5241},
                          {"CalculationText",
                           formula("Calculated Fine = [(16864 - 1000) x 35% + 1000] x (1 + 0%) x 80% = 5241", 15864, 35,
                                   5552, 1000, 6552, 0, 6552, LB + P20 + "Small business factor = 6552 x 80% = 5241")
                               + LB}})};
        all << c;
    }
    return all;
}

// Copies every field of the dataset's current record into a map keyed by field name. The caller
// positions the record first.
QVariantMap rowOf(const Dataset& ds)
{
    QVariantMap m;
    for (const QString& f : ds.fieldNames())
        m.insert(f, ds.value(f));
    return m;
}

// Rows read back for one key: the RepMain2 row, the RepViols2 rows and the R7A value from
// OverFlows.
struct ReportRows {
    QVariantMap main;
    QList<QVariantMap> viols;
    QVariant printedBy; // OverFlows R7A
};

// Opens the three report tables in the folder, each filtered on the key; RepMain2 and OverFlows
// use Revkey, RepViols2 uses REVKEY. Only the first matching record of RepMain2 and OverFlows is
// read, so an empty main map means no row was found. RepViols2 rows are collected in the dataset's
// order, which the tests treat as table order.
ReportRows reportRows(const QString& folder, const QString& key)
{
    TableStore store(folder);
    ReportRows r;
    Dataset main(store, QStringLiteral("main"));
    main.setTableName(QStringLiteral("RepMain2"));
    main.setFilter({{QStringLiteral("Revkey"), key}});
    main.open();
    if (!main.isEmpty())
        r.main = rowOf(main);
    Dataset viols(store, QStringLiteral("viols"));
    viols.setTableName(QStringLiteral("RepViols2"));
    viols.setFilter({{QStringLiteral("REVKEY"), key}});
    viols.open();
    for (viols.first(); !viols.eof(); viols.next())
        r.viols << rowOf(viols);
    Dataset over(store, QStringLiteral("over"));
    over.setTableName(QStringLiteral("OverFlows"));
    over.setFilter({{QStringLiteral("Revkey"), key}});
    over.open();
    // R7A is read only when an OverFlows row exists for the key. Otherwise printedBy stays invalid
    // and its toString() is empty.
    if (!over.isEmpty())
        r.printedBy = over.value(QStringLiteral("R7A"));
    return r;
}

// Null and invalid count as the same. An expected null matches only a null or invalid actual, and
// an actual null fails every other expectation. Numbers compare as doubles, so an expected 400
// matches a stored 400.0. A Bool must come back as a Bool. Everything else compares by its string
// form.
bool sameValue(const QVariant& actual, const QVariant& expected)
{
    const bool actualNull = actual.isNull() || !actual.isValid();
    if (expected.isNull() || !expected.isValid())
        return actualNull;
    if (actualNull)
        return false;
    switch (expected.typeId()) {
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::LongLong:
        return actual.toDouble() == expected.toDouble();
    case QMetaType::Bool:
        return actual.typeId() == QMetaType::Bool && actual.toBool() == expected.toBool();
    default:
        return actual.toString() == expected.toString();
    }
}

// Every stored field compared; a field the expected row does not name must be null.
void compareRow(const QString& what, const QVariantMap& actual, const QVariantMap& expected, bool wholeRow = true)
{
    // An empty map means reportRows() found no row for the key.
    QVERIFY2(!actual.isEmpty(), qPrintable(what + ": no row"));
    // Every expected field must exist as a stored column, so a misspelled key fails here instead
    // of passing as null.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(actual.contains(it.key()), qPrintable(what + ": no field " + it.key()));
    // Walks the stored fields, not the expected ones. With wholeRow, a field the expectation omits
    // gets an invalid expected value and must be null; without it, such fields are skipped.
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (!wholeRow && !expected.contains(it.key()))
            continue;
        const QVariant want = expected.value(it.key());
        QVERIFY2(sameValue(it.value(), want),
                 qPrintable(QStringLiteral("%1.%2: got [%3], expected [%4]")
                                .arg(what, it.key(), it.value().toString(), want.toString())));
    }
}

// Runs one preparation for `key` through a fresh Session, which ends when the function returns.
// The version given here is what OverFlows.R7A should hold afterwards.
void prepare(const QString& folder, const QString& key, const QString& version = kVersion)
{
    Session s(folder, key);
    s.state.ProgramVersion = version;
    PrepareReportData(s.dm);
}

// Adds the case's assessment and violations first, then writes each extra field of c.pevo into the
// assessment that now exists. The folder is returned for chaining; the callers here ignore it.
CalcFolder& arranged(CalcFolder& folder, const Case& c)
{
    folder.addAssessment(c.key, c.subject, c.violations);
    for (auto it = c.pevo.cbegin(); it != c.pevo.cend(); ++it)
        folder.setAssessmentField(c.key, it.key(), it.value());
    return folder;
}

// Money texts and Category as earlier versions declared them.
const std::pair<const char*, int> kEarlierWidths[] = {
    {"G_Revenue", 15},     {"MFP_S", 10},           {"MFPCap_S", 10},      {"ADJ_G_Revenue_S", 16},
    {"GrossRevCap_S", 16}, {"ABCap_S", 10},         {"AssPenalty_S", 8},   {"MFP_H", 10},
    {"MFPCap_H", 10},      {"ADJ_G_Revenue_H", 16}, {"GrossRevCap_H", 16}, {"ABCap_H", 10},
    {"AssPenalty_H", 8},   {"MFP_B", 10},           {"MFPCap_B", 10},      {"ADJ_G_Revenue_B", 16},
    {"GrossRevCap_B", 16}, {"ABCap_B", 10},         {"AssPenalty_B", 8},   {"RecFine", 10},
    {"DocFine", 10},       {"Category", 35}};

// CREATE TABLE text that SQLite keeps for `table` in the file. It is used to compare schemas and
// is the statement makeEarlier() edits.
QString tableSql(const QString& file, const QString& table)
{
    return scalarOnFile(file,
                        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table))
        .toString();
}

// Every stored value of the table, with its kind, in row order.
QString storedRows(const QString& file, const QString& table)
{
    QStringList values;
    // One quote() term per field of the current schema. In the row text each value shows its
    // SQLite type: text in quotes, numbers bare, NULL as NULL. An amount stored as text in one run
    // and as a number in another would therefore differ.
    for (const FieldDef& f : schema::findTable(table)->fields)
        values << QStringLiteral("quote(%1)").arg(quoted(f.name));
    // Rows are listed as rowid:values, one per line in rowid order, so a change of order, count or
    // any stored value changes the string.
    return scalarOnFile(file,
                        QStringLiteral("SELECT group_concat(rowid || ':' || %1, char(10)) FROM "
                                       "(SELECT rowid, * FROM %2 ORDER BY rowid)")
                            .arg(values.join(QStringLiteral(" || '|' || ")), quoted(table)))
        .toString();
}

// The table made again as an earlier version made it, rows kept: the fields of kEarlierWidths
// narrower, `key` its unique key, no index of its own.
void makeEarlier(const QString& file, const QString& table, const QStringList& key)
{
    // Starts from the table's current CREATE statement, so the columns keep their names and order,
    // and the INSERT ... SELECT * below copies them by position.
    QString sql = tableSql(file, table);
    // Sets each listed VARCHAR column back to its earlier width. Listed fields the table does not
    // have match nothing and are left alone.
    for (const auto& [field, width] : kEarlierWidths)
        sql.replace(QRegularExpression(QStringLiteral("\"%1\" VARCHAR\\(\\d+\\)").arg(QLatin1String(field))),
                    QStringLiteral("\"%1\" VARCHAR(%2)").arg(QLatin1String(field)).arg(width));
    // Adds a unique key just before the statement's final closing parenthesis, for example ',
    // UNIQUE ("REVKEY", "VKEY")' for RepViols2. An empty key, as for RepMain2, or a statement that
    // already holds UNIQUE is left unchanged.
    if (!key.isEmpty() && !sql.contains(QLatin1String("UNIQUE")))
        sql.insert(sql.size() - 1, QStringLiteral(", UNIQUE (\"%1\")").arg(key.join(QStringLiteral("\", \""))));
    // Renaming first frees the name for the edited statement. The existing indexes move with the
    // renamed table and are dropped together with it, which leaves the new table without an index.
    execOnFile(file, QStringLiteral("ALTER TABLE %1 RENAME TO old").arg(quoted(table)));
    execOnFile(file, sql);
    execOnFile(file, QStringLiteral("INSERT INTO %1 SELECT * FROM old").arg(quoted(table)));
    execOnFile(file, QStringLiteral("DROP TABLE old"));
}

} // namespace

// Each slot builds its own CalcFolder, so the tests share no stored data; only the locale set in
// initTestCase() is common to all.
class TstReportPreparation : public QObject {
    Q_OBJECT
private slots:
    // The expected rows are written in a US locale ("3/15/2005").
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void fixedAssessments_data();
    void fixedAssessments();
    void unguardedValues();
    void reducedWithNothingToShareOut();
    void grossRevenueCapLine_data();
    void grossRevenueCapLine();
    void secondPreparationGivesIdenticalRows();
    void failurePartWayKeepsThePreviousRows();
    void assessmentWithoutViolations();
    void storedFormat();
};

// One data row per fixed case, named by its key and carrying its position in cases().
void TstReportPreparation::fixedAssessments_data()
{
    QTest::addColumn<int>("index");
    const QList<Case> all = cases();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(qPrintable(all[i].key)) << i;
}

// Prepares the case in a fresh folder and compares the whole RepMain2 row and each RepViols2 row
// in order. Any stored field that appears or changes without being expected fails the test. The
// last check confirms OverFlows records the version that prepared the rows.
void TstReportPreparation::fixedAssessments()
{
    QFETCH(int, index);
    const Case c = cases()[index];
    CalcFolder folder;
    arranged(folder, c);
    prepare(folder.folder(), c.key);
    const ReportRows r = reportRows(folder.folder(), c.key);
    compareRow(QStringLiteral("RepMain2"), r.main, c.main);
    QCOMPARE(r.viols.size(), c.viols.size());
    for (int i = 0; i < c.viols.size(); ++i)
        compareRow(QStringLiteral("RepViols2[%1]").arg(i), r.viols[i], c.viols[i]);
    QCOMPARE(r.printedBy.toString(), kVersion);
}

// Values nothing guards against give a row, never a failure: no counts charged for a type with a
// ceiling, types without reference rows, scores not chosen yet (-1, in no criterion table). A stored count of 0 checked is made 1 when
// the recalculation saves the violation, so the ratio reads 1 of 1.
void TstReportPreparation::unguardedValues()
{
    CalcFolder folder;
    folder.addAssessment(QStringLiteral("K-EDGE"), Subject{.history = -1},
                         {Violation{.type = "NVEH", .discovered = 19, .checked = 200},
                          Violation{.type = "NVEH", .discovered = 21, .checked = 200},
                          Violation{.type = "NVEH", .discovered = 1, .checked = 0},
                          Violation{.type = "XXXX", .circumstances = -1, .gravity = -1},
                          Violation{.type = "GEST", .documented = 0}});
    prepare(folder.folder(), QStringLiteral("K-EDGE"));
    const ReportRows r = reportRows(folder.folder(), QStringLiteral("K-EDGE"));
    // History -1 matches no criterion row, so TextHistory stays null while the score itself is
    // stored.
    compareRow(QStringLiteral("RepMain2"), r.main, {{"TextHistory", QVariant()}, {"ScoreHistory", -1}}, false);
    QCOMPARE(r.viols.size(), 5);
    // In table order: "Brevan Violations" before "Household Goods".
    compareRow("9.5%", r.viols[0], {{"EXTENT", "10%"}, {"Special", "High (19 Discovered out of 200 Checked = 10%)"}},
               false);
    compareRow("10.5%", r.viols[1], {{"EXTENT", "10%"}, {"Special", "High (21 Discovered out of 200 Checked = 10%)"}},
               false);
    compareRow("nothing checked", r.viols[2],
               {{"EXTENT", "100%"}, {"Special", "High (1 Discovered out of 1 Checked = 100%)"}, {"VIOLCHKD", "1"}},
               false);
    // The unknown type has no category, no criterion texts and no CapReg, falls back to 400 at
    // both ends, and keeps Gravity_Fatal false.
    compareRow("unknown type and scores", r.viols[3],
               {{"VIOLTYPE", "XXXX"},
                {"Category", QVariant()},
                {"GRAVITY", QVariant()},
                {"CIRCUMSTANCES", QVariant()},
                {"MinFine", 400},
                {"MaxFine", 400},
                {"CapReg", QVariant()},
                {"Gravity_Fatal", false}},
               false);
    // With no counts, DOCUMENTED keeps the stored 0 and DocFine is $0, even though GEST has a
    // ceiling.
    compareRow("no counts charged", r.viols[4],
               {{"VIOLTYPE", "GEST"}, {"DOCUMENTED", "0"}, {"DocFine", "$0"}, {"CapReg", QVariant()}}, false);
}

// Every reducible violation already at its floor: the calculation reduces by nothing (ReduceMax 0)
// yet reports the total as reduced, because 25,761 is cut to 25,760. The gross revenue is empty.
//   390.001 NINS (statutory, 2,000..19,277, floor 2,000): -10 + 5 + 0 points count 0: 2,000 x 6 = 12,000.
//   390.002 NVEH fatal: 13,761, not reducible.  Reducible 12,000 over the least cap of 10,000.
void TstReportPreparation::reducedWithNothingToShareOut()
{
    CalcFolder folder;
    const QString k = QStringLiteral("K-FLOOR");
    folder.addAssessment(k, Subject{},
                         {Violation{.type = "NINS", .circumstances = -10, .documented = 6, .statutory = true},
                          Violation{.type = "NVEH", .gravity = 60, .fatal = true}});
    // REVENUE is cleared after the assessment is added, so the revenue reads $0 and the least cap
    // of 10,000 applies.
    folder.setAssessmentField(k, QStringLiteral("REVENUE"), QVariant());
    prepare(folder.folder(), k);
    const ReportRows r = reportRows(folder.folder(), k);
    // ReduceMax is 0 and SubjectText shows $0 for both the reducible and the reduction amounts.
    // AssPenalty_S 25,760 is the proposed 25,761 cut to the ten below.
    compareRow(QStringLiteral("RepMain2"), r.main,
               {{"G_Revenue", "$0"},
                {"ADJ_G_Revenue_S", "     $0"},
                {"GrossRevCap_S", "$10,000"},
                {"ReduceMax", 0},
                {"AssPenalty_S", "$25,760"},
                {"SubjectText",
                 LB + "Gross Revenue Cap =     $10,000" + LB + LB + "Total Reducible Amount =         $0" + LB + LB
                     + "Total Reduction Amount =         $0" + LB + LB + "Total Penalty Proposed = $25,761" + LB}},
               false);
    QCOMPARE(r.viols.size(), 2);
    // NINS stays at its floor of 2,000 and is still marked Reduced. Its Reduced Fine line prints
    // the zero capacity and excess as 0 / 0 and leaves the fine at 2,000.
    compareRow(
        QStringLiteral("NINS"), r.viols[0],
        {{"PevoMin", 2000},
         {"InitFine", 2000},
         {"RecFine", "$2,000"},
         {"DocFine", "$12,000"},
         {"Reduced", true},
         {"CriteriaScore", "0%"},
         {"CalculationText",
          formula("Calculated Fine = [(19277 - 2000) x 0% + 2000] x (1 + 0%) = 2000", 17277, 0, 0, 2000, 2000, 0, 2000)
              + "Reduced Fine =  2000 - [(2000 - 2000) x 0 / 0] = 2000" + LB + kReducedParagraph + LB}},
        false);
    // The fatal violation takes no part in the reduction: Reduced is null, not false.
    compareRow(QStringLiteral("NVEH"), r.viols[1], {{"Reduced", QVariant()}, {"InitFine", 13761}}, false);
}

// Revenue 50,000 x 4% = 2,000 is below both least caps: an individual review shows 2,500,
// an individual case type under another review 10,000.
void TstReportPreparation::grossRevenueCapLine_data()
{
    QTest::addColumn<QString>("revType");
    QTest::addColumn<QString>("caseType");
    QTest::addColumn<QString>("cap");
    // The cap column includes its padding. The amount is right-aligned in 11 characters, so
    // "$2,500" gets five leading spaces and "$10,000" four.
    QTest::newRow("individual review") << "E"
                                       << "E"
                                       << "     $2,500";
    QTest::newRow("individual case type only") << "C"
                                               << "E"
                                               << "    $10,000";
    QTest::newRow("other review") << "C"
                                  << "F"
                                  << "    $10,000";
}

void TstReportPreparation::grossRevenueCapLine()
{
    QFETCH(QString, revType);
    QFETCH(QString, caseType);
    QFETCH(QString, cap);
    CalcFolder folder;
    // A single zeroed violation keeps every total at zero, so only the cap chosen from revType and
    // caseType differs between the rows. Only the first line of SubjectText is checked.
    folder.addAssessment(QStringLiteral("K-CAP"), Subject{.revType = revType, .caseType = caseType, .revenue = 50000},
                         {Violation{.type = "TR01", .zero = true}});
    prepare(folder.folder(), QStringLiteral("K-CAP"));
    const QString text = reportRows(folder.folder(), QStringLiteral("K-CAP")).main.value("SubjectText").toString();
    QVERIFY2(text.startsWith(LB + "Gross Revenue Cap = " + cap + LB), qPrintable(text));
}

void TstReportPreparation::secondPreparationGivesIdenticalRows()
{
    CalcFolder folder;
    const QList<Case> all = cases();
    // K-HHG is prepared first so that another assessment already has rows. K-SAFETY is then
    // prepared twice: the second run must replace the first run's rows exactly, not add to them,
    // and must leave K-HHG's rows as they were.
    arranged(folder, all[0]);
    arranged(folder, all[1]);
    prepare(folder.folder(), all[1].key);
    const ReportRows other = reportRows(folder.folder(), all[1].key);
    prepare(folder.folder(), all[0].key);
    const ReportRows first = reportRows(folder.folder(), all[0].key);
    prepare(folder.folder(), all[0].key);
    const ReportRows second = reportRows(folder.folder(), all[0].key);
    QCOMPARE(second.main, first.main);
    QCOMPARE(second.viols, first.viols);
    // Another assessment's rows are left as they were.
    const ReportRows otherAfter = reportRows(folder.folder(), all[1].key);
    QCOMPARE(otherAfter.main, other.main);
    QCOMPARE(otherAfter.viols, other.viols);
}

// The second violation's row cannot be written (a trigger stands in for a failing disk):
// the error reaches the caller and the previous rows and version stay as they were.
void TstReportPreparation::failurePartWayKeepsThePreviousRows()
{
    CalcFolder folder;
    const Case c = cases()[0];
    arranged(folder, c);
    prepare(folder.folder(), c.key);
    const ReportRows before = reportRows(folder.folder(), c.key);
    // Renaming after the first preparation makes a later successful run visible in the Name field.
    folder.setAssessmentField(c.key, QStringLiteral("NAME"), QStringLiteral("RENAMED"));
    const QString viols = folder.file(QStringLiteral("RepViols2"));
    // The trigger lets 390.001 be inserted and aborts on 390.002, so one new row is already
    // written when the error comes. For the rows to match `before` afterwards, every write of that
    // run must be undone.
    execOnFile(viols,
               QStringLiteral("CREATE TRIGGER stop_second BEFORE INSERT ON RepViols2 WHEN NEW.VKEY = '390.002' "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    {
        Session s(folder.folder(), c.key);
        // Version 9.9 would show in OverFlows if the failed run had recorded it.
        s.state.ProgramVersion = QStringLiteral("9.9");
        // The error must leave PrepareReportData as a PevoError rather than being swallowed.
        QVERIFY_THROWS_EXCEPTION(PevoError, PrepareReportData(s.dm));
        // The module's report datasets are left closed, ready for the next print.
        QVERIFY(!s.dm.tRepMain.isOpen());
        QVERIFY(!s.dm.tRepViols.isOpen());
    }
    // The Session above has ended before the rows are read back.
    const ReportRows after = reportRows(folder.folder(), c.key);
    QCOMPARE(after.main, before.main);
    QCOMPARE(after.viols, before.viols);
    QCOMPARE(after.printedBy.toString(), kVersion);

    // With the trigger gone, the same folder prepares again and picks up the new name, both
    // violation rows and version 9.9.
    execOnFile(viols, QStringLiteral("DROP TRIGGER stop_second"));
    prepare(folder.folder(), c.key, QStringLiteral("9.9"));
    const ReportRows again = reportRows(folder.folder(), c.key);
    QCOMPARE(again.main.value("Name").toString(), QStringLiteral("RENAMED"));
    QCOMPARE(again.viols.size(), 2);
    QCOMPARE(again.printedBy.toString(), QStringLiteral("9.9"));
}

void TstReportPreparation::assessmentWithoutViolations()
{
    CalcFolder folder;
    // No violations: the main row is still written, with a $0 penalty padded to 7 characters, and
    // no RepViols2 row is written.
    folder.addAssessment(QStringLiteral("K-EMPTY"), Subject{}, {});
    prepare(folder.folder(), QStringLiteral("K-EMPTY"));
    const ReportRows r = reportRows(folder.folder(), QStringLiteral("K-EMPTY"));
    compareRow(QStringLiteral("RepMain2"), r.main,
               {{"Revkey", "K-EMPTY"},
                {"AssPenalty_S", "     $0"},
                {"SubjectText",
                 LB + "Gross Revenue Cap =    $400,000" + LB + LB + "Not reducible" + LB + LB + LB
                     + "Total Penalty Proposed =      $0" + LB}},
               false);
    QVERIFY(r.viols.isEmpty());
}

// A folder of earlier versions (narrower money texts and Category, RepViols2 keyed by section, no
// Section1_Group index) is brought up to date when opened: every row is kept, and amounts are then
// stored whole.
void TstReportPreparation::storedFormat()
{
    CalcFolder folder;
    const Case c = cases()[0];
    arranged(folder, c);
    prepare(folder.folder(), c.key);
    const QString main = folder.file(QStringLiteral("RepMain2"));
    const QString viols = folder.file(QStringLiteral("RepViols2"));
    // Stored rows of K-SAFETY, captured before the tables are rewritten, so the upgrade can be
    // shown to keep every value and its type.
    const QString mainRows = storedRows(main, QStringLiteral("RepMain2"));
    const QString violRows = storedRows(viols, QStringLiteral("RepViols2"));
    // RepMain2 gets only the narrower widths; RepViols2 also gets the unique key on REVKEY and
    // VKEY.
    makeEarlier(main, QStringLiteral("RepMain2"), {});
    makeEarlier(viols, QStringLiteral("RepViols2"), {QStringLiteral("REVKEY"), QStringLiteral("VKEY")});
    // Confirms the rewrite took effect, so the schema comparison below shows a real upgrade.
    QVERIFY(tableSql(viols, QStringLiteral("RepViols2")).contains(QStringLiteral("\"DocFine\" VARCHAR(10)")));

    // No points: 9,999 counts of 12,345, far below the revenue cap. Adding it opens the folder.
    folder.addAssessment(QStringLiteral("K-LARGE"), Subject{.revenue = 65e9},
                         {Violation{.type = "TT01", .circumstances = -10, .documented = 9999}});
    // After the folder is opened, both tables must match the current schema's CREATE statement
    // exactly.
    for (const QString& table : {QStringLiteral("RepMain2"), QStringLiteral("RepViols2")})
        QCOMPARE(tableSql(folder.file(table), table), createTableSql(*schema::findTable(table)));
    // The same rows, values and stored types as before the rewrite.
    QCOMPARE(storedRows(main, QStringLiteral("RepMain2")), mainRows);
    QCOMPARE(storedRows(viols, QStringLiteral("RepViols2")), violRows);
    // The Section1_Group index is made again on ViolGroup and SECTION1_F, both compared without
    // regard to case.
    QVERIFY(scalarOnFile(viols, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Section1_Group'"))
                .toString()
                .contains(QStringLiteral("(\"ViolGroup\" COLLATE NOCASE, \"SECTION1_F\" COLLATE NOCASE)")));

    // K-LARGE's amounts are longer than the earlier widths. DocFine is 12,345 x 9,999 =
    // 123,437,655, twelve characters against 10. AssPenalty_S is that amount cut to 123,437,650,
    // against 8. The revenue 65,000,000,000 x 4% = 2,600,000,000.
    prepare(folder.folder(), QStringLiteral("K-LARGE"));
    const ReportRows r = reportRows(folder.folder(), QStringLiteral("K-LARGE"));
    QCOMPARE(r.viols.size(), 1);
    QCOMPARE(r.viols[0].value("DocFine").toString(), QStringLiteral("$123,437,655"));
    QCOMPARE(r.main.value("AssPenalty_S").toString(), QStringLiteral("$123,437,650"));
    QCOMPARE(r.main.value("G_Revenue").toString(), QStringLiteral("$65,000,000,000"));
    QCOMPARE(r.main.value("ADJ_G_Revenue_S").toString(), QStringLiteral("$2,600,000,000"));
}

// Creates a QCoreApplication and runs every private slot of the test class in declaration order.
QTEST_GUILESS_MAIN(TstReportPreparation)
#include "tst_reportpreparation.moc"
