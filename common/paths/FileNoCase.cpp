#include "paths/FileNoCase.h"

#include <QDir>

namespace pevo {

QString findFileNoCase(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return {};
}

} // namespace pevo
