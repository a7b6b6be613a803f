/*
 * Builds one RepViols2 row from the violation at the current row of the report query. It copies
 * the violation's columns and turns its scores into lookup texts. It works out the extent
 * percentage and sentence, the points total, the floor fine and the per-count share of the type's
 * ceiling, then hands these figures with the run to violationCalculationText. The run supplies the
 * assessment key, the single-incident flag and the program minimum. That call is the only one here
 * that receives the run for writing. Fields that do not apply are left out of the row instead of
 * being stored empty.
 */
#include "reports/ReportViolation.h"

#include "calc/Precision.h"
#include "money/Money.h"
#include "reports/CalculationText.h"
#include "reports/ReportFormats.h"
#include "reports/ReportLookups.h"
#include "schema/ReportFields.h"
#include "tables/Dataset.h"

#include <algorithm>

namespace pevo {

namespace V = fields::RepViols2;

QString violationGroup(const QString& violType)
{
    // Only the first letter decides, in the order E, G, H. "OUHM" is the one whole code sent to
    // the HM group. An empty or unlisted type falls through to the last group.
    const QString first = violType.left(1);
    if (first == QLatin1String("E"))
        return QStringLiteral("Individual Viol");
    if (first == QLatin1String("G"))
        return QStringLiteral("Household Goods");
    if (first == QLatin1String("H") || violType == QLatin1String("OUHM"))
        return QStringLiteral("HM Violations");
    return QStringLiteral("Brevan Violations");
}

long long extentPercent(int discovered, int checked)
{
    if (checked == 0)
        return 0;
    // The product is formed in Extended before dividing, so the fraction survives until rounding,
    // and ties go to even. For example, 1 of 8 is 12.5, giving 12, and 3 of 8 is 37.5, giving 38.
    return static_cast<long long>(calc::RoundHalfEven(calc::Extended(100) * discovered / checked));
}

QString extentSentence(int discovered, int checked, bool oneOfOneLow)
{
    // With one checked and the run's individual or single-incident flag set, the fixed Low text is
    // used whatever was discovered. Otherwise the rounded percent decides: 19 of 200 is 9.5, which
    // rounds to 10 and reads High. With nothing checked the text reads "Low (0 Discovered out of 0
    // Checked = 0%)".
    if (checked == 1 && oneOfOneLow)
        return QStringLiteral("Low (1 Discovered out of 1 Checked - Individual or Single Incident)");
    const long long percent = extentPercent(discovered, checked);
    return (percent < 10 ? QStringLiteral("Low") : QStringLiteral("High"))
        + QStringLiteral(" (%1 Discovered out of %2 Checked = %3%)").arg(discovered).arg(checked).arg(percent);
}

ReportRow PrepareReportViolation(const Dataset& row, ReportRun& run, ReportLookups& lookups)
{
    // Each column is read once here so the row, the scores and the calculation figures all use the
    // same values.
    const QString type = row.str(QStringLiteral("VIOLTYPE"));
    const bool householdGoods = type.startsWith(QLatin1Char('G'));
    const bool section222 = row.boolean(QStringLiteral("222"));
    const bool zero = row.boolean(QStringLiteral("Zero"));
    const bool fatal = row.str(QStringLiteral("Gravity_Fatal")) == QLatin1String("Y");
    const double fines = row.number(QStringLiteral("FINES"));
    const int documented = row.integer(QStringLiteral("DOCUMENTED"));
    const int discovered = row.integer(QStringLiteral("VIOLDSCV"));
    const int checked = row.integer(QStringLiteral("VIOLCHKD"));
    const int circumstances = row.integer(QStringLiteral("CIRCUMSTANCES"));
    const int harm = row.integer(QStringLiteral("HARM"));
    const int compensation = row.integer(QStringLiteral("COMPENSATION"));
    const int gravity = row.integer(QStringLiteral("Gravity"));
    const int extent = row.integer(QStringLiteral("EXTENT"));
    const double minFine = row.number(QStringLiteral("MinFine"));
    const double maxFine = row.number(QStringLiteral("MaxFine"));
    const QVariant statutory = row.value(QStringLiteral("Statutory"));

    // DocFine rounds the fine to whole dollars before multiplying by the count, so 1250.5 charged
    // 3 times gives 1250 × 3 = 3750. The harm and compensation texts are looked up for every type,
    // not only household goods.
    ReportRow r{
        {V::REVKEY, run.revKey},
        {V::VKEY, row.value(QStringLiteral("VKEY"))},
        {V::ViolGroup, violationGroup(type)},
        {V::SECTION1_F, row.value(QStringLiteral("SECTION1_F"))},
        {V::SECTION2_F, row.value(QStringLiteral("SECTION2_F"))},
        {V::RecFine, wholeDollarText(fines)},
        {V::DOCUMENTED, countText(row.value(QStringLiteral("DOCUMENTED")))},
        {V::DocFine, wholeDollarText(roundHalfEven(fines) * documented)},
        {V::CIRCUMSTANCES,
         lookups.criterionText(
             householdGoods ? QStringLiteral("CircumstancesHHGLU") : QStringLiteral("CircumstancesLU"), circumstances)},
        {V::EXTENT, QString::number(extentPercent(discovered, checked)) + QLatin1Char('%')},
        {V::Special, extentSentence(discovered, checked, run.individualOrSingleIncident)},
        {V::HARM, lookups.householdGoodsText(QStringLiteral("M"), harm)},
        {V::COMPENSATION, lookups.householdGoodsText(QStringLiteral("P"), compensation)},
        {V::GRAVITY, lookups.criterionText(QStringLiteral("GravityLU"), gravity)},
        {V::DESCRIPTN, row.value(QStringLiteral("DESCRIPTN"))},
        {V::VIOLCHKD, countText(row.value(QStringLiteral("VIOLCHKD")))},
        {V::VIOLDSCV, countText(row.value(QStringLiteral("VIOLDSCV")))},
        {V::NDSCV, countText(row.value(QStringLiteral("NDSCV")))},
        {V::VIOLTYPE, type},
        {V::ViolNotes, row.value(QStringLiteral("ViolNotes"))},
        {V::Section222, row.value(QStringLiteral("222"))},
        {V::Zero, row.value(QStringLiteral("Zero"))},
        {V::Statutory, statutory},
    };

    // Category is added only when the type has a description, and the deliberate record-keeping
    // wording is respelled.
    if (const auto description = lookups.typeDescription(type))
        r.append({V::Category,
                  description->contains(QLatin1String("Record Keeping (Deliberate)"))
                      ? QStringLiteral("Recordkeeping (Deliberate)")
                      : *description});

    // The stored Gravity_Fatal is true only for a fatal crash of a type the lookups mark
    // egregious. The raw fatal flag still chooses pevoMin and goes to the calculation text.
    const bool egregiousCrash = fatal && lookups.isEgregious(type);
    r.append({V::Gravity_Fatal, egregiousCrash});

    // The two scores a type is not graded on stay empty.
    int points = circumstances;
    // Household goods add harm and compensation and other types add gravity and extent;
    // circumstances always counts. A negative sum is raised to 0, so circumstances -10 with
    // gravity 5 and extent 0 gives 0 points.
    if (householdGoods) {
        r.append({V::ScoreHarm, harm});
        r.append({V::ScoreComp, compensation});
        points += harm + compensation;
    } else {
        r.append({V::ScoreGravity, gravity});
        r.append({V::ScoreExtent, extent});
        points += gravity + extent;
    }
    r.append({V::ScoreCircum, circumstances});
    points = std::max(0, points);

    // The stored minimum and maximum are whole dollars, but the calculation text gets the
    // unrounded row values.
    const double minWhole = roundHalfEven(minFine);
    r.append({V::MinFine, minWhole});
    r.append({V::MaxFine, roundHalfEven(maxFine)});
    // The floor fine is the row's minimum fine for a fatal or 222 violation and the row's PevoMin
    // for a statutory one. Every other violation gets the program minimum.
    double pevoMin = run.programMinimumFine;
    if (fatal || section222)
        pevoMin = minWhole;
    else if (statutory.toBool())
        pevoMin = roundHalfEven(row.number(QStringLiteral("PevoMin")));
    r.append({V::PevoMin, pevoMin});

    std::optional<long long> ceiling;
    if (const auto money = lookups.ceiling(type))
        ceiling = static_cast<long long>(roundHalfEven(*money));
    // No counts charged leaves no per-count share of the ceiling; whole dollars divided toward zero.
    if (!section222 && !egregiousCrash && documented != 0 && ceiling) {
        // For example, a 10000 ceiling over 3 counts stores 3333.
        const long long share = *ceiling / documented;
        r.append({V::CapReg, double(share)});
    }

    // pevoMin is already rounded, and the ceiling stays empty when the type has none.
    const CalculationText text =
        violationCalculationText(CalculationFigures{.section222 = section222,
                                                    .egregiousCrash = egregiousCrash,
                                                    .zero = zero,
                                                    .fatal = fatal,
                                                    .minFine = minFine,
                                                    .maxFine = maxFine,
                                                    .points = points,
                                                    .initFine = row.integer(QStringLiteral("InitFine")),
                                                    .fines = fines,
                                                    .pevoMin = pevoMin,
                                                    .statutory = statutory.toBool(),
                                                    .documented = documented,
                                                    .ceiling = ceiling},
                                 run);
    r.append({V::CalculationText, text.text});
    // The points appear as a percentage, so 35 points reads "35%".
    r.append({V::CriteriaScore, QString::number(points) + QLatin1Char('%')});
    r.append({V::InitFine, row.value(QStringLiteral("InitFine"))});
    // Reduced is written only when the text marks the violation reduced; otherwise the field is
    // absent from the row.
    if (text.reduced)
        r.append({V::Reduced, true});
    return r;
}

} // namespace pevo
