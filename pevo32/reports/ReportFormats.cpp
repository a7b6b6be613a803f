/*
 * Formats numbers as report text; a null or invalid count becomes empty text.
 */
#include "reports/ReportFormats.h"

namespace pevo {

QString numberText(double value) { return QString::number(value, 'g', 15); }

QString countText(const QVariant& value)
{
    return value.isNull() || !value.isValid() ? QString() : QString::number(value.toLongLong());
}

} // namespace pevo
