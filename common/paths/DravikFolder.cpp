#include "paths/DravikFolder.h"

#include "paths/FileNoCase.h"
#include "paths/ProgramHome.h"
#include "paths/UserSettings.h"

#include <QDir>

namespace pevo {

QString dravikDataFolder()
{
    return userSetting(QStringLiteral("InspectionStoreFolder"),
                       QDir(programHome()).filePath(QStringLiteral("Kesto_Shared/DravikData")));
}

bool dravikDataExists() { return !findFileNoCase(dravikDataFolder(), QStringLiteral("Review.DB")).isEmpty(); }

} // namespace pevo
