#pragma once

// What the pages let a user store in the fields the calculation reads. A stored value outside
// these (written by another tool, or damaged) is refused by the calculation, never calculated.

namespace pevo {

// The largest gross revenue the Subject page takes.
constexpr double kRevenueLimit = 65000000000.0;
// The largest count of discovered, checked or documented violations.
constexpr int kCountLimit = 9999;

} // namespace pevo
