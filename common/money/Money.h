#pragma once

#include <QString>

namespace pevo {

// Money as every page and the report show it: whole dollars with thousands separators, rounded
// to the nearest dollar with ties to even. An amount that rounds to nothing shows as "$0",
// never as a negative zero.

// Nearest whole number, ties to even, whatever the current rounding mode.
double roundHalfEven(double value);

// "$###,###,###,##0": "-$2,500" below zero.
QString currencyText(double amount);

// "$,0;(,0)": "(2,500)" below zero.
QString bracketedCurrencyText(double amount);

// A money text as displayed ("$12,345", "($500)") turned back into its value; a text that is no
// number counts as 0.
double Convert(const QString& text);
// The report's figures. A whole-number text is written with two decimals and thousands
// separators and then cut before the decimal point, so cents are dropped, not rounded:
// 1234.99 gives "1,234". The whole-dollar text puts "$" in front ("$1,234", "$-1").
QString wholeNumberText(double amount);
QString wholeDollarText(double amount);

// currencyText padded on the left with spaces to at least `width` characters.
QString moneyText(double amount, int width);

} // namespace pevo
