#pragma once

#include <QString>

namespace pevo {

// An advisory lock on a table file that every program of the system honours: a table store holds
// a shared lock on each table it has opened, and a change of a file's structure needs the
// exclusive one, so it never replaces a file another program is using. The lock is not waited
// for; it follows the file, not the name (a file replaced meanwhile is locked anew).
class TableFileLock {
public:
    enum class Mode { Shared, Exclusive };
    TableFileLock() = default;
    ~TableFileLock();
    TableFileLock(const TableFileLock&) = delete;
    TableFileLock& operator=(const TableFileLock&) = delete;

    // False when another holder keeps the lock from being taken; the file must exist.
    bool acquire(const QString& path, Mode mode);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace pevo
