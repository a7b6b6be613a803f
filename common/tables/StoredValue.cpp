#include "tables/StoredValue.h"

#include "errors/PevoError.h"

#include <QDate>
#include <cmath>

namespace pevo {

namespace {

bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

} // namespace

QVariant logicalValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        if (s.isEmpty())
            return {};
        return s == QLatin1String("T") || s == QLatin1String("TRUE") || s == QLatin1String("1")
            || s == QLatin1String("Y");
    }
    return v.toBool();
}

QVariant dateValue(const QVariant& v)
{
    const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? QVariant(d) : QVariant();
}

QVariant normalisedValue(const FieldDef& f, const QVariant& v, bool truncate)
{
    if (isNullValue(v))
        return {};
    switch (f.type) {
    case FieldType::Text: {
        QString s = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
        if (s.isEmpty())
            return {};
        if (f.size > 0 && s.size() > f.size) {
            if (!truncate)
                throw PevoError(
                    QStringLiteral("The value for field '%1' is longer than %2 characters.").arg(f.name).arg(f.size));
            s.truncate(f.size);
        }
        return s;
    }
    case FieldType::Memo: {
        const QString s = v.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::AutoInc: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) {
            if (v.toString().trimmed().isEmpty())
                return {};
            throw PevoError(QStringLiteral("'%1' is not a valid number for field '%2'.").arg(v.toString(), f.name));
        }
        const auto [least, most] = wholeNumberRange(f.type == FieldType::AutoInc ? FieldType::Int32 : f.type);
        if (std::trunc(d) > most || std::trunc(d) < least)
            throw PevoError(QStringLiteral("The value %1 is out of range for field '%2' (it takes %3 to %4).")
                                .arg(v.toString(), f.name)
                                .arg(qint64(least))
                                .arg(qint64(most)));
        if (f.type == FieldType::Int64)
            return qint64(std::trunc(d));
        return int(std::trunc(d));
    }
    case FieldType::Float:
    case FieldType::Money: {
        bool ok = false;
        double d = v.toDouble(&ok);
        if (!ok) {
            if (v.toString().trimmed().isEmpty())
                return {};
            throw PevoError(QStringLiteral("'%1' is not a valid number for field '%2'.").arg(v.toString(), f.name));
        }
        if (f.type == FieldType::Money)
            d = std::nearbyint(d * 10000.0) / 10000.0; // currency keeps four decimals
        return d;
    }
    case FieldType::Logical:
        return logicalValue(v);
    case FieldType::Date:
        return dateValue(v);
    case FieldType::Time:
        return v.toString().isEmpty() ? QVariant() : QVariant(v.toString());
    }
    return v;
}

QVariant storedValue(const FieldDef& f, const QVariant& v, bool truncate)
{
    const QVariant n = normalisedValue(f, v, truncate);
    if (isNullValue(n))
        return QVariant(QMetaType::fromType<QString>()); // a typed null binds as SQL NULL
    if (f.type == FieldType::Date)
        return n.toDate().toString(Qt::ISODate);
    if (f.type == FieldType::Logical)
        return n.toBool(); // 1 or 0 in a table file, true or false on the server
    return n;
}

} // namespace pevo
