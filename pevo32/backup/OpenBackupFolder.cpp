#include "backup/OpenBackupFolder.h"

#include "backup/BackupSet.h"
#include "backup/ZipExtract.h"
#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "ui/UserInteraction.h"

namespace pevo {

bool holdsMainTable(const QString& folder, const BraConfig& config)
{
    return !findFileNoCase(folder.trimmed(), config.mainFile()).isEmpty();
}

QString OpenBackupFolder(const BraConfig& config, const QString& chosen, UserInteraction& ui)
{
    const QString path = chosen.trimmed();
    const auto invalid = [&ui] {
        ui.ShowMessageKind(QStringLiteral("Invalid directory selection"), MessageKind::Error);
        return QString();
    };
    if (!holdsMainTable(path, config)) {
        QString packed;
        for (const QString& name : {config.backupZipName, config.archiveZipName})
            if (packed.isEmpty() && !name.isEmpty())
                packed = findFileNoCase(path, name);
        if (packed.isEmpty())
            return invalid();
        try {
            extractZip(packed, path);
        } catch (const PevoError& e) {
            ui.ShowMessageKind(e.message(), MessageKind::Error);
            return {};
        }
    }
    if (!holdsBackupSet(path, config))
        return invalid();
    return path;
}

} // namespace pevo
