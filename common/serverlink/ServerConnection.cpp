#include "serverlink/ServerConnection.h"

#include "errors/PevoError.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>

namespace pevo {

namespace {

QAtomicInt connections;

// A value as libpq's key=value form reads it: in single quotes, with \ and ' escaped.
QString conninfoValue(const QString& v)
{
    QString s = v;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace

ServerConnection::ServerConnection(const ServerAddress& address)
    : m_name(QStringLiteral("pevo-server-%1").arg(connections.fetchAndAddRelaxed(1))),
      m_shown(shownDataLocation(address.uri))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!m_db.isValid())
        throw PevoError(QStringLiteral("The PostgreSQL driver of Qt (QPSQL) is not installed, so %1 cannot be opened.")
                            .arg(m_shown));
    // The driver quotes the host and the database; the rest goes as key=value options, which
    // the driver splits at ';'.
    QStringList options;
    for (const auto& [keyword, value] : address.settings) {
        if (keyword == QLatin1String("host"))
            m_db.setHostName(value);
        else if (keyword == QLatin1String("dbname"))
            m_db.setDatabaseName(value);
        else if (value.contains(QLatin1Char(';')))
            throw PevoError(QStringLiteral("The setting %1 of the server connection %2 holds a ';', which the "
                                           "driver cannot pass on.")
                                .arg(keyword, m_shown));
        else
            options << keyword + QLatin1Char('=') + conninfoValue(value);
    }
    m_db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!m_db.open())
        throw PevoError(QStringLiteral("Unable to connect to the server %1: %2")
                            .arg(m_shown, m_db.lastError().databaseText().trimmed()));
}

bool ServerConnection::isBroken() const
{
    if (!m_db.isOpen())
        return true;
    const QVariant handle = m_db.driver()->handle();
    if (qstrcmp(handle.typeName(), "PGconn*") != 0)
        return false;
    const PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    return connection == nullptr || PQstatus(connection) == CONNECTION_BAD;
}

ServerConnection::~ServerConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery ServerConnection::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    const bool ok = values.isEmpty() ? q.exec(sql) : [&] {
        if (!q.prepare(sql))
            return false;
        for (const QVariant& v : values)
            q.addBindValue(v);
        return q.exec();
    }();
    if (!ok)
        throw refused(q);
    return q;
}

QSqlQuery ServerConnection::prepare(const QString& sql)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw refused(q);
    return q;
}

void ServerConnection::run(QSqlQuery& statement, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        statement.bindValue(i, values[i]);
    if (!statement.exec())
        throw refused(statement);
}

PevoError ServerConnection::refused(const QSqlQuery& q) const
{
    return PevoError(
        QStringLiteral("The server %1 refused a statement: %2").arg(m_shown, q.lastError().databaseText().trimmed()));
}

void ServerConnection::begin()
{
    if (!m_db.transaction())
        throw PevoError(QStringLiteral("The server %1 refused a transaction: %2")
                            .arg(m_shown, m_db.lastError().databaseText().trimmed()));
}

void ServerConnection::commit()
{
    if (!m_db.commit())
        throw PevoError(QStringLiteral("The server %1 could not commit: %2")
                            .arg(m_shown, m_db.lastError().databaseText().trimmed()));
}

} // namespace pevo
