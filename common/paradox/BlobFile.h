#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pevo::paradox {

// The .MB file beside a table: blobs longer than the part a record keeps, each in a block of its
// own (type 2, one or more 4 KB chunks) or in a slot of a sub-allocated block (type 3, 64 slots
// of 16-byte units). Mapped, never written.
class BlobFile {
public:
    explicit BlobFile(const QString& path); // missing or unreadable: isOpen() false
    bool isOpen() const { return m_data != nullptr; }
    QString fileName() const;

    // The blob a record points at: `pointer` and `length` as the record stores them. False with
    // `why` when the pointer leads outside the file or into a block that does not hold this blob.
    bool read(quint32 pointer, quint32 length, QByteArray* blob, QString* why) const;

private:
    QFile m_file;
    const uchar* m_data = nullptr;
    qint64 m_size = 0;
};

} // namespace pevo::paradox
