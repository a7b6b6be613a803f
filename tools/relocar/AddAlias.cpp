#include "AddAlias.h"

#include "paths/AliasFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pevo {

namespace {
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

bool exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A name beside the file that nothing uses yet.
QString asideName(const QString& file)
{
    const QString base = file + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}
} // namespace

AliasReset ResetAlias(const QString& alias, const QString& folder)
{
    const QString file = aliasFilePath();
    const QString target = aliasTarget(folder);
    const auto written = [&] {
        return writeAlias(alias, target) && aliasFileProblem(alias).isEmpty()
            && QDir::cleanPath(readAlias(alias)) == QDir::cleanPath(target);
    };
    // An unreadable file is copied aside whole before anything is written to it.
    const bool unreadable = exists(file) && !aliasFileProblem(alias).isEmpty();
    const QString aside = unreadable ? asideName(file) : QString();
    if (unreadable && QFileInfo(file).isFile())
        QFile::copy(file, aside);
    if (written()) {
        if (unreadable)
            QFile::remove(aside);
        return {true, {}};
    }
    // What one line cannot mend is replaced by a fresh file; the old one stays aside.
    if (unreadable && (exists(aside) ? QFile::remove(file) : QDir().rename(file, aside)) && written())
        return {
            true,
            QStringLiteral("The alias file %1 could not be read; it is kept as %2.").arg(shown(file), shown(aside))};
    if (unreadable && exists(aside) && !exists(file))
        QDir().rename(aside, file);
    return {false,
            QStringLiteral("The alias file %1 cannot be written, so %2 still points where it did.\nCheck that "
                           "your user may write to the folder %3 and to the file, and try again.")
                .arg(shown(file), alias, shown(QFileInfo(file).absolutePath()))};
}

} // namespace pevo
