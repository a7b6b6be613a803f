#include "money/Money.h"

#include <QLocale>
#include <cmath>

namespace pevo {

namespace {
QString thousands(double whole) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(whole, 'f', 0); }
} // namespace

double roundHalfEven(double value)
{
    const double f = std::floor(value);
    const double diff = value - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

QString currencyText(double amount)
{
    const double whole = roundHalfEven(amount);
    return whole < 0 ? QStringLiteral("-$") + thousands(-whole) : QStringLiteral("$") + thousands(std::fabs(whole));
}

QString bracketedCurrencyText(double amount)
{
    const double whole = roundHalfEven(amount);
    return whole < 0 ? QStringLiteral("(") + thousands(-whole) + QStringLiteral(")")
                     : QStringLiteral("$") + thousands(std::fabs(whole));
}

} // namespace pevo
