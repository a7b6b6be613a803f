#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace pevo::test {

// One entry of a zip file a test makes: its name as stored, its bytes, and whether it is marked
// as a symbolic link (its bytes then name the link's target).
struct ZipEntry {
    QString name;
    QByteArray bytes;
    bool symlink = false;
};

// Writes a zip file with libzip holding the entries in order.
void writeZip(const QString& path, const QList<ZipEntry>& entries);

// Cuts a file down to its first `keep` bytes.
void truncateFile(const QString& path, qint64 keep);

} // namespace pevo::test
