#include "reports/CalculationText.h"

#include "calc/Precision.h"
#include "money/Money.h"
#include "reports/ReportFormats.h"

namespace pevo {

namespace {

const QString kContinuation(20, QLatin1Char(' '));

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

long long whole(double dollars) { return static_cast<long long>(roundHalfEven(dollars)); }

QString formulaBlock(const CalculationFigures& f, const ReportRun& run, const QString& min, const QString& max)
{
    const QString& br = kReportLineBreak;
    const QString s = n(run.subjectFactor) + QLatin1Char('%');
    const long long lo = whole(f.minFine), hi = whole(f.maxFine);
    const long long range = hi - lo;
    const long long violation = range * f.points / 100;
    const long long added = violation + lo;
    const long long subject = added * (run.subjectFactor + 100) / 100;
    QString t = br + QStringLiteral("Calculated Fine = [(") + max + QStringLiteral(" - ") + min + QStringLiteral(") x ")
        + n(f.points) + QStringLiteral("% + ") + min + QStringLiteral("] x (1 + ") + s + QLatin1Char(')')
        + run.SmallBusinessText + QStringLiteral(" = ") + n(f.initFine);
    if (f.fatal)
        t += QStringLiteral(" (Crash/HM Incident - not reducible)");
    t += br + kContinuation + QStringLiteral("Penalty Range = ") + max + QStringLiteral(" - ") + min
        + QStringLiteral(" = ") + n(range);
    t += br + kContinuation + QStringLiteral("Violation factor = ") + n(range) + QStringLiteral(" x ") + n(f.points)
        + QStringLiteral("% = ") + n(violation);
    t += br + kContinuation + QStringLiteral("Add range minimum = ") + n(violation) + QStringLiteral(" + ") + min
        + QStringLiteral(" = ") + n(added);
    t += br + kContinuation + QStringLiteral("Subject factor = ") + n(added) + QStringLiteral(" x (1 + ") + s
        + QStringLiteral(") = ") + n(subject);
    // The small-business line names 80% whatever factor is configured; the first line shows the real one.
    if (!run.SmallBusinessText.isEmpty())
        t += br + kContinuation + QStringLiteral("Small business factor = ") + n(subject) + QStringLiteral(" x 80% = ")
            + n(f.initFine);
    return t + br;
}

// The reduced penalty the calculation's proportional share gives. With nothing to share out
// (ReduceMax 0) the penalty keeps its initial amount rather than dividing by zero.
long long reducedFine(const CalculationFigures& f, const ReportRun& run)
{
    if (run.reduceMax == 0)
        return f.initFine;
    using calc::Extended;
    const Extended init = f.initFine;
    return static_cast<long long>(
        calc::Trunc(init - (init - Extended(f.pevoMin)) * Extended(run.ReductionAmount) / Extended(run.reduceMax)));
}

} // namespace

CalculationText violationCalculationText(const CalculationFigures& f, ReportRun& run)
{
    const QString& br = kReportLineBreak;
    const QString min = numberText(f.minFine), max = numberText(f.maxFine);
    CalculationText out;
    QString& t = out.text;
    if (f.section222)
        t = QStringLiteral("Penalty per charge = ") + max + br + kSection222Paragraph;
    else if (f.egregiousCrash)
        t = QStringLiteral("Penalty per charge = ") + max + br + kEgregiousParagraph;
    else if (f.zero)
        t = QStringLiteral("(Penalty reduced to zero by Investigator)") + br;
    else
        t = formulaBlock(f, run, min, max);

    const bool reducible = !f.fatal && !f.section222 && min != max && !f.zero;
    if (reducible) {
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
            t += QStringLiteral("Rounded Fine = ") + numberText(f.fines) + br;
        }
    }
    t += br;
    return out;
}

} // namespace pevo
