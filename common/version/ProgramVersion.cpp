#include "version/ProgramVersion.h"

#include "PevoVersion.h"

namespace pevo {

QString ReadProgramVersion(const QString& version)
{
    const int lastDot = version.lastIndexOf(QLatin1Char('.'));
    if (lastDot < 0)
        return version;
    QString s = version.left(lastDot + 1);
    while (s.endsWith(QLatin1String(".0.")))
        s.chop(3);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    else if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    return s;
}

QString fileVersion() { return QString::fromLatin1(kFileVersion); }

QString ReadProgramVersion() { return ReadProgramVersion(fileVersion()); }

} // namespace pevo
