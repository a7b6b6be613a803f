#pragma once

#include <QProcess>
#include <QString>

#include "paths/OwnedTempFolder.h"
#include "serverlink/ServerAddress.h"
#include "serverlink/ServerConnection.h"
#include <memory>

namespace pevo::test {

// A PostgreSQL 15 server of the test program's own: initdb into a temporary folder, listening on
// a Unix socket in that folder only, stopped when the object goes (and by the kernel when the
// test program dies, so none is left running). The server runs as the user running the tests;
// under root, whom initdb refuses, as the unprivileged user "postgres" (or "nobody").
// When PEVO_TEST_SERVER names a server (scripts/with-private-postgres.sh sets it), that one is
// used instead: its user must be allowed to create databases.
class PrivatePostgres {
public:
    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    // Why there is no server (no PostgreSQL 15 installed, initdb failed); empty when it runs.
    QString unavailable() const { return m_unavailable; }

    // A new empty database, copied from template1, owned by the server's superuser.
    QString freshDatabase();
    // The connection to a database as `user` (the superuser when empty), in libpq's URI form.
    QString uri(const QString& database, const QString& user = {}) const;
    // The name of the user who creates the databases.
    QString superuser() const;

private:
    bool start();
    bool useGivenServer(const QString& uri);
    OwnedTempFolder m_dir;
    QString m_host;
    QString m_port;
    QString m_user;
    QString m_adminDatabase = QStringLiteral("postgres"); // one left by a test program that died goes at the next start
    QProcess m_server;
    QString m_unavailable;
    int m_databases = 0;
};

// The address a test's URI names; a URI that names none ends the test program.
ServerAddress serverAddressOf(const QString& uri);
// A connection of the test's own to the database a URI names.
std::unique_ptr<ServerConnection> openServer(const QString& uri);

} // namespace pevo::test
