#include "backup/DestinationChecks.h"

#include "backup/SafetyCopy.h"
#include "paths/FileNoCase.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace pevo {

qint64 DriveFreeSpace(const QString& path)
{
    const QStorageInfo info(path);
    if (!info.isValid() || !info.isReady())
        return -1;
    return info.bytesAvailable();
}

bool CheckDestinationDrive(const QString& destination, UserInteraction& ui)
{
    const QString shown = QDir::toNativeSeparators(destination);
    const QFileInfo info(destination);
    if (destination.trimmed().isEmpty() || !info.isDir()) {
        ui.ShowMessageKind(QStringLiteral("Disk Not in drive\n\rThe destination folder %1 does not exist or cannot be "
                                          "reached. Insert the disk, or choose another folder.")
                               .arg(shown),
                           MessageKind::Error);
        return false;
    }
    QTemporaryFile probe(QDir(destination).filePath(QStringLiteral(".pevo-write-test-XXXXXX")));
    if (!info.isReadable() || !QDir(destination).isReadable() || !probe.open()) {
        ui.ShowMessageKind(QStringLiteral("The destination folder %1 cannot be read or written by your user. Nothing "
                                          "was saved. Choose another folder, or give your user access to it.")
                               .arg(shown),
                           MessageKind::Error);
        return false;
    }
    return true;
}

bool CheckDestinationSpace(const BraConfig& config, const QString& liveFolder, const QString& destination,
                           UserInteraction& ui, const std::function<qint64(const QString&)>& freeSpace)
{
    qint64 needed = 0;
    for (const QString& name : config.tableFiles())
        needed += GetFileSize(findFileNoCase(liveFolder, name));
    const qint64 free = freeSpace(destination);
    if (free < needed) {
        const QLocale c = QLocale::c();
        ui.ShowMessageKind(QStringLiteral("Insufficient space available on disk.\n\rThe tables need up to %1 bytes in "
                                          "%2; %3 are free. Free some space, or choose another folder.")
                               .arg(c.toString(needed), QDir::toNativeSeparators(destination),
                                    free < 0 ? QStringLiteral("none") : c.toString(free)),
                           MessageKind::Error);
        return false;
    }
    return true;
}

} // namespace pevo
