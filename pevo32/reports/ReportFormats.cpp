#include "reports/ReportFormats.h"

namespace pevo {

QString numberText(double value) { return QString::number(value, 'g', 15); }

QString countText(const QVariant& value)
{
    return value.isNull() || !value.isValid() ? QString() : QString::number(value.toLongLong());
}

QString shortDateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("M/d/yyyy")) : QString();
}

} // namespace pevo
