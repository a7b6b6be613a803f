#include "money/Money.h"

#include <QLocale>
#include <cmath>

namespace pevo {

namespace {
QLocale moneyLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }
QString thousands(double whole) { return moneyLocale().toString(whole, 'f', 0); }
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

QString wholeNumberText(double amount)
{
    const QLocale l = moneyLocale();
    const QString s = l.toString(amount, 'f', 2);
    return s.left(s.indexOf(l.decimalPoint()));
}

QString wholeDollarText(double amount) { return QStringLiteral("$") + wholeNumberText(amount); }

QString moneyText(double amount, int width) { return currencyText(amount).rightJustified(width); }

} // namespace pevo
