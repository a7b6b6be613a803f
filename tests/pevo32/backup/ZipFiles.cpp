#include "ZipFiles.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <zip.h>

namespace pevo::test {

void writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY2(zip, qPrintable(path));
    for (const ZipEntry& e : entries) {
        zip_source_t* source = zip_source_buffer(zip, e.bytes.constData(), zip_uint64_t(e.bytes.size()), 0);
        QVERIFY(source);
        const zip_int64_t index = zip_file_add(zip, e.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY2(index >= 0, zip_strerror(zip));
        if (e.stored)
            QCOMPARE(zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
        if (e.symlink)
            QCOMPARE(zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                      zip_uint32_t(S_IFLNK | 0777) << 16),
                     0);
    }
    QVERIFY2(zip_close(zip) == 0, zip_strerror(zip));
}

void declareSize(const QString& zipPath, const QString& name, quint32 size)
{
    QFile f(zipPath);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const QByteArray stored = name.toUtf8();
    // The local header keeps the size at 22, the name's length at 26 and the name at 30; the
    // central one at 24, 28 and 46.
    const struct {
        QByteArray signature;
        int sizeAt;
        int nameLengthAt;
        int nameAt;
    } headers[] = {{QByteArray("PK\x03\x04", 4), 22, 26, 30}, {QByteArray("PK\x01\x02", 4), 24, 28, 46}};
    for (const auto& h : headers) {
        int patched = 0;
        for (qsizetype at = bytes.indexOf(h.signature); at >= 0; at = bytes.indexOf(h.signature, at + 1))
            if (quint8(bytes[at + h.nameLengthAt]) + 256 * quint8(bytes[at + h.nameLengthAt + 1]) == stored.size()
                && bytes.mid(at + h.nameAt, stored.size()) == stored) {
                for (int i = 0; i < 4; ++i)
                    bytes[at + h.sizeAt + i] = char((size >> (8 * i)) & 0xff);
                ++patched;
            }
        QCOMPARE(patched, 1);
    }
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
}

void truncateFile(const QString& path, qint64 keep)
{
    QFile f(path);
    QVERIFY(f.resize(keep));
}

} // namespace pevo::test
