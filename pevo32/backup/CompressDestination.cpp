#include "backup/CompressDestination.h"

#include "backup/BackupSet.h"
#include "backup/SafetyCopy.h"
#include "errors/PevoError.h"
#include "tables/TableFile.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <zip.h>

namespace pevo {

namespace {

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
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            const QString why = QStringLiteral("%1: %2").arg(name, QString::fromUtf8(zip_strerror(archive)));
            if (source)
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

} // namespace

QStringList filesToCompress(const BraConfig& config, const QString& destination)
{
    static const QRegularExpression excluded(QStringLiteral("\\.(exe|lck)$"),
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
    const QString temp = QDir(tempFolder).filePath(zipName);
    QFile::remove(temp);
    if (const QString why = writeZip(temp, destination, filesToCompress(config, destination)); !why.isEmpty()) {
        ui.ShowMessageKind(QStringLiteral("Compressed file creation failed.\n\r%1 could not be written (%2). The "
                                          "backup set itself is complete.")
                               .arg(QDir::toNativeSeparators(temp), why),
                           MessageKind::Error);
        QFile::remove(temp);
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
    QFile::remove(temp);
    return made;
}

} // namespace pevo
