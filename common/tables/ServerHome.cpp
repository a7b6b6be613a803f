#include "tables/ServerHome.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "schema/ServerTableSql.h"

#include <QFileInfo>

namespace pevo {

namespace {

ServerAddress addressOf(const QString& text)
{
    QString problem;
    const std::optional<ServerAddress> address = parseServerAddress(text, &problem);
    if (!address)
        throw PevoError(problem);
    return *address;
}

// The table's name as the registry spells it, also when a file name is given.
QString tableNameOf(const QString& name)
{
    const TableDef* def = schema::findTable(name);
    return def ? def->tableName() : QFileInfo(name).completeBaseName();
}

} // namespace

ServerHome::ServerHome(const QString& address) : m_connection(addressOf(address)) { }

bool ServerHome::tableExists(const QString& tableName)
{
    QSqlQuery q = m_connection.exec(
        QStringLiteral("select 1 from pg_tables where schemaname = current_schema() and tablename = ?"),
        {tableNameOf(tableName).toLower()});
    return q.next();
}

void ServerHome::createTable(const TableDef& def, bool inTransaction)
{
    if (!inTransaction)
        m_connection.begin();
    try {
        m_connection.exec(serverCreateTableSql(def));
        for (const auto& index : serverIndexStatements(def))
            m_connection.exec(index.second);
    } catch (const PevoError& e) {
        if (!inTransaction)
            database().rollback();
        throw PevoError(QStringLiteral("Unable to create table %1: %2").arg(def.tableName(), e.message()));
    }
    if (!inTransaction)
        m_connection.commit();
}

QString ServerHome::beginStatement(bool change)
{
    return change ? QStringLiteral("begin") : QStringLiteral("begin isolation level repeatable read read only");
}

bool ServerHome::isConflict(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("40001") || code == QLatin1String("40P01");
}

PevoError ServerHome::failure(const QSqlError& e, const QStringList& tables) const
{
    QStringList names;
    for (const QString& t : tables)
        names << tableNameOf(t);
    const QString which = names.isEmpty()
        ? QStringLiteral("the server %1").arg(shown())
        : QStringLiteral("table %1 on the server %2").arg(names.join(QLatin1String(", ")), shown());
    const QString words = e.databaseText().trimmed();
    const QString code = e.nativeErrorCode();
    // SQLSTATE classes: 08 connection, 57P operator intervention (the server shutting down).
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")) || isBroken())
        return PevoError(QStringLiteral("The connection to the server %1 was lost while using %2 (%3). Nothing of "
                                        "this step was saved. Make sure the server runs and can be reached, then "
                                        "start the program again.")
                             .arg(shown(), which, words));
    if (code == QLatin1String("42501"))
        return PevoError(QStringLiteral("Your user may not do this with %1 (%2). Nothing of this step was saved. "
                                        "The daily role reads and writes rows only: changing tables needs the "
                                        "role that owns them.")
                             .arg(which, words));
    if (code == QLatin1String("42P01"))
        return PevoError(QStringLiteral("A table is missing from the server %1 (%2). Run pevo-cli init-data on "
                                        "that database to make the tables, or name the database that holds them.")
                             .arg(shown(), words));
    if (code == QLatin1String("23505"))
        return PevoError(QStringLiteral("%1 already holds a row with this key (%2). Nothing of this step was saved. "
                                        "Change the key, or open the row that has it.")
                             .arg(which.left(1).toUpper() + which.mid(1), words));
    if (isConflict(e))
        return PevoError(QStringLiteral("Another user changed %1 at the same time (%2). Nothing of this step was "
                                        "saved. Try again.")
                             .arg(which, words));
    return PevoError(QStringLiteral("Database error: %1 (%2)").arg(words.isEmpty() ? e.text() : words, which));
}

} // namespace pevo
