#pragma once

#include <cmath>
#include <limits>

namespace pevo::calc {

// The penalty figures agree to the dollar only with a 64-bit significand between the
// roundings (1,000 at 39 points is 389, not 390); refuse to build anywhere else.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the fine calculation needs long double with a 64-bit significand (x87 extended)");

using Extended = long double;

// Nearest whole number, ties to even; independent of the current rounding mode.
inline Extended RoundHalfEven(Extended x)
{
    const Extended f = std::floor(x);
    const Extended diff = x - f; // exact: f and x share their leading bits
    if (diff > 0.5L)
        return f + 1;
    if (diff < 0.5L)
        return f;
    return std::fmod(f, 2.0L) == 0 ? f : f + 1;
}

// Whole number toward zero.
inline Extended Trunc(Extended x) { return std::trunc(x); }

// Amounts to 1/10000 dollar are handled as whole numbers of that unit.
constexpr Extended kUnitsPerDollar = 10000.0L;

// Rounds a dollar amount to whole units of 1/10000.
inline Extended ToUnits(double dollars) { return RoundHalfEven(Extended(dollars) * kUnitsPerDollar); }

} // namespace pevo::calc
