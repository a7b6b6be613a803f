#include "migration/FieldMapping.h"

#include <QTime>
#include <cmath>

namespace pevo::migration {

using paradox::FieldCode;

namespace {

bool isWholeCode(FieldCode c) { return c == FieldCode::Short || c == FieldCode::Long || c == FieldCode::AutoIncrement; }
bool isNumberCode(FieldCode c)
{
    return isWholeCode(c) || c == FieldCode::Number || c == FieldCode::Money || c == FieldCode::Bcd;
}

} // namespace

bool carriesOver(FieldCode code, FieldType kind)
{
    switch (kind) {
    case FieldType::Text:
        return code == FieldCode::Alpha;
    case FieldType::Memo:
        return code == FieldCode::Memo || code == FieldCode::FormattedMemo || code == FieldCode::Alpha;
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::Float:
    case FieldType::Money:
        return isNumberCode(code);
    case FieldType::AutoInc:
        return isWholeCode(code);
    case FieldType::Date:
        return code == FieldCode::Date;
    case FieldType::Time:
        return code == FieldCode::Time;
    case FieldType::Logical:
        return code == FieldCode::Logical;
    }
    return false;
}

bool convertValue(const QVariant& old, FieldType kind, QVariant* value, QString* why)
{
    *value = old;
    if (old.isNull())
        return true;
    switch (kind) {
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::AutoInc: {
        const double d = old.toDouble();
        if (d != std::trunc(d)) {
            *why = QStringLiteral("%1 is not a whole number").arg(old.toString());
            return false;
        }
        *value = static_cast<qint64>(d);
        return true;
    }
    case FieldType::Float:
    case FieldType::Money:
        *value = old.toDouble();
        return true;
    case FieldType::Time:
        *value = old.toTime().toString(old.toTime().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs);
        return true;
    default:
        return true;
    }
}

} // namespace pevo::migration
