#include "reports/FormulaBlock.h"

#include "calc/Precision.h"

#include <cmath>

namespace pevo {

namespace {

// Amounts in 1/10000 dollar, the unit the calculation rounds to; products in 128 bits.
using Units = long long;
__extension__ typedef __int128 Wide;
constexpr Units kUnit = 10000;

const QString kContinuation(20, QLatin1Char(' '));

Units toUnits(double dollars) { return static_cast<Units>(calc::ToUnits(dollars)); }

// Up to four decimals, trailing zeros dropped: 582.25, 30124.5, 1000.
QString unitsText(Units u)
{
    const Units a = u < 0 ? -u : u;
    QString t = QString::number(a / kUnit);
    if (const Units cents = a % kUnit; cents != 0) {
        QString frac = QStringLiteral("%1").arg(cents, 4, 10, QLatin1Char('0'));
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        t += QLatin1Char('.') + frac;
    }
    return u < 0 ? QLatin1Char('-') + t : t;
}

Units wholeDollars(Units u) { return u / kUnit * kUnit; } // toward zero

// num / den (den > 0) to the nearest unit, ties to even, as the calculation rounds.
Units roundedQuotient(Wide num, Wide den)
{
    Wide q = num / den, r = num % den;
    if (r < 0) {
        q -= 1;
        r += den;
    }
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        q += 1;
    return static_cast<Units>(q);
}

QString subjectFactorText(int s)
{
    return s < 0 ? QStringLiteral("(1 - %1%)").arg(-static_cast<long long>(s)) : QStringLiteral("(1 + %1%)").arg(s);
}

// The small-business factor in millionths (80% is 800000), so its percentage has four decimals.
Units factorMillionths(double factor) { return std::llround(factor * 1e6); }

} // namespace

QString factorPercentText(double factor) { return unitsText(factorMillionths(factor)) + QLatin1Char('%'); }

QString formulaBlock(const CalculationFigures& f, const ReportRun& run)
{
    const QString& br = kReportLineBreak;
    const QString line = br + kContinuation;
    const bool smallBusiness = run.smallBusinessFactor.has_value();
    const Units lo = toUnits(f.minFine), hi = toUnits(f.maxFine);
    const QString min = unitsText(lo), max = unitsText(hi), x = QString::number(f.points) + QLatin1Char('%');
    const QString s = subjectFactorText(run.subjectFactor);

    const Units range = hi - lo;
    const Units share = wholeDollars(static_cast<Units>(Wide(range) * f.points / 100));
    const Units base = share + lo;
    const Units subject = roundedQuotient(Wide(base) * (100 + run.subjectFactor), 100);
    Units value = subject;
    QString sbPercent;
    if (smallBusiness) {
        const Units millionths = factorMillionths(*run.smallBusinessFactor);
        sbPercent = unitsText(millionths) + QLatin1Char('%');
        value = roundedQuotient(Wide(subject) * millionths, 1'000'000);
    }

    QString t = br + QStringLiteral("Calculated Fine = [(") + max + QStringLiteral(" - ") + min + QStringLiteral(") x ")
        + x + QStringLiteral(" + ") + min + QStringLiteral("] x ") + s
        + (smallBusiness ? QStringLiteral(" x ") + sbPercent : QString()) + QStringLiteral(" = ")
        + unitsText(wholeDollars(value));
    if (f.fatal)
        t += QStringLiteral(" (Crash/HM Incident - not reducible)");
    t += line + QStringLiteral("Penalty Range = ") + max + QStringLiteral(" - ") + min + QStringLiteral(" = ")
        + unitsText(range);
    t += line + QStringLiteral("Violation factor = ") + unitsText(range) + QStringLiteral(" x ") + x
        + QStringLiteral(" = ") + unitsText(share);
    t += line + QStringLiteral("Add range minimum = ") + unitsText(share) + QStringLiteral(" + ") + min
        + QStringLiteral(" = ") + unitsText(base);
    // The small-business step works on the amount with its cents; otherwise it is cut here.
    t += line + QStringLiteral("Subject factor = ") + unitsText(base) + QStringLiteral(" x ") + s
        + QStringLiteral(" = ") + unitsText(smallBusiness ? subject : wholeDollars(subject));
    if (smallBusiness)
        t += line + QStringLiteral("Small business factor = ") + unitsText(subject) + QStringLiteral(" x ") + sbPercent
            + QStringLiteral(" = ") + unitsText(wholeDollars(value));

    // The range maximum first, then the floor: the minimum fine, or the range minimum for a
    // statutory, Section 222 or fatal violation.
    const bool ownFloor = !f.statutory && !f.section222 && !f.fatal;
    const Units floor = ownFloor ? Units(run.programMinimumFine) * kUnit : lo;
    Units kept = value;
    QString limit;
    if (value > hi) {
        kept = hi;
        limit = QStringLiteral("Limited to Range Max = ");
    } else if (value < floor) {
        kept = floor;
        limit = ownFloor ? QStringLiteral("Raised to Min Fine = ") : QStringLiteral("Raised to Range Min = ");
    }
    if (!limit.isEmpty()) {
        t += line + limit + unitsText(kept);
        if (wholeDollars(kept) != kept)
            t += QStringLiteral(" (whole dollars: %1)").arg(unitsText(wholeDollars(kept)));
    }
    long long perCharge = static_cast<long long>(kept / kUnit);
    if (f.ceiling && !f.section222 && f.documented > 0 && Wide(perCharge) * f.documented > *f.ceiling) {
        perCharge = *f.ceiling / f.documented;
        t += line
            + QStringLiteral("Limited to Statutory Max = %1 / %2 = %3")
                  .arg(*f.ceiling)
                  .arg(f.documented)
                  .arg(perCharge);
    }
    // The calculation's binary arithmetic can come out a dollar lower than the decimal figures.
    if (perCharge != f.initFine)
        t += line + QStringLiteral("Rounded Fine = ") + QString::number(f.initFine);
    return t + br;
}

} // namespace pevo
