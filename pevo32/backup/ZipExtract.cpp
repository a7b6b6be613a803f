#include "backup/ZipExtract.h"

#include "errors/PevoError.h"
#include "tables/TableFile.h"
#include "util/Finally.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace pevo {

namespace {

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

// Reads one entry whole into `to`; libzip checks its size and checksum at the end.
void unpackEntry(zip_t* zip, zip_uint64_t index, const QString& zipPath, const QString& entry, const QString& to)
{
    zip_file_t* in = zip_fopen_index(zip, index, 0);
    if (!in)
        throw damaged(zipPath, QStringLiteral("entry \"%1\": %2").arg(entry, libzipError(zip_get_error(zip))));
    const Finally closeIn{[in] { zip_fclose(in); }};
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        throw PevoError(QStringLiteral("Unable to unpack %1 of the zip file %2 into %3 (%4). Make sure your user may "
                                       "write in that folder.")
                            .arg(entry, shown(zipPath), shown(QFileInfo(to).path()), out.errorString()));
    char buffer[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
        if (n < 0)
            throw damaged(zipPath, QStringLiteral("entry \"%1\": %2").arg(entry, libzipError(zip_file_get_error(in))));
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            throw PevoError(QStringLiteral("Unable to unpack %1 of the zip file %2 into %3 (%4). Make sure the disk "
                                           "has room.")
                                .arg(entry, shown(zipPath), shown(QFileInfo(to).path()), out.errorString()));
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw PevoError(QStringLiteral("Unable to unpack %1 of the zip file %2 into %3. Make sure the disk has room.")
                            .arg(entry, shown(zipPath), shown(QFileInfo(to).path())));
}

} // namespace

QStringList extractZip(const QString& zipPath, const QString& folder)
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

    // Names are checked before anything is written.
    struct Entry {
        zip_uint64_t index;
        QString name;
        QString file;
    };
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
        files.insert(file.toLower());
        entries.append({zip_uint64_t(i), name, file});
    }

    if (!QDir().mkpath(folder))
        throw PevoError(QStringLiteral("Unable to make the folder %1 to unpack the zip file %2 into. Make sure your "
                                       "user may write there.")
                            .arg(shown(folder), shown(zipPath)));
    // Beside the target, so the files move in by rename.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".pevo-unzip-XXXXXX")));
    if (!staging.isValid())
        throw PevoError(QStringLiteral("Unable to unpack the zip file %1 into %2 (%3). Make sure your user may write "
                                       "in that folder.")
                            .arg(shown(zipPath), shown(folder), staging.errorString()));
    for (const Entry& e : entries)
        unpackEntry(zip, e.index, zipPath, e.name, staging.filePath(e.file));

    QStringList placed;
    for (const Entry& e : entries) {
        // A file of the same name, in any letter case, is replaced: the zip holds the whole set.
        QString target = QDir(folder).filePath(e.file);
        for (const QString& existing : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (existing.compare(e.file, Qt::CaseInsensitive) == 0)
                target = QDir(folder).filePath(existing);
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
