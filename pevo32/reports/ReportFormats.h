#pragma once

#include <QString>
#include <QVariant>

namespace pevo {

// A number as the report's formulas show it: no separators, no trailing zeros (1000, 2500.5).
QString numberText(double value);

// A stored whole number as text; empty when nothing is stored.
QString countText(const QVariant& value);

} // namespace pevo
