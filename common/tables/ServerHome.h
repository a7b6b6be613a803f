#pragma once

#include "schema/TableDef.h"
#include "serverlink/ServerConnection.h"

#include <QSqlError>
#include <QStringList>

namespace pevo {

class PevoError;

// The part of a TableStore whose tables live in a PostgreSQL database, over one connection.
// Nothing is attached there; what differs from a data folder (which tables exist, how one is
// made, how a transaction begins, what an error means) is answered here.
class ServerHome {
public:
    explicit ServerHome(const QString& address); // throws PevoError when it cannot connect
    QSqlDatabase database() const { return m_connection.database(); }
    QString shown() const { return m_connection.shown(); }
    bool isBroken() const { return m_connection.isBroken(); }

    bool tableExists(const QString& tableName);
    // Makes the table with its indexes; outside a transaction in one of its own.
    void createTable(const TableDef& def, bool inTransaction);

    // A change sees others' committed rows and locks the rows it writes; a read is a snapshot.
    static QString beginStatement(bool change);
    // Another's change collided with this one (serialization failure, deadlock): a new try succeeds.
    static bool isConflict(const QSqlError& e);

    // What went wrong with `tables`, in words that name them and the server and say what to do.
    PevoError failure(const QSqlError& e, const QStringList& tables) const;

private:
    ServerConnection m_connection;
};

} // namespace pevo
