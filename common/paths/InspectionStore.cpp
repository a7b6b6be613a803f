#include "paths/InspectionStore.h"

#include "paths/FileNoCase.h"
#include "paths/ProgramHome.h"
#include "paths/UserSettings.h"

#include <QDir>

namespace pevo {

QString inspectionStoreFolder()
{
    return userSetting(QStringLiteral("InspectionStoreFolder"),
                       QDir(programHome()).filePath(QStringLiteral("Kesto_Shared/DravikData")));
}

bool inspectionStoreExists() { return !findFileNoCase(inspectionStoreFolder(), QStringLiteral("Review.DB")).isEmpty(); }

} // namespace pevo
