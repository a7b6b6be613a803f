#include "server/CopiedValue.h"

#include "tables/StoredValue.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace pevo {

QVariant copiedValue(const FieldDef& f, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo:
        return v.toString();
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::AutoInc: {
        // As the dataset reads a whole number: a stored 12.0 or "12" is 12.
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok && std::isfinite(d) ? QVariant(qint64(std::trunc(d))) : QVariant();
    }
    case FieldType::Float:
    case FieldType::Money: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok && std::isfinite(d) ? QVariant(d) : QVariant();
    }
    case FieldType::Date:
        return dateValue(v);
    case FieldType::Time: {
        const QTime t =
            v.typeId() == QMetaType::QTime ? v.toTime() : QTime::fromString(v.toString(), Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case FieldType::Logical:
        return logicalValue(v);
    }
    return v;
}

QVariant fileStoredValue(const FieldDef& f, const QVariant& copied)
{
    if (!copied.isValid())
        return QVariant(QMetaType::fromType<QString>()); // a typed null binds as SQL NULL
    switch (f.type) {
    case FieldType::Date:
        return copied.toDate().toString(Qt::ISODate);
    case FieldType::Time: {
        const QTime t = copied.toTime();
        return t.toString(t.msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs);
    }
    case FieldType::Logical:
        return copied.toBool() ? 1 : 0;
    default:
        return copied;
    }
}

QString shownValue(const QVariant& copied)
{
    if (!copied.isValid())
        return QStringLiteral("null");
    if (copied.typeId() == QMetaType::Double)
        return QString::number(copied.toDouble(), 'g', 17);
    QString s = copied.typeId() == QMetaType::QDate ? copied.toDate().toString(Qt::ISODate)
        : copied.typeId() == QMetaType::QTime       ? copied.toTime().toString(Qt::ISODateWithMs)
                                                    : copied.toString();
    constexpr int kShown = 60;
    if (s.size() > kShown)
        s = s.left(kShown) + QStringLiteral("... (%1 characters)").arg(s.size());
    if (copied.typeId() == QMetaType::QString)
        s = QLatin1Char('\'') + s + QLatin1Char('\'');
    return s;
}

} // namespace pevo
