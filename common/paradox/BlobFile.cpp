#include "paradox/BlobFile.h"

#include <QFileInfo>

namespace pevo::paradox {

namespace {

constexpr qint64 kBlockSize = 4096;
constexpr int kSlotTable = 12; // where the slot table of a sub-allocated block begins
constexpr int kSlotSize = 5;
constexpr int kSlots = 64;
constexpr int kSingleHeader = 9;

quint32 littleEndian(const uchar* p, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

BlobFile::BlobFile(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly) || m_file.size() == 0)
        return;
    m_size = m_file.size();
    m_data = m_file.map(0, m_size);
}

QString BlobFile::fileName() const { return QFileInfo(m_file.fileName()).fileName(); }

bool BlobFile::read(quint32 pointer, quint32 length, QByteArray* blob, QString* why) const
{
    const qint64 block = pointer & ~quint32{0xFF};
    const int slot = static_cast<int>(pointer & 0xFF);
    const QString where = QStringLiteral("the block at offset %1 of %2").arg(block).arg(fileName());
    if (block == 0 || block % kBlockSize != 0 || block + kSingleHeader > m_size) {
        *why = QStringLiteral("the memo points at offset %1, outside the blocks of %2").arg(block).arg(fileName());
        return false;
    }
    const uchar* head = m_data + block;
    if (slot == 0xFF) {
        if (head[0] != 2) {
            *why = QStringLiteral("%1 is not a blob block (type %2)").arg(where).arg(head[0]);
            return false;
        }
        const quint32 stored = littleEndian(head + 3, 4);
        if (stored != length) {
            *why = QStringLiteral("%1 holds %2 bytes, the record expects %3").arg(where).arg(stored).arg(length);
            return false;
        }
        if (block + kSingleHeader + length > m_size) {
            *why = QStringLiteral("%1 ends before its %2 bytes").arg(where).arg(length);
            return false;
        }
        *blob = QByteArray(reinterpret_cast<const char*>(head + kSingleHeader), length);
        return true;
    }
    if (head[0] != 3 || slot >= kSlots || block + kSlotTable + kSlots * kSlotSize > m_size) {
        *why = QStringLiteral("%1 is not a sub-allocated block with a slot %2").arg(where).arg(slot);
        return false;
    }
    const uchar* entry = head + kSlotTable + slot * kSlotSize;
    const qint64 start = qint64{entry[0]} * 16;
    const quint32 units = entry[1];
    const quint32 rest = entry[4]; // bytes used of the last unit, 1 to 16
    const quint32 stored = (units - 1) * 16 + rest;
    if (start == 0 || units == 0 || rest == 0 || rest > 16 || stored != length || start + length > kBlockSize
        || block + start + length > m_size) {
        *why = QStringLiteral("slot %1 of %2 does not hold the %3 bytes the record expects")
                   .arg(slot)
                   .arg(where)
                   .arg(length);
        return false;
    }
    *blob = QByteArray(reinterpret_cast<const char*>(head + start), length);
    return true;
}

} // namespace pevo::paradox
