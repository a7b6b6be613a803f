#include "paths/OwnedTempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <chrono>

namespace pevo {

namespace {

const QString kPrefix = QStringLiteral("pevo-owned-");
const QString kOwnerFile = QStringLiteral(".owner.lock");

// A folder without its lock file is being made, or was left in the moment it was made.
constexpr qint64 kUnlockedGraceSeconds = 600;

std::unique_ptr<QLockFile> ownerLock(const QString& folder)
{
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(kOwnerFile));
    // Only the owner's end makes the lock stale, never its age: an import may run for long.
    lock->setStaleLockTime(std::chrono::milliseconds(0));
    return lock;
}

} // namespace

OwnedTempFolder::OwnedTempFolder(const QString& kind)
    : m_dir(QDir(QDir::tempPath()).filePath(kPrefix + kind + QStringLiteral("-XXXXXX")))
{
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return;
    }
    m_owner = ownerLock(m_dir.path());
    if (!m_owner->tryLock(0)) {
        m_error = QStringLiteral("the folder's lock file cannot be made");
        return;
    }
    m_valid = true;
}

OwnedTempFolder::~OwnedTempFolder()
{
    if (m_owner)
        m_owner->unlock();
}

void removeLeftoverTempFolders()
{
    const QDir temp(QDir::tempPath());
    const QFileInfoList folders =
        temp.entryInfoList({kPrefix + QStringLiteral("*-??????")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        if (!QFileInfo::exists(QDir(folder.filePath()).filePath(kOwnerFile))) {
            if (folder.lastModified().secsTo(QDateTime::currentDateTime()) > kUnlockedGraceSeconds)
                QDir(folder.filePath()).removeRecursively();
            continue;
        }
        auto lock = ownerLock(folder.filePath());
        // Taken only when the process that held it has ended.
        if (!lock->tryLock(0))
            continue;
        lock->unlock();
        QDir(folder.filePath()).removeRecursively();
    }
}

} // namespace pevo
