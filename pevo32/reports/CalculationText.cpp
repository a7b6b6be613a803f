/*
 * Builds the calculation text printed for one violation and, when it is the first reducible
 * violation of a run, the run's reduction texts. The body is one of four: a Section 222 paragraph,
 * an egregious-crash paragraph, a zero-penalty note, or the formula lines from formulaBlock. A
 * reducible violation then gets a reduced-fine or rounded-fine line. Reduced amounts are worked in
 * 128-bit integers so that products of dollar amounts cannot overflow.
 */
#include "reports/CalculationText.h"

#include "money/Money.h"
#include "reports/FormulaBlock.h"
#include "reports/ReportFormats.h"

namespace pevo {

namespace {

const QString kSection222Paragraph =
    QStringLiteral("The proposed penalty has not been reduced based on consideration of your ability "
                   "to continue to do business because it is a required statutory maximum penalty under "
                   "Section 222 of the Motor Carrier Safety Improvement Act of 1999.");
const QString kEgregiousParagraph =
    QStringLiteral("The proposed penalty has not been reduced based on consideration of your ability to "
                   "continue to do business because it is an Egregious HOS violation resulting in a crash.");
const QString kReducedParagraph =
    QStringLiteral("The proposed penalty has been reduced proportionately based on a consideration "
                   "of your ability to continue to do business and the applicable statutory and/or "
                   "administrative minimum and statutory maximum civil penalties.");

QString n(long long v) { return QString::number(v); }

// Rounds with roundHalfEven to a whole number, so stored double amounts compare exactly with the
// integer fines.
long long whole(double dollars) { return static_cast<long long>(roundHalfEven(dollars)); }

// The reduced penalty the proportional share gives, cut toward zero; worked in whole numbers so
// that the printed line holds exactly. With nothing to share out (ReduceMax 0) the penalty keeps
// its initial amount rather than dividing by zero.
long long reducedFine(const CalculationFigures& f, const ReportRun& run)
{
    if (run.reduceMax == 0)
        return f.initFine;
    __extension__ typedef __int128 Wide; // the products need more than 64 bits
    const Wide init = f.initFine;
    // The formula initFine - (initFine - floor) x ReductionAmount / reduceMax is put over one
    // denominator: initFine 1000, floor 500, amount 200 and max 1000 give 1,000,000 - 100,000 =
    // 900,000.
    const Wide num = init * run.reduceMax - (init - whole(f.pevoMin)) * run.ReductionAmount;
    // Integer division cuts toward zero, so 900,000 / 1000 prints 900 and any remainder is
    // dropped.
    return static_cast<long long>(num / run.reduceMax);
}

} // namespace

CalculationText violationCalculationText(const CalculationFigures& f, ReportRun& run)
{
    const QString& br = kReportLineBreak;
    const QString min = numberText(f.minFine), max = numberText(f.maxFine);
    CalculationText out;
    QString& t = out.text;
    // The first flag that is set picks the body, so a violation that is both Section 222 and zero
    // shows the Section 222 paragraph.
    if (f.section222)
        t = QStringLiteral("Penalty per charge = ") + max + br + kSection222Paragraph;
    else if (f.egregiousCrash)
        t = QStringLiteral("Penalty per charge = ") + max + br + kEgregiousParagraph;
    else if (f.zero)
        t = QStringLiteral("(Penalty reduced to zero by Investigator)") + br;
    else
        t = formulaBlock(f, run);

    // min and max are compared as their printed text, so equal amounts make the violation not
    // reducible.
    const bool reducible = !f.fatal && !f.section222 && min != max && !f.zero;
    if (reducible) {
        // Only the first reducible violation writes these texts; later violations find them
        // already set.
        if (run.ReductionText.isEmpty())
            run.ReductionText =
                QStringLiteral("Total Reduction Amount = ") + moneyText(double(run.ReductionAmount), 10);
        if (run.ReducibleText.isEmpty())
            run.ReducibleText = QStringLiteral("Total Reducible Amount = ");
        const long long fines = whole(f.fines);
        if (run.finesReduced) {
            const long long reduced = reducedFine(f, run);
            t += QStringLiteral("Reduced Fine =  ") + n(f.initFine) + QStringLiteral(" - [(") + n(f.initFine)
                + QStringLiteral(" - ") + numberText(f.pevoMin) + QStringLiteral(") x ") + n(run.ReductionAmount)
                + QStringLiteral(" / ") + n(run.reduceMax) + QStringLiteral("] = ") + n(reduced);
            if (reduced != fines)
                t += br + QStringLiteral("Rounded Fine = ") + numberText(f.fines);
            t += br + kReducedParagraph;
            out.reduced = true;
        } else if (f.initFine != fines && f.initFine / 10 == fines / 10) {
            // Without a reduction, the rounded line shows only when the fines differ within the
            // same ten: 1004 and 1000 print it, but 1050 and 1000 do not.
            t += QStringLiteral("Rounded Fine = ") + numberText(f.fines) + br;
        }
    }
    t += br;
    return out;
}

} // namespace pevo
