#pragma once

#include "PrivatePostgres.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace pevo::test {

// The PostgreSQL server of a test program: the one the environment's PEVO_TEST_SERVER names (a
// connection URI of a role that may create databases), else a PrivatePostgres of its own.
class TestServer {
public:
    TestServer();
    ~TestServer(); // drops the databases it made on a named server
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Why there is no server; empty when there is one.
    QString unavailable() const;
    // A new empty database, named here; its connection URI.
    QString freshDatabase();

private:
    QString m_named; // PEVO_TEST_SERVER
    std::unique_ptr<PrivatePostgres> m_private;
    QStringList m_made;
};

} // namespace pevo::test
