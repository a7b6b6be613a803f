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
        if (e.symlink)
            QCOMPARE(zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                      zip_uint32_t(S_IFLNK | 0777) << 16),
                     0);
    }
    QVERIFY2(zip_close(zip) == 0, zip_strerror(zip));
}

void truncateFile(const QString& path, qint64 keep)
{
    QFile f(path);
    QVERIFY(f.resize(keep));
}

} // namespace pevo::test
