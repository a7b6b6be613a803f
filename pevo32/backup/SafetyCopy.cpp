#include "backup/SafetyCopy.h"

#include "backup/BackupSet.h"
#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "tables/TableFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pevo {

qint64 GetFileSize(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.size();
}

void QuickCopyTable(const QString& source, const QString& destination, bool overwrite)
{
    if (!overwrite && QFileInfo::exists(destination))
        throw PevoError(
            QStringLiteral("%1 exists already and is not replaced.").arg(QDir::toNativeSeparators(destination)));
    try {
        // A read transaction keeps writers out and has any interrupted change rolled back first.
        TableFile file(source);
        file.run(QStringLiteral("BEGIN"));
        file.run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        copyFileWhole(source, destination);
        file.run(QStringLiteral("COMMIT"));
    } catch (const PevoError& e) {
        throw PevoError(QStringLiteral("The table %1 cannot be copied to %2 (%3).")
                            .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(destination), e.message()));
    }
}

void SaveTablesToSomeDir(const BraConfig& config, const QString& source, const QString& target)
{
    QStringList order = config.tableFiles();
    order.move(0, order.size() - 1); // the children first, the main table last
    for (const QString& name : order) {
        const QString from = findFileNoCase(source, name);
        if (from.isEmpty())
            continue;
        QuickCopyTable(from, tablePath(target, QFileInfo(from).fileName()), true);
    }
    syncFolder(target);
}

bool EnsureProgramSubfolder(const QString& programHome, const QString& name)
{
    const QDir home(programHome);
    return QFileInfo(home.filePath(name)).isDir() || home.mkpath(name);
}

QString origDataFolder(const QString& programHome, const QString& liveFolder)
{
    const QString canonical = QFileInfo(liveFolder).canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir(liveFolder).absolutePath() : canonical;
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir(programHome)
        .filePath(QStringLiteral("OrigData/%1-%2").arg(QFileInfo(path).fileName(), QString::fromLatin1(digest)));
}

bool TakeSafetyCopy(const BraConfig& config, const QString& programHome, const QString& liveFolder)
{
    const QString target = origDataFolder(programHome, liveFolder);
    if (!EnsureProgramSubfolder(programHome, QStringLiteral("OrigData")) || !QDir().mkpath(target))
        return false;
    SaveTablesToSomeDir(config, liveFolder, target);
    return true;
}

} // namespace pevo
