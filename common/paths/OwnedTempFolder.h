#pragma once

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace pevo {

// A private folder under the system's temporary folder that belongs to this process while it
// exists: a lock file in it names the process. It is removed when the object goes; one left by
// a process that was killed is removed by removeLeftoverTempFolders at the next start of any
// Pevo program.
class OwnedTempFolder {
public:
    // `kind` names what the folder holds, as in "review" (pevo-owned-review-XXXXXX).
    explicit OwnedTempFolder(const QString& kind);
    ~OwnedTempFolder();
    OwnedTempFolder(const OwnedTempFolder&) = delete;
    OwnedTempFolder& operator=(const OwnedTempFolder&) = delete;

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QLockFile> m_owner;
    bool m_valid = false;
    QString m_error;
};

// Removes the folders of OwnedTempFolder whose process has ended. Every Pevo program runs it at
// start; the folders of running programs stay.
void removeLeftoverTempFolders();

} // namespace pevo
