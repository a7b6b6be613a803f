#include "backup/CompressDestination.h"

#include "backup/BackupSet.h"
#include "backup/RunFolder.h"
#include "backup/SafetyCopy.h"
#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "tables/TableFile.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <memory>
#include <vector>
#include <zip.h>

namespace pevo {

namespace {

const QString kRunPrefix = QStringLiteral("run-");

// Writes the zip file; empty text on success, else what went wrong.
QString writeZip(const QString& zipPath, const QString& folder, const QStringList& names)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return why;
    }
    for (const QString& name : names) {
        zip_source_t* source =
            zip_source_file(archive, QFile::encodeName(QDir(folder).filePath(name)).constData(), 0, -1);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        // The fastest deflate: table files are mostly empty space and repeated bytes, which it
        // packs nearly as tight as the default level, in a fraction of the time.
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
            const QString why = QStringLiteral("%1: %2").arg(name, QString::fromUtf8(zip_strerror(archive)));
            if (source && index < 0) // once added, the archive owns it
                zip_source_free(source);
            zip_discard(archive);
            return why;
        }
    }
    if (zip_close(archive) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return why;
    }
    return {};
}

// Each table file of the set in a read transaction: a change a killed run left in a hot journal
// is rolled back first, and no writer changes a file while it is packed and the zip copied.
std::vector<std::unique_ptr<TableFile>> holdTables(const QString& folder, const QStringList& names)
{
    std::vector<std::unique_ptr<TableFile>> held;
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        if (!isTableFile(path))
            continue;
        auto file = std::make_unique<TableFile>(path);
        file->run(QStringLiteral("BEGIN"));
        file->run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        held.push_back(std::move(file));
    }
    return held;
}

} // namespace

QStringList filesToCompress(const BraConfig& config, const QString& destination)
{
    // SQLite's journals (a super-journal is "<file>-mj" and hex digits) belong to no set.
    static const QRegularExpression excluded(QStringLiteral("\\.(exe|lck)$|-(journal|wal|shm|mj[0-9a-f]+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QStringList files = QDir(destination).entryList(QDir::Files, QDir::Name);
    for (const QString& f : files) {
        if (excluded.match(f).hasMatch() || f.startsWith(QLatin1Char('.'))
            || f.compare(config.backupZipName, Qt::CaseInsensitive) == 0
            || f.compare(config.archiveZipName, Qt::CaseInsensitive) == 0)
            continue;
        names << f;
    }
    return names;
}

bool zipOutOfDate(const BraConfig& config, BraMode mode, const QString& destination)
{
    const QStringList names = filesToCompress(config, destination);
    if (names.isEmpty())
        return false;
    const QString zipPath = findFileNoCase(destination, config.zipName(mode));
    if (zipPath.isEmpty())
        return true;
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return true;
    QHash<QString, qint64> sizes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_NAME)
            && (st.valid & ZIP_STAT_SIZE))
            sizes.insert(QString::fromUtf8(st.name), qint64(st.size));
    }
    const bool sameCount = zip_get_num_entries(zip, 0) == names.size();
    zip_discard(zip);
    if (!sameCount || sizes.size() != names.size())
        return true;
    const QDateTime made = QFileInfo(zipPath).lastModified();
    for (const QString& name : names) {
        const QFileInfo file(QDir(destination).filePath(name));
        if (!sizes.contains(name) || sizes.value(name) != file.size() || file.lastModified() > made)
            return true;
    }
    return false;
}

bool CompressDestination(const BraConfig& config, BraMode mode, const QString& destination, const QString& programHome,
                         UserInteraction& ui, const std::function<qint64(const QString&)>& freeSpace)
{
    const QString zipName = config.zipName(mode);
    const QString tempFolder = QDir(programHome).filePath(QStringLiteral("TempZip"));
    if (!EnsureProgramSubfolder(programHome, QStringLiteral("TempZip"))) {
        ui.ShowMessageKind(QStringLiteral("Compressed file creation failed.\n\rThe folder %1 cannot be made. The "
                                          "backup set itself is complete.")
                               .arg(QDir::toNativeSeparators(tempFolder)),
                           MessageKind::Error);
        return false;
    }
    // A folder of this run's own, so two runs from one program home never share a temporary.
    RunFolder::removeEnded(tempFolder, kRunPrefix);
    std::unique_ptr<RunFolder> run;
    std::vector<std::unique_ptr<TableFile>> held;
    const QStringList names = filesToCompress(config, destination);
    QString temp = QDir(tempFolder).filePath(zipName);
    QString why;
    try {
        run = std::make_unique<RunFolder>(tempFolder, kRunPrefix);
        temp = run->filePath(zipName);
        held = holdTables(destination, names);
        why = writeZip(temp, destination, names);
    } catch (const PevoError& e) {
        why = e.message();
    }
    if (!why.isEmpty()) {
        ui.ShowMessageKind(QStringLiteral("Compressed file creation failed.\n\r%1 could not be written (%2). The "
                                          "backup set itself is complete.")
                               .arg(QDir::toNativeSeparators(temp), why),
                           MessageKind::Error);
        return false;
    }
    bool made = false;
    if (freeSpace(destination) >= GetFileSize(temp)) {
        try {
            copyFileWhole(temp, tablePath(destination, zipName));
            made = true;
        } catch (const PevoError& e) {
            ui.ShowMessageKind(QStringLiteral("Compressed file copy failed.\n\r%1. The backup set itself is complete.")
                                   .arg(e.message()),
                               MessageKind::Error);
        }
    } else {
        ui.ShowMessageKind(QStringLiteral("Insufficient diskspace.  Compressed file operation failed.\n\rThere is no "
                                          "room for %1 in %2. The backup set itself is complete.")
                               .arg(zipName, QDir::toNativeSeparators(destination)),
                           MessageKind::Error);
    }
    return made;
}

} // namespace pevo
