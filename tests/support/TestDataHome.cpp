#include "TestDataHome.h"

#include "errors/PevoError.h"
#include "server/DataCopy.h"
#include "serverlink/ServerConnection.h"

#include <QCoreApplication>

namespace pevo::test {

namespace {

QString serverSwitch() { return qEnvironmentVariable("PEVO_TEST_SERVER"); }

ServerAddress address(const QString& uri)
{
    QString problem;
    const std::optional<ServerAddress> a = parseServerAddress(uri, &problem);
    if (!a)
        throw PevoError(QStringLiteral("PEVO_TEST_SERVER: %1").arg(problem));
    return *a;
}

} // namespace

bool TestDataHome::onServer() { return !serverSwitch().isEmpty(); }

TestDataHome::TestDataHome(const QString& folder) : m_location(folder)
{
    if (!onServer())
        return;
    static int made = 0;
    // Made here from numbers only, never taken from outside.
    m_database = QStringLiteral("pevo_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    ServerConnection(address(serverSwitch())).exec(QStringLiteral("create database %1").arg(m_database));
    const QString uri = serverSwitch();
    m_location = uri + (uri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + "dbname=" + m_database;
    copyData(folder, m_location);
}

TestDataHome::~TestDataHome()
{
    if (m_database.isEmpty())
        return;
    try {
        ServerConnection(address(serverSwitch())).exec(QStringLiteral("drop database %1 with (force)").arg(m_database));
    } catch (const PevoError& e) {
        qWarning("%s", qPrintable(e.message()));
    }
}

} // namespace pevo::test
