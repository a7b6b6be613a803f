#pragma once

#include "tables/TableFileLock.h"

#include <QString>

namespace pevo {

// A folder one run works in, made fresh under `parent` as `prefix` plus six random characters
// and locked (an exclusive TableFileLock on the folder itself) while the object lives; removed
// on destruction. A killed run leaves its folder unlocked, so the next run of the kind removes
// it with removeEnded, while the folders of runs still going (another program, the same folder)
// stay.
class RunFolder {
public:
    // Throws PevoError naming `parent` when no folder can be made there.
    RunFolder(const QString& parent, const QString& prefix);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;

    // Removes every folder of `parent` named `prefix`... whose run has ended.
    static void removeEnded(const QString& parent, const QString& prefix);

private:
    QString m_path;
    TableFileLock m_lock;
};

} // namespace pevo
