#include "tables/RawStatement.h"

#include "errors/PevoError.h"
#include "tables/SqliteConnection.h"

#include <cstring>

#include <sqlite3.h>

namespace pevo {

namespace {

sqlite3* handleOf(const QSqlDatabase& db)
{
    sqlite3* h = sqliteHandle(db);
    if (!h)
        throw PevoError(QStringLiteral("The connection %1 is no open table file.").arg(db.connectionName()));
    return h;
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

int RawStatement::changes() const { return sqlite3_changes(sqlite3_db_handle(m_statement)); }

int RawStatement::columnCount() const { return sqlite3_column_count(m_statement); }

QString RawStatement::text(int column) const
{
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(chars, sqlite3_column_bytes(m_statement, column));
}

qint64 RawStatement::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

bool RawStatement::sameStored(int column, const RawStatement& other, int otherColumn) const
{
    sqlite3_value* a = sqlite3_column_value(m_statement, column);
    sqlite3_value* b = sqlite3_column_value(other.m_statement, otherColumn);
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT:
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    case SQLITE_TEXT: {
        const unsigned char* x = sqlite3_value_text(a);
        const unsigned char* y = sqlite3_value_text(b);
        const int n = sqlite3_value_bytes(a);
        return n == sqlite3_value_bytes(b) && (n == 0 || std::memcmp(x, y, size_t(n)) == 0);
    }
    default: {
        const void* x = sqlite3_value_blob(a);
        const void* y = sqlite3_value_blob(b);
        const int n = sqlite3_value_bytes(a);
        return n == sqlite3_value_bytes(b) && (n == 0 || std::memcmp(x, y, size_t(n)) == 0);
    }
    }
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
