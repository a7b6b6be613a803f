#include "backup/ZipExtract.h"

#include "backup/RunFolder.h"
#include "tables/TableFile.h"
#include "util/Finally.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace pevo {

namespace {

const QString kStagingPrefix = QStringLiteral(".pevo-unzip-");

// Deflate packs at best about 1032:1, and only runs of one byte; set tables (rows of text, even
// with emptied pages) stay far below. An entry declaring more than 1000 times its packed size is
// made to fill the disk, unless it is small enough not to matter.
constexpr qint64 kMaxRatio = 1000;
constexpr qint64 kRatioFloor = qint64(16) << 20;

QString shown(const QString& path) { return QDir::toNativeSeparators(QDir(path).absolutePath()); }

PevoError refused(const QString& zipPath, const QString& entry, const QString& why)
{
    return PevoError(QStringLiteral("The zip file %1 cannot be restored from: its entry \"%2\" %3. Nothing was "
                                    "unpacked. Unpack a backup zip made by Pevo, or choose the folder of the set.")
                         .arg(shown(zipPath), entry, why));
}

PevoError damaged(const QString& zipPath, const QString& detail)
{
    return PevoError(QStringLiteral("The zip file %1 is damaged or incomplete (%2). Nothing was unpacked. Copy the "
                                    "zip again from where it was made, or choose the folder of the set.")
                         .arg(shown(zipPath), detail));
}

QString libzipError(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

// Why a name may not be unpacked, empty when it may.
QString unsafeName(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return QStringLiteral("is an absolute path");
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return QStringLiteral("names a drive");
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return QStringLiteral("climbs out of its folder (\"..\")");
    return {};
}

bool isSymlink(zip_t* zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

QString megabytes(qint64 bytes)
{
    return QLocale::c().toString(double(bytes) / (1 << 20), 'f', 1) + QStringLiteral(" MB");
}

struct Entry {
    zip_uint64_t index;
    QString name;
    QString file;
    qint64 size; // as declared
};

// What the unpacking has written so far, for the progress and the cancel.
struct Unpacking {
    const std::function<bool()>& cancel;
    const std::function<void(qint64, qint64)>& progress;
    qint64 total = 0;
    qint64 done = 0;

    void step(const QString& zipPath, const QString& folder)
    {
        if (progress)
            progress(done, total);
        if (cancel && cancel())
            throw UnzipCancelled(QStringLiteral("Unpacking the zip file %1 was stopped. %2 was left as it was.")
                                     .arg(shown(zipPath), shown(folder)));
    }
};

// Reads one entry whole into `to`; libzip checks its size and checksum at the end, and no more
// than the declared size is written before that.
void unpackEntry(zip_t* zip, const Entry& e, const QString& zipPath, const QString& to, Unpacking& u,
                 const QString& folder)
{
    zip_file_t* in = zip_fopen_index(zip, e.index, 0);
    if (!in)
        throw damaged(zipPath, QStringLiteral("entry \"%1\": %2").arg(e.name, libzipError(zip_get_error(zip))));
    const Finally closeIn{[in] { zip_fclose(in); }};
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        throw PevoError(QStringLiteral("Unable to unpack %1 of the zip file %2 into %3 (%4). Make sure your user may "
                                       "write in that folder.")
                            .arg(e.name, shown(zipPath), shown(QFileInfo(to).path()), out.errorString()));
    char buffer[1 << 16];
    qint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
        if (n < 0)
            throw damaged(zipPath, QStringLiteral("entry \"%1\": %2").arg(e.name, libzipError(zip_file_get_error(in))));
        if (n == 0)
            break;
        written += n;
        if (written > e.size)
            throw refused(
                zipPath, e.name,
                QStringLiteral("holds more than the %1 bytes it declares").arg(QLocale::c().toString(e.size)));
        if (out.write(buffer, n) != n)
            throw PevoError(QStringLiteral("Unable to unpack %1 of the zip file %2 into %3 (%4). Make sure the disk "
                                           "has room.")
                                .arg(e.name, shown(zipPath), shown(QFileInfo(to).path()), out.errorString()));
        u.done += n;
        u.step(zipPath, folder);
    }
    if (!out.flush())
        throw PevoError(QStringLiteral("Unable to unpack %1 of the zip file %2 into %3. Make sure the disk has room.")
                            .arg(e.name, shown(zipPath), shown(QFileInfo(to).path())));
}

// Every unpacked file on disk before any is moved into place: one flush of the volume instead of
// one per file, which cost most of the time of a zip of many small files.
void syncVolume(const QString& folder, const QString& zipPath)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw PevoError(QStringLiteral("The files unpacked from the zip file %1 could not be written to the disk of %2 "
                                       "(%3). Nothing was unpacked. Make sure the disk has room and works.")
                            .arg(shown(zipPath), shown(folder), QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

void removeEndedStaging(const QString& folder) { RunFolder::removeEnded(folder, kStagingPrefix); }

QStringList extractZip(const QString& zipPath, const QString& folder, const std::function<bool()>& cancel,
                       const std::function<void(qint64 done, qint64 total)>& progress, const QString& movedLast)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString why = libzipError(&error);
        zip_error_fini(&error);
        if (!QFileInfo(zipPath).isFile())
            throw PevoError(QStringLiteral("The zip file %1 does not exist.").arg(shown(zipPath)));
        throw damaged(zipPath, why);
    }
    const Finally closeZip{[zip] { zip_discard(zip); }};

    // Names and sizes are checked before anything is written.
    Unpacking u{cancel, progress};
    QList<Entry> entries;
    QSet<QString> files;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            throw damaged(zipPath, libzipError(zip_get_error(zip)));
        const QString name = QString::fromUtf8(raw);
        if (const QString why = unsafeName(name); !why.isEmpty())
            throw refused(zipPath, name, why);
        if (isSymlink(zip, zip_uint64_t(i)))
            throw refused(zipPath, name, QStringLiteral("is a symbolic link"));
        if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
            continue; // a folder: its files are taken without their paths
        const QString file = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
        if (file.isEmpty() || file == QLatin1String("."))
            throw refused(zipPath, name, QStringLiteral("has no file name"));
        if (files.contains(file.toLower()))
            throw refused(zipPath, name, QStringLiteral("has the same file name as another entry"));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)
            || !(st.valid & ZIP_STAT_COMP_SIZE) || st.size > zip_uint64_t(std::numeric_limits<qint64>::max()))
            throw damaged(zipPath, QStringLiteral("entry \"%1\" declares no size").arg(name));
        const qint64 size = qint64(st.size);
        if (size > kRatioFloor && zip_uint64_t(size) / kMaxRatio > st.comp_size)
            throw refused(zipPath, name,
                          QStringLiteral("would expand from %1 to %2, more than %3 times its packed size")
                              .arg(megabytes(qint64(st.comp_size)), megabytes(size))
                              .arg(kMaxRatio));
        files.insert(file.toLower());
        entries.append({zip_uint64_t(i), name, file, size});
        // Declared sizes may be made up: the sum stops at the largest number rather than wrap.
        u.total =
            size > std::numeric_limits<qint64>::max() - u.total ? std::numeric_limits<qint64>::max() : u.total + size;
    }
    const auto largest = std::max_element(entries.cbegin(), entries.cend(),
                                          [](const Entry& a, const Entry& b) { return a.size < b.size; });

    if (!QDir().mkpath(folder))
        throw PevoError(QStringLiteral("Unable to make the folder %1 to unpack the zip file %2 into. Make sure your "
                                       "user may write there.")
                            .arg(shown(folder), shown(zipPath)));
    removeEndedStaging(folder);
    // Refused before a byte is written, rather than filling the volume the set lives on.
    if (const qint64 free = QStorageInfo(folder).bytesAvailable();
        largest != entries.cend() && free >= 0 && u.total > free)
        throw PevoError(QStringLiteral("The zip file %1 cannot be unpacked into %2: its entries declare %3 (the "
                                       "largest, \"%4\", %5) and the disk has %6 free. Nothing was unpacked. Make "
                                       "room on that disk, or unpack the set elsewhere.")
                            .arg(shown(zipPath), shown(folder), megabytes(u.total), largest->name,
                                 megabytes(largest->size), megabytes(free)));
    // Beside the target, so the files move in by rename.
    const RunFolder staging(folder, kStagingPrefix);
    for (const Entry& e : entries) {
        u.step(zipPath, folder);
        unpackEntry(zip, e, zipPath, staging.filePath(e.file), u, folder);
    }
    syncVolume(staging.path(), zipPath);

    // A file of the same name, in any letter case, is replaced: the zip holds the whole set.
    QHash<QString, QString> existing;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        existing.insert(name.toLower(), name);
    std::stable_partition(entries.begin(), entries.end(),
                          [&movedLast](const Entry& e) { return e.file.compare(movedLast, Qt::CaseInsensitive) != 0; });
    QStringList placed;
    for (const Entry& e : entries) {
        const QString target = QDir(folder).filePath(existing.value(e.file.toLower(), e.file));
        if (std::rename(QFile::encodeName(staging.filePath(e.file)).constData(), QFile::encodeName(target).constData())
            != 0)
            throw PevoError(QStringLiteral("Unable to move %1 unpacked from the zip file %2 into %3. Make sure your "
                                           "user may write in that folder, then try again.")
                                .arg(e.file, shown(zipPath), shown(folder)));
        placed << QFileInfo(target).fileName();
    }
    syncFolder(folder);
    return placed;
}

} // namespace pevo
