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

double Convert(const QString& text)
{
    QString s = text;
    if (const int i = s.indexOf(QLatin1Char('$')); i >= 0)
        s = s.mid(i + 1);
    if (const int i = s.indexOf(QLatin1Char('(')); i >= 0)
        s = s.mid(i + 1);
    if (const int i = s.indexOf(QLatin1Char(')')); i >= 0)
        s = s.left(i);
    // Each comma goes with the text after it cut to 20 characters: stored texts rely on it.
    for (int i = s.indexOf(QLatin1Char(',')); i >= 0; i = s.indexOf(QLatin1Char(',')))
        s = s.left(i) + s.mid(i + 1, 20);
    s = s.trimmed();
    bool ok = false;
    double v = QLocale::system().toDouble(s, &ok);
    if (!ok)
        v = QLocale::c().toDouble(s, &ok);
    // A text that is no number counts as nothing rather than stopping the page that asked.
    return ok ? v : 0.0;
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
