#pragma once

#include <QString>

namespace pevo::test {

// The switch of the tests that run in both homes: when PEVO_TEST_SERVER names a PostgreSQL server
// (a connection URI of a role that may create databases), a fixture's data goes into a fresh
// database there, else it stays in its data folder.
class TestDataHome {
public:
    // With the switch, copies the folder's tables and rows into a new database.
    explicit TestDataHome(const QString& folder);
    ~TestDataHome(); // drops the database
    TestDataHome(const TestDataHome&) = delete;
    TestDataHome& operator=(const TestDataHome&) = delete;

    // What a TableStore opens: the folder, or the new database's address.
    QString location() const { return m_location; }
    static bool onServer();

private:
    QString m_location;
    QString m_database; // empty in a folder
};

} // namespace pevo::test

// A test that reads or writes table files itself has no meaning on a server.
#define PEVO_FILES_ONLY()                                                                                              \
    do {                                                                                                               \
        if (pevo::test::TestDataHome::onServer())                                                                      \
            QSKIP("works on the table files themselves");                                                              \
    } while (false)
