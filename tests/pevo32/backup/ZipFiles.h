#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace pevo::test {

// One entry of a zip file a test makes: its name as stored, its bytes, whether it is marked
// as a symbolic link (its bytes then name the link's target), and whether it is stored as it is
// rather than deflated.
struct ZipEntry {
    QString name;
    QByteArray bytes;
    bool symlink = false;
    bool stored = false;
};

// Writes a zip file with libzip holding the entries in order.
void writeZip(const QString& path, const QList<ZipEntry>& entries);

// Makes the entry `name` of a zip file declare `size` bytes unpacked, in its local and its central
// header alike, whatever its data holds.
void declareSize(const QString& zipPath, const QString& name, quint32 size);

// Cuts a file down to its first `keep` bytes.
void truncateFile(const QString& path, qint64 keep);

} // namespace pevo::test
