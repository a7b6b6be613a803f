#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace pevo {

// A number as the report's formulas show it: no separators, no trailing zeros (1000, 2500.5).
QString numberText(double value);

// A stored whole number as text; empty when nothing is stored.
QString countText(const QVariant& value);

// A review date as the report prints it, month first: 3/15/2005.
QString shortDateText(const QDate& date);

} // namespace pevo
