#include "paradox/FieldValues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <bit>
#include <cmath>

namespace pevo::paradox {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

quint64 bigEndian(QByteArrayView b)
{
    quint64 v = 0;
    for (char c : b)
        v = (v << 8) | static_cast<quint8>(c);
    return v;
}

// Whole numbers are big-endian with the sign bit inverted, so that bytes sort as numbers.
qint64 wholeNumber(QByteArrayView b)
{
    const int bits = static_cast<int>(b.size()) * 8;
    const quint64 raw = bigEndian(b) ^ (quint64{1} << (bits - 1));
    const quint64 sign = quint64{1} << (bits - 1);
    return (raw & sign) ? static_cast<qint64>(raw | ~((sign << 1) - 1)) : static_cast<qint64>(raw);
}

// Doubles: positive ones with the sign bit set, negative ones with every bit inverted.
double floatNumber(QByteArrayView b)
{
    quint64 raw = bigEndian(b);
    raw = (raw & (quint64{1} << 63)) ? raw ^ (quint64{1} << 63) : ~raw;
    return std::bit_cast<double>(raw);
}

// 17 bytes: the sign in the top bit of the first (set when positive), the digits after the point
// in its low six bits; then 32 digits, one a nibble, all inverted when negative.
bool bcdText(QByteArrayView b, QVariant* value, QString* why)
{
    const auto head = static_cast<quint8>(b[0]);
    const bool negative = !(head & 0x80);
    const int decimals = head & 0x3F;
    if (decimals > 32) {
        *why = QStringLiteral("a BCD value claims %1 digits after the point (at most 32)").arg(decimals);
        return false;
    }
    QString digits;
    digits.reserve(33);
    for (int i = 1; i < 17; ++i) {
        quint8 byte = static_cast<quint8>(b[i]);
        if (negative)
            byte = static_cast<quint8>(~byte);
        for (int nibble : {byte >> 4, byte & 0x0F}) {
            if (nibble > 9) {
                *why = QStringLiteral("a BCD digit is not a decimal digit");
                return false;
            }
            digits += QChar(u'0' + nibble);
        }
    }
    QString whole = digits.left(32 - decimals);
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString fraction = digits.mid(32 - decimals);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString text = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    if (negative && text != QLatin1String("0"))
        text.prepend(u'-');
    *value = text;
    return true;
}

bool dateFromDays(qint64 days, QVariant* value, QString* why)
{
    // Day 1 is 1 January of the year 1.
    const QDate date = QDate(1, 1, 1).addDays(days - 1);
    if (days < 1 || !date.isValid() || date.year() > 9999) {
        *why = QStringLiteral("the date value %1 is no day between the years 1 and 9999").arg(days);
        return false;
    }
    *value = date;
    return true;
}

} // namespace

QStringDecoder codePageDecoder(int codePage)
{
    for (const QString& name : {QStringLiteral("IBM%1"), QStringLiteral("windows-%1"), QStringLiteral("cp%1")}) {
        QStringDecoder decoder(name.arg(codePage).toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decoder;
    }
    return {};
}

bool decodeFixed(const ParadoxField& field, QByteArrayView bytes, QStringDecoder& text, QVariant* value, QString* why)
{
    *value = QVariant();
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; }))
        return true;
    switch (field.code) {
    case FieldCode::Alpha: {
        const qsizetype end = bytes.indexOf('\0');
        *value = QString(text.decode(end < 0 ? bytes : bytes.first(end)));
        return true;
    }
    case FieldCode::Short:
    case FieldCode::Long:
    case FieldCode::AutoIncrement:
        *value = wholeNumber(bytes);
        return true;
    case FieldCode::Number:
    case FieldCode::Money: {
        const double d = floatNumber(bytes);
        if (!std::isfinite(d)) {
            *why = QStringLiteral("the number is not finite");
            return false;
        }
        *value = d;
        return true;
    }
    case FieldCode::Date:
        return dateFromDays(wholeNumber(bytes), value, why);
    case FieldCode::Time: {
        const qint64 ms = wholeNumber(bytes);
        if (ms < 0 || ms >= kMsPerDay) {
            *why = QStringLiteral("the time value %1 ms is not within one day").arg(ms);
            return false;
        }
        *value = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
        return true;
    }
    case FieldCode::Timestamp: {
        const double ms = floatNumber(bytes);
        if (!std::isfinite(ms) || ms < 0) {
            *why = QStringLiteral("the timestamp is not a time after the year 1");
            return false;
        }
        const auto whole = static_cast<qint64>(ms);
        QVariant day;
        if (!dateFromDays(whole / kMsPerDay, &day, why))
            return false;
        *value = QDateTime(day.toDate(), QTime::fromMSecsSinceStartOfDay(static_cast<int>(whole % kMsPerDay)));
        return true;
    }
    case FieldCode::Logical: {
        const auto b = static_cast<quint8>(bytes[0]);
        if (b != 0x80 && b != 0x81) {
            *why = QStringLiteral("the logical value is the byte %1, neither true nor false").arg(b);
            return false;
        }
        *value = b == 0x81;
        return true;
    }
    case FieldCode::Bcd:
        return bcdText(bytes, value, why);
    case FieldCode::Bytes:
        *value = bytes.toByteArray();
        return true;
    default:
        *why = QStringLiteral("a %1 field is not a fixed-size field").arg(codeName(field.code));
        return false;
    }
}

QString codeName(FieldCode code)
{
    switch (code) {
    case FieldCode::Alpha:
        return QStringLiteral("Alpha");
    case FieldCode::Date:
        return QStringLiteral("Date");
    case FieldCode::Short:
        return QStringLiteral("Short");
    case FieldCode::Long:
        return QStringLiteral("Long Integer");
    case FieldCode::Money:
        return QStringLiteral("Money");
    case FieldCode::Number:
        return QStringLiteral("Number");
    case FieldCode::Logical:
        return QStringLiteral("Logical");
    case FieldCode::Memo:
        return QStringLiteral("Memo");
    case FieldCode::Blob:
        return QStringLiteral("Binary");
    case FieldCode::FormattedMemo:
        return QStringLiteral("Formatted Memo");
    case FieldCode::Ole:
        return QStringLiteral("OLE");
    case FieldCode::Graphic:
        return QStringLiteral("Graphic");
    case FieldCode::Time:
        return QStringLiteral("Time");
    case FieldCode::Timestamp:
        return QStringLiteral("Timestamp");
    case FieldCode::AutoIncrement:
        return QStringLiteral("Autoincrement");
    case FieldCode::Bcd:
        return QStringLiteral("BCD");
    case FieldCode::Bytes:
        return QStringLiteral("Bytes");
    }
    return QStringLiteral("type %1").arg(static_cast<int>(code));
}

bool isBlob(FieldCode code)
{
    return code == FieldCode::Memo || code == FieldCode::Blob || code == FieldCode::FormattedMemo
        || code == FieldCode::Ole || code == FieldCode::Graphic;
}

} // namespace pevo::paradox
