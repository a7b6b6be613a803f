#include "TestServer.h"

#include "errors/PevoError.h"
#include "paths/ServerAddress.h"
#include "server/ServerConnection.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

namespace pevo::test {

namespace {

// The named server's URI with its database replaced: a dbname in the query wins over the path.
QString withDatabase(const QString& uri, const QString& database)
{
    QUrl url(uri);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("dbname"));
    query.addQueryItem(QStringLiteral("dbname"), database);
    url.setQuery(query);
    return url.toString();
}

ServerConnection openServer(const QString& uri)
{
    QString problem;
    const std::optional<ServerAddress> a = parseServerAddress(uri, &problem);
    if (!a)
        qFatal("PEVO_TEST_SERVER: %s", qPrintable(problem));
    return ServerConnection(*a);
}

} // namespace

TestServer::TestServer() : m_named(qEnvironmentVariable("PEVO_TEST_SERVER"))
{
    if (m_named.isEmpty())
        m_private = std::make_unique<PrivatePostgres>();
}

TestServer::~TestServer()
{
    if (m_made.isEmpty())
        return;
    try {
        ServerConnection server = openServer(m_named);
        for (const QString& database : std::as_const(m_made))
            server.exec(QStringLiteral("drop database if exists %1 with (force)").arg(database));
    } catch (const PevoError& e) {
        qWarning("The test databases %s stay on the server: %s", qPrintable(m_made.join(QLatin1String(", "))),
                 qPrintable(e.message()));
    }
}

QString TestServer::unavailable() const { return m_private ? m_private->unavailable() : QString(); }

QString TestServer::freshDatabase()
{
    if (m_private)
        return m_private->uri(m_private->freshDatabase());
    // The name is made here, never taken from outside.
    const QString database =
        QStringLiteral("pevo_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(m_made.size() + 1);
    openServer(m_named).exec(QStringLiteral("create database %1").arg(database));
    m_made << database;
    return withDatabase(m_named, database);
}

} // namespace pevo::test
