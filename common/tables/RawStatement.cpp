#include "tables/RawStatement.h"

#include "errors/PevoError.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace pevo {

namespace {

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw PevoError(QStringLiteral("The connection %1 is no open table file.").arg(db.connectionName()));
    return *static_cast<sqlite3* const*>(handle.data());
}

} // namespace

RawStatement::RawStatement(const QSqlDatabase& db, const QString& sql) : m_sql(sql)
{
    sqlite3* h = handleOf(db);
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
        throw PevoError(QString::fromUtf8(sqlite3_errmsg(h)));
}

RawStatement::~RawStatement() { sqlite3_finalize(m_statement); }

void RawStatement::start(const QVariantList& values, int first)
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    bind(values, first);
}

void RawStatement::bind(const QVariantList& values, int first)
{
    int at = first;
    for (const QVariant& v : values) {
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_statement, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_statement, at, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_statement, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob64(m_statement, at, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(m_statement, at, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw PevoError(QString::fromUtf8(sqlite3_errstr(rc)));
        ++at;
    }
}

void RawStatement::bindStored(int parameter, RawStatement& from, int column)
{
    const int rc = sqlite3_bind_value(m_statement, parameter, sqlite3_column_value(from.m_statement, column));
    if (rc != SQLITE_OK)
        throw PevoError(QString::fromUtf8(sqlite3_errstr(rc)));
}

bool RawStatement::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString why = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement)));
    sqlite3_reset(m_statement);
    throw PevoError(why);
}

} // namespace pevo
