// Unpacking a backup zip of many tiny entries (`extractZip`): a set packed by hand or by another
// tool may hold thousands of files, and the unpacking must grow with their number, not its square.
//
//   pevo-bench-unzip [ENTRIES]      (20000 when not given)
//
// Prints the seconds the zip took to unpack into an empty folder and into a folder already
// holding a file of each name in another letter case (each is then replaced). Exits with 0 when
// both took at most 10 s.
#include "backup/ZipExtract.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <zip.h>

namespace {

constexpr double kTargetSeconds = 10;

QString entryName(int i) { return QStringLiteral("Table%1.DB").arg(i, 5, 10, QLatin1Char('0')); }

void makeZip(const QString& path, int entries)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        qFatal("cannot make %s", qPrintable(path));
    QList<QByteArray> bytes;
    bytes.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        bytes << QByteArray::number(i).repeated(3);
        zip_source_t* source = zip_source_buffer(zip, bytes.last().constData(), zip_uint64_t(bytes.last().size()), 0);
        if (!source || zip_file_add(zip, entryName(i).toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            qFatal("cannot add entry %d: %s", i, zip_strerror(zip));
    }
    if (zip_close(zip) != 0)
        qFatal("cannot write %s: %s", qPrintable(path), zip_strerror(zip));
}

double unpackSeconds(const QString& zip, const QString& folder, int entries)
{
    QElapsedTimer t;
    t.start();
    if (pevo::extractZip(zip, folder).size() != entries)
        qFatal("%s was not unpacked whole", qPrintable(zip));
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("Backup.zip"));
    makeZip(zip, entries);

    const QString empty = dir.filePath(QStringLiteral("empty"));
    const double intoEmpty = unpackSeconds(zip, empty, entries);

    const QString held = dir.filePath(QStringLiteral("held"));
    QDir().mkpath(held);
    for (int i = 0; i < entries; ++i) {
        QFile f(QDir(held).filePath(entryName(i).toUpper()));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write into %s", qPrintable(held));
    }
    const double overOld = unpackSeconds(zip, held, entries);

    QTextStream out(stdout);
    out << entries << " entries: into an empty folder " << QString::number(intoEmpty, 'f', 2)
        << " s, over files of the same names " << QString::number(overOld, 'f', 2) << " s\n";
    const bool met = intoEmpty <= kTargetSeconds && overOld <= kTargetSeconds;
    out << (met ? "target met" : "target missed") << " (at most " << kTargetSeconds << " s each)\n";
    return met ? 0 : 1;
}
