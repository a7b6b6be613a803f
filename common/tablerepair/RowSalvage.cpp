#include "tablerepair/RowSalvage.h"

#include "schema/TableDef.h"

#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace pevo {

namespace {

// Past this many ranges that yield nothing, the rest of a badly damaged table is given up: a
// sparse stretch of row ids under one bad page would otherwise be tried id by id.
constexpr int kMaxBareRanges = 200000;

class Salvage {
public:
    Salvage(QSqlDatabase& db, const QString& table, const QStringList& columns,
            const std::function<void(qint64, const QVariantList&)>& take)
        : m_db(db), m_columns(columns.size()), m_take(take)
    {
        QStringList fields;
        for (const QString& c : columns)
            fields << quoted(c);
        const QString select = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ? AND ? ORDER BY rowid ")
                                   .arg(fields.join(QLatin1String(", ")), quoted(table));
        m_forward = select + QStringLiteral("ASC");
        m_backward = select + QStringLiteral("DESC");
    }

    void range(qint64 lo, qint64 hi)
    {
        while (lo <= hi) {
            qint64 last = 0;
            int got = 0;
            if (scan(lo, hi, false, &last, &got))
                return;
            const qint64 from = got > 0 ? last + 1 : lo;
            if (got > 0 && last == hi)
                return;
            int back = 0;
            if (scan(from, hi, true, &last, &back))
                return;
            const qint64 to = back > 0 ? last - 1 : hi;
            if (back > 0 && last == from)
                return;
            m_count.gaps = true;
            if (got > 0 || back > 0) {
                lo = from;
                hi = to;
                continue;
            }
            // Neither end of the range can be read: look inside it.
            if (lo == hi || ++m_bare > kMaxBareRanges)
                return;
            const qint64 mid = lo + qint64((quint64(hi) - quint64(lo)) / 2);
            range(lo, mid);
            lo = mid + 1;
        }
    }

    SalvageCount count() const { return m_count; }

private:
    // Reads rows of [lo, hi] in one direction; true when the read reached the end without error.
    // `last` is the row id of the last row handed on, `got` how many were.
    bool scan(qint64 lo, qint64 hi, bool backward, qint64* last, int* got)
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(backward ? m_backward : m_forward))
            return false;
        q.addBindValue(lo);
        q.addBindValue(hi);
        if (!q.exec())
            return false;
        while (q.next()) {
            QVariantList values;
            values.reserve(m_columns);
            for (int i = 0; i < m_columns; ++i)
                values << q.value(i + 1);
            *last = q.value(0).toLongLong();
            ++*got;
            ++m_count.rows;
            m_take(*last, values);
        }
        return !q.lastError().isValid();
    }

    QSqlDatabase& m_db;
    int m_columns;
    const std::function<void(qint64, const QVariantList&)>& m_take;
    QString m_forward, m_backward;
    SalvageCount m_count;
    int m_bare = 0;
};

} // namespace

SalvageCount salvageRows(QSqlDatabase& db, const QString& table, const QStringList& columns,
                         const std::function<void(qint64 rowid, const QVariantList& values)>& take)
{
    Salvage salvage(db, table, columns, take);
    salvage.range(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    return salvage.count();
}

} // namespace pevo
