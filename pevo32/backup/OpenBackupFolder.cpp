#include "backup/OpenBackupFolder.h"

#include "backup/BackupSet.h"
#include "backup/ZipExtract.h"
#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QFileInfo>

namespace pevo {

bool holdsMainTable(const QString& folder, const BraConfig& config)
{
    return !findFileNoCase(folder.trimmed(), config.mainFile()).isEmpty();
}

QString OpenBackupFolder(const BraConfig& config, const QString& chosen, UserInteraction& ui,
                         const std::function<bool()>& cancel, const std::function<void(qint64, qint64)>& progress)
{
    const QString path = chosen.trimmed();
    // The first line is the window's own; the second names the folder and what it lacks.
    const auto invalid = [&ui](const QString& why) {
        ui.ShowMessageKind(QStringLiteral("Invalid directory selection\n\r") + why, MessageKind::Error);
        return QString();
    };
    const QString shown = QDir::toNativeSeparators(path);
    // Also when nothing is unpacked now: a kill while the files were moved in leaves a staging
    // folder beside a set that is there already.
    if (QFileInfo(path).isDir())
        removeEndedStaging(path);
    if (!holdsMainTable(path, config)) {
        QString packed;
        QStringList packedNames;
        for (const QString& name : {config.backupZipName, config.archiveZipName})
            if (!name.isEmpty()) {
                packedNames << name;
                if (packed.isEmpty())
                    packed = findFileNoCase(path, name);
            }
        if (packed.isEmpty())
            return invalid(packedNames.isEmpty()
                               ? QStringLiteral("%1 holds no backup set (%2).").arg(shown, config.mainFile())
                               : QStringLiteral("%1 holds neither a backup set (%2) nor its packed file (%3).")
                                     .arg(shown, config.mainFile(), packedNames.join(QStringLiteral(" or "))));
        try {
            // The main table last: a folder holding it holds the whole set, and is not unpacked again.
            extractZip(packed, path, cancel, progress, config.mainFile());
        } catch (const UnzipCancelled&) {
            return {}; // the user stopped it and knows why
        } catch (const PevoError& e) {
            ui.ShowMessageKind(e.message(), MessageKind::Error);
            return {};
        }
    }
    if (const QString why = whyNoBackupSet(path, config); !why.isEmpty())
        return invalid(QStringLiteral("%1: %2.").arg(shown, why));
    return path;
}

} // namespace pevo
