#pragma once

#include <QString>
#include <cstdint>

namespace pevo::paradox {

// Field type codes as the table header stores them.
enum class FieldCode : std::uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoIncrement = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

struct ParadoxField {
    QString name;
    FieldCode code = FieldCode::Alpha;
    int size = 0;     // bytes in the record
    int offset = 0;   // from the start of the record
    int declared = 0; // the size byte of the header: characters, decimals of a BCD, blob leader + 10
};

// The type's name as the old system showed it, for reports ("Alpha", "Memo", "BCD", ...).
QString codeName(FieldCode code);
bool isBlob(FieldCode code);

// One thing that could not be read: the table, the record (1-based, 0 for the table as a whole),
// the field (empty for the whole record) and why.
struct ParadoxFault {
    QString table;
    qint64 record = 0;
    QString field;
    QString why;
};

} // namespace pevo::paradox
