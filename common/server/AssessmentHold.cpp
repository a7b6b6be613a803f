#include "server/AssessmentHold.h"

#include "util/ShownDate.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtEndian>

#include <pwd.h>
#include <unistd.h>

namespace pevo {

namespace {

const QString kTable = QString::fromLatin1(kHoldersTable);

// Runs one statement with its values bound; `doing` says what for in the message of a failure.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values, const QString& doing)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok)
        throw PevoError(QStringLiteral("The server refused %1 (table %2): %3")
                            .arg(doing, kTable, q.lastError().databaseText().trimmed()));
    return q;
}

// The holders whose sessions hold the lock of `key` now, the one of `key` itself first: a row
// whose session died or let go is stale and never read as a holder.
const QString kLiveHolders =
    QStringLiteral("select h.assessment, h.login_user, h.host_name, h.program, h.since from pevo_holders h "
                   "join pg_locks l on l.pid = h.session_pid "
                   "where l.locktype = 'advisory' and l.granted and l.objsubid = 2 "
                   "and l.database = (select oid from pg_database where datname = current_database()) "
                   "and l.classid = ?::oid and l.objid = ?::oid and h.lock_class = ? and h.lock_key = ? "
                   "order by h.assessment = ? desc limit 1");

struct LiveHolder {
    QString assessment;
    Holder who;
};

std::optional<LiveHolder> liveHolder(const QSqlDatabase& db, const QString& key, const QString& doing)
{
    const qint32 lockKey = AssessmentHold::lockKeyOf(key);
    QSqlQuery q =
        run(db, kLiveHolders, {AssessmentHold::kLockClass, lockKey, AssessmentHold::kLockClass, lockKey, key}, doing);
    if (!q.next())
        return std::nullopt;
    return LiveHolder{q.value(0).toString(),
                      {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toDateTime()}};
}

QString shownSince(const QDateTime& since)
{
    const QDateTime local = since.toLocalTime();
    const QString time = local.toString(QStringLiteral("HH:mm"));
    return local.date() == QDate::currentDate() ? time : shownDate(local.date()) + QLatin1Char(' ') + time;
}

// Why `key` cannot be held, naming who holds it.
QString refusal(const QSqlDatabase& db, const QString& key)
{
    const QString doing = QStringLiteral("to say who holds assessment %1").arg(key);
    const std::optional<LiveHolder> holder = liveHolder(db, key, doing);
    if (!holder) {
        // The lock is taken but its holder not written yet, or taken by something else than Pevo.
        QSqlQuery q = run(db,
                          QStringLiteral("select pid from pg_locks where locktype = 'advisory' and granted and "
                                         "objsubid = 2 and database = (select oid from pg_database where datname = "
                                         "current_database()) and classid = ?::oid and objid = ?::oid"),
                          {AssessmentHold::kLockClass, AssessmentHold::lockKeyOf(key)}, doing);
        const QString process = q.next() ? q.value(0).toString() : QStringLiteral("unknown");
        return QStringLiteral("Assessment %1 is held by another connection to the server (its process %2), which "
                              "has not said who it is. Try again in a moment.")
            .arg(key, process);
    }
    const Holder& who = holder->who;
    const QString where =
        QStringLiteral("open in %1 of %2 on %3 since %4").arg(who.program, who.user, who.host, shownSince(who.since));
    if (holder->assessment != key)
        return QStringLiteral("Assessment %1 shares its lock on the server with assessment %2, which is %3. Ask them "
                              "to close it, or wait.")
            .arg(key, holder->assessment, where);
    return QStringLiteral("Assessment %1 is %2. Ask them to close it, or wait.").arg(key, where);
}

QString loginUser()
{
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString holdersTableSql()
{
    return QStringLiteral("create table pevo_holders (assessment text primary key, lock_class integer not null, "
                          "lock_key integer not null, login_user text not null, host_name text not null, "
                          "program text not null, since timestamptz not null, session_pid integer not null)");
}

Holder Holder::here(const QString& program) { return {loginUser(), QSysInfo::machineHostName(), program, {}}; }

qint32 AssessmentHold::lockKeyOf(const QString& key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return qint32(qFromBigEndian<quint32>(digest.constData()) & 0x7fffffffU);
}

AssessmentHold::AssessmentHold(const QSqlDatabase& server, Holder who)
    : m_connection(server.connectionName()), m_who(std::move(who))
{ }

AssessmentHold::~AssessmentHold()
{
    if (m_key.isEmpty() || !db().isOpen())
        return;
    try {
        release();
    } catch (const PevoError&) {
        // the session's end lets go of the lock anyway
    }
}

void AssessmentHold::take(const QString& key)
{
    if (key == m_key)
        return;
    const QString doing = QStringLiteral("to hold assessment %1").arg(key);
    const qint32 lockKey = lockKeyOf(key);
    // The session's own lock would be taken again without a word: a key sharing it is refused.
    if (!m_key.isEmpty() && lockKeyOf(m_key) == lockKey)
        throw AssessmentHeld(refusal(db(), key));
    QSqlQuery q = run(db(), QStringLiteral("select pg_try_advisory_lock(?, ?)"), {kLockClass, lockKey}, doing);
    if (!q.next() || !q.value(0).toBool())
        throw AssessmentHeld(refusal(db(), key));
    try {
        // A row left by a session that died is stale: it is written over.
        run(db(),
            QStringLiteral("insert into pevo_holders (assessment, lock_class, lock_key, login_user, host_name, "
                           "program, since, session_pid) values (?, ?, ?, ?, ?, ?, now(), pg_backend_pid()) "
                           "on conflict (assessment) do update set lock_class = excluded.lock_class, "
                           "lock_key = excluded.lock_key, login_user = excluded.login_user, "
                           "host_name = excluded.host_name, program = excluded.program, since = excluded.since, "
                           "session_pid = excluded.session_pid"),
            {key, kLockClass, lockKey, m_who.user, m_who.host, m_who.program}, doing);
    } catch (const PevoError&) {
        try {
            run(db(), QStringLiteral("select pg_advisory_unlock(?, ?)"), {kLockClass, lockKey}, doing);
        } catch (const PevoError&) {
            // the refusal of the row is the one to report; the session's end lets go of the lock
        }
        throw;
    }
    const QString before = m_key;
    m_key = key;
    if (!before.isEmpty())
        letGo(before);
}

QSqlDatabase AssessmentHold::db() const { return QSqlDatabase::database(m_connection, false); }

void AssessmentHold::release()
{
    const QString key = m_key;
    m_key.clear();
    if (!key.isEmpty())
        letGo(key);
}

void AssessmentHold::letGo(const QString& key)
{
    const QString doing = QStringLiteral("to let go of assessment %1").arg(key);
    run(db(), QStringLiteral("delete from pevo_holders where assessment = ? and session_pid = pg_backend_pid()"), {key},
        doing);
    run(db(), QStringLiteral("select pg_advisory_unlock(?, ?)"), {kLockClass, lockKeyOf(key)}, doing);
}

std::optional<Holder> AssessmentHold::holderOf(const QSqlDatabase& server, const QString& key)
{
    const std::optional<LiveHolder> holder =
        liveHolder(server, key, QStringLiteral("to say who holds assessment %1").arg(key));
    if (!holder || holder->assessment != key)
        return std::nullopt;
    return holder->who;
}

} // namespace pevo
