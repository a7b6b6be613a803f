#pragma once

#include "serverlink/ServerAddress.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantList>

namespace pevo {

class PevoError;

// One connection to the PostgreSQL database an address names, through Qt's QPSQL driver; libpq
// finds the password in the user's password file or service file. Closed when it goes.
class ServerConnection {
public:
    explicit ServerConnection(const ServerAddress& address); // throws PevoError when it cannot connect
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Runs one statement with its values bound; throws PevoError with the server's words.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});
    // A statement prepared once and run for many rows, each run with its values bound.
    QSqlQuery prepare(const QString& sql);
    void run(QSqlQuery& statement, const QVariantList& values);
    void begin();
    void commit();
    // The address as it may be shown.
    QString shown() const { return m_shown; }
    // The open connection itself, for what takes a QSqlDatabase.
    QSqlDatabase database() const { return m_db; }
    // Whether the connection is gone (the server stopped, the network lost, the session ended).
    bool isBroken() const;

private:
    PevoError refused(const QSqlQuery& q) const;
    QString m_name;
    QString m_shown;
    QSqlDatabase m_db;
};

} // namespace pevo
