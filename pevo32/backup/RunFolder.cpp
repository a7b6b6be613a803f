#include "backup/RunFolder.h"

#include "errors/PevoError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pevo {

RunFolder::RunFolder(const QString& parent, const QString& prefix)
{
    // Another start may remove the fresh folder before it is locked: the lock then fails (or
    // finds the folder gone) and another name is tried.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QByteArray name = QFile::encodeName(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
        if (!::mkdtemp(name.data()))
            throw PevoError(QStringLiteral("No working folder can be made in %1 (%2). Make sure the folder exists and "
                                           "your user may write there.")
                                .arg(QDir::toNativeSeparators(parent), QString::fromLocal8Bit(std::strerror(errno))));
        const QString made = QFile::decodeName(name);
        if (m_lock.acquire(made, TableFileLock::Mode::Exclusive)) {
            m_path = made;
            return;
        }
    }
    throw PevoError(QStringLiteral("No working folder can be kept in %1: each one made was taken away at once. Make "
                                   "sure no other program empties that folder, then try again.")
                        .arg(QDir::toNativeSeparators(parent)));
}

RunFolder::~RunFolder()
{
    // Removed while still locked, so no other start takes it for an ended run's meanwhile.
    QDir(m_path).removeRecursively();
}

QString RunFolder::filePath(const QString& name) const { return QDir(m_path).filePath(name); }

void RunFolder::removeEnded(const QString& parent, const QString& prefix)
{
    const QStringList found =
        QDir(parent).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : found) {
        const QString path = QDir(parent).filePath(name);
        TableFileLock lock;
        if (lock.acquire(path, TableFileLock::Mode::Exclusive))
            QDir(path).removeRecursively();
    }
}

} // namespace pevo
