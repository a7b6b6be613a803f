#pragma once

#include "errors/PevoError.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace pevo {

// The table on the server that says who holds which assessment; made by init-data beside the
// registry's tables, as it exists on a server only.
inline constexpr const char* kHoldersTable = "pevo_holders";
// Its statement of creation.
QString holdersTableSql();

// Who holds an assessment: the login user and the machine, the program, and since when.
struct Holder {
    QString user;
    QString host;
    QString program;
    QDateTime since; // the server's time of taking; not set for one about to take
    // This machine's login user and host name, with the program named.
    static Holder here(const QString& program);
};

// An assessment held by another session of the server: its message names who holds it.
class AssessmentHeld : public PevoError {
public:
    using PevoError::PevoError;
};

// One investigator per assessment on a shared server: a session-level advisory lock of the
// server per assessment key, taken without waiting. The server drops it when the session ends,
// so a program that died holds nothing. Who holds it goes into the holders table, to be named
// to the next one who asks. Holds at most one assessment at a time.
class AssessmentHold {
public:
    AssessmentHold(const QSqlDatabase& server, Holder who);
    ~AssessmentHold(); // releases what it holds, if the connection is still open
    AssessmentHold(const AssessmentHold&) = delete;
    AssessmentHold& operator=(const AssessmentHold&) = delete;

    // Takes the assessment, letting go of any other one held afterwards. Throws AssessmentHeld
    // naming the holder when another session holds it (or an assessment whose key shares its
    // lock), PevoError when the server fails; the hold is then as before.
    void take(const QString& key);
    // Lets go of the assessment held, if any.
    void release();
    // The key held; empty when none.
    QString key() const { return m_key; }

    // Who holds the assessment now, if a live session does and has said who it is.
    static std::optional<Holder> holderOf(const QSqlDatabase& server, const QString& key);
    // The lock's two keys: a fixed class for assessments and a hash of the key that stays the
    // same across programs and versions (31 bits of SHA-256, never negative, so pg_locks shows
    // it as it is).
    static constexpr qint32 kLockClass = 0x5045564F; // "PEVO"
    static qint32 lockKeyOf(const QString& key);

private:
    void letGo(const QString& key);
    QSqlDatabase db() const;

    // The connection's name: a copy of the connection kept here would outlive its owner's removal.
    QString m_connection;
    Holder m_who;
    QString m_key;
};

} // namespace pevo
