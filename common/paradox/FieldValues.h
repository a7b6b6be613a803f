#pragma once

#include "paradox/ParadoxField.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QVariant>

namespace pevo::paradox {

// A fixed-size field's value from its bytes in the record: null when every byte is zero.
// Alpha and memo texts come back as QString, whole numbers as qint64, Number and Money as double,
// BCD as its exact decimal text, Date as QDate, Time as QTime, Timestamp as QDateTime, Logical as
// bool, Bytes as QByteArray. Blob fields are not read here (BlobFile). Returns false with `why`
// when the bytes cannot hold a value of the type.
bool decodeFixed(const ParadoxField& field, QByteArrayView bytes, QStringDecoder& text, QVariant* value, QString* why);

// The decoder of a DOS or Windows code page number (437, 850, 1252, ...); invalid when none.
QStringDecoder codePageDecoder(int codePage);

} // namespace pevo::paradox
