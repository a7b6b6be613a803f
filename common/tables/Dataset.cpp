#include "tables/Dataset.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tables/StoredValue.h"
#include "tables/TableStore.h"
#include "util/Finally.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pevo {

namespace {

bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Orders values as SQLite does: null, then numbers, then text.
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const auto isNumber = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
        }
    };
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumber(a) != isNumber(b))
        return isNumber(a) ? -1 : 1;
    const QString x = a.typeId() == QMetaType::QDate ? a.toDate().toString(Qt::ISODate) : a.toString();
    const QString y = b.typeId() == QMetaType::QDate ? b.toDate().toString(Qt::ISODate) : b.toString();
    return x.compare(y);
}

} // namespace

Dataset::Dataset(TableStore& store, const QString& name, QObject* parent)
    : QObject(parent), m_store(store), m_name(name)
{
    // Rows being edited stay as they are; the next refresh reads the change.
    m_store.addReader(this, [this](const QString& table) {
        if (m_state == State::Browse && reads(table))
            refresh();
    });
}

Dataset::~Dataset() { m_store.forget(this); }

void Dataset::setTableName(const QString& table)
{
    close();
    m_table = table;
    m_sql.clear();
    if (const TableDef* def = schema::findTable(table); def && m_indexFields.isEmpty())
        m_indexFields = def->indexFields;
}

void Dataset::setSql(const QString& sql, const QVariantList& params)
{
    close();
    m_table.clear();
    m_sql = sql;
    m_params = params;
    m_namedParams.clear();
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    m_namedParams.insert(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
}

void Dataset::setIndexFields(const QStringList& fields)
{
    m_indexFields = fields;
    indexColumns();
    if (isOpen())
        refresh();
}

void Dataset::setFilter(const Filter& filter)
{
    // A pending edit is saved first, as leaving the row saves it; the reread rows would not hold it.
    if (isOpen())
        browseMode();
    m_filter = filter;
    if (isOpen())
        reload(-2);
}

void Dataset::setMasterLink(Dataset* master, const QStringList& masterFields, const QStringList& detailFields)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterFields = masterFields;
    m_detailFields = detailFields;
    if (m_master) {
        connect(m_master, &Dataset::currentChanged, this, &Dataset::masterMoved);
        connect(m_master, &Dataset::rowsReset, this, &Dataset::masterMoved);
    }
}

void Dataset::addCalculatedField(const QString& name, FieldType type)
{
    m_calcFields << FieldDef{name, type, 0, false};
}

void Dataset::masterMoved()
{
    if (!isOpen() || m_state != State::Browse)
        return;
    // Follow only when the link values really changed, so the detail keeps its cursor otherwise.
    if (linkValues() != m_lastLink)
        reload(-2);
}

QVariantList Dataset::linkValues() const
{
    QVariantList v;
    if (m_master && m_master->isOpen()) {
        v << QVariant(m_master->isEmpty());
        if (!m_master->isEmpty())
            for (const QString& f : m_masterFields)
                v << m_master->value(f);
    }
    return v;
}

void Dataset::requireOpen() const
{
    if (!isOpen())
        throw PevoError(QStringLiteral("%1: dataset is not open.").arg(m_name));
}

void Dataset::requireTable() const
{
    if (m_table.isEmpty())
        throw PevoError(QStringLiteral("%1: a query cannot be changed.").arg(m_name));
}

void Dataset::loadFields()
{
    m_fields.clear();
    m_columns.clear();
    m_exactColumns.clear();
    if (!m_table.isEmpty()) {
        if (const TableDef* def = schema::findTable(m_table)) {
            m_fields = def->fields;
        } else {
            // A table the registry does not know: read its declared structure.
            QSqlQuery q = m_store.exec(
                QStringLiteral("PRAGMA %1.table_info(%1)").arg(quoted(QFileInfo(m_table).completeBaseName())), {},
                {m_table});
            while (q.next()) {
                FieldDef f{q.value(1).toString(), FieldType::Memo, 0, q.value(3).toBool()};
                if (!parseSqlType(q.value(2).toString(), &f.type, &f.size))
                    f.type = FieldType::Memo;
                m_fields << f;
            }
        }
    }
    m_storedCount = int(m_fields.size());
    m_fields << m_calcFields;
    indexColumns();
}

void Dataset::indexColumns()
{
    m_quotedNames.clear();
    for (const FieldDef& f : m_fields)
        m_quotedNames << m_store.quotedName(f.name);
    if (!m_table.isEmpty())
        m_quotedTable = m_store.qualifiedTable(m_table);
    m_columns.clear();
    m_exactColumns.clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        m_columns.insert(m_fields[i].name.toLower(), i);
        m_exactColumns.insert(m_fields[i].name, i);
    }
    m_indexColumns.clear();
    for (const QString& f : m_indexFields)
        if (m_columns.contains(f.toLower()))
            m_indexColumns << m_columns.value(f.toLower());
}

Dataset::Filter Dataset::effectiveFilter(bool* matchNothing) const
{
    Filter f = m_filter;
    *matchNothing = false;
    m_lastLink = linkValues();
    if (m_master && m_master->isOpen()) {
        if (m_master->isEmpty()) {
            *matchNothing = true;
            return f;
        }
        for (int i = 0; i < m_masterFields.size(); ++i)
            f.append({m_detailFields.value(i), m_master->value(m_masterFields[i])});
    }
    return f;
}

void Dataset::open()
{
    if (isOpen())
        return;
    if (m_table.isEmpty() && m_sql.isEmpty())
        throw PevoError(QStringLiteral("%1: nothing to open.").arg(m_name));
    loadFields();
    m_state = State::Browse;
    try {
        reload(-2);
    } catch (...) {
        m_state = State::Inactive;
        m_rows.clear();
        throw;
    }
    emit stateChanged();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    m_state = State::Inactive;
    m_rows.clear();
    m_buffer.clear();
    m_modified = false;
    m_cur = -1;
    m_eof = m_bof = true;
    m_calcValid = false;
    emit rowsReset();
    emit stateChanged();
}

bool Dataset::reads(const QString& table) const
{
    if (!m_table.isEmpty()) {
        const TableDef* def = schema::findTable(m_table);
        return (def ? def->tableName() : m_table).compare(table, Qt::CaseInsensitive) == 0;
    }
    return TableStore::tablesNamedIn(m_sql).contains(table, Qt::CaseInsensitive);
}

void Dataset::refresh()
{
    requireOpen();
    browseMode();
    reload(bookmark());
}

// Reads the rows again; keepRowid -2 goes to the first row.
void Dataset::reload(qint64 keepRowid)
{
    QList<Row> rows;
    bool nothing = false;
    const Filter filter = effectiveFilter(&nothing);
    if (!m_table.isEmpty()) {
        QStringList cols{m_store.rowIdName()};
        for (int i = 0; i < m_storedCount; ++i)
            cols << m_quotedNames[i];
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1String(", ")), m_quotedTable);
        QVariantList values;
        QStringList where;
        for (const auto& [field, v] : filter) {
            const FieldDef fd = fieldDef(field);
            const QVariant s = toStorage(fd, v);
            if (isNullValue(s)) {
                where << QStringLiteral("%1 IS NULL").arg(m_store.quotedName(fd.name));
            } else {
                where << QStringLiteral("%1 = ?").arg(m_store.quotedName(fd.name));
                values << s;
            }
        }
        if (nothing)
            where << QStringLiteral("1 = 0");
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QLatin1String(" AND "));
        QStringList order;
        for (const QString& f : m_indexFields)
            order << m_store.quotedName(fieldDef(f).name);
        order << m_store.rowIdName();
        sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1String(", "));
        // The first rows are read whole; of a longer table only the row numbers, in order, and
        // the values of a row when it is first used, so a table of years of records is cheap.
        QSqlQuery q = m_store.exec(sql + QStringLiteral(" LIMIT %1").arg(kBlockRows), values, {m_table});
        while (q.next()) {
            Row r;
            r.rowid = q.value(0).toLongLong();
            for (int i = 0; i < m_storedCount; ++i)
                r.values << fromStorage(m_fields[i], q.value(i + 1));
            rows << r;
        }
        if (rows.size() == kBlockRows) {
            const int from = int(sql.indexOf(QLatin1String(" FROM ")));
            // The largest count both engines take as a limit: no limit.
            QSqlQuery rest = m_store.exec(
                QStringLiteral("SELECT ") + m_store.rowIdName() + sql.mid(from)
                    + QStringLiteral(" LIMIT %1 OFFSET %2").arg(std::numeric_limits<qint64>::max()).arg(kBlockRows),
                values, {m_table});
            while (rest.next())
                rows << Row{rest.value(0).toLongLong(), {}};
        }
    } else {
        QSqlQuery q = m_namedParams.isEmpty() ? m_store.exec(m_sql, m_params) : m_store.execNamed(m_sql, m_namedParams);
        const QSqlRecord rec = q.record();
        m_fields.clear();
        const QStringList tables = TableStore::tablesNamedIn(m_sql);
        for (int i = 0; i < rec.count(); ++i) {
            FieldDef f{rec.fieldName(i), FieldType::Memo, 0, false};
            // A column named like a field of a table the query reads takes that field's kind.
            for (const QString& t : tables)
                if (const FieldDef* known = schema::findTable(t)->field(f.name)) {
                    f.type = known->type == FieldType::AutoInc ? FieldType::Int32 : known->type;
                    f.size = known->size;
                    break;
                }
            m_fields << f;
        }
        m_storedCount = int(m_fields.size());
        indexColumns();
        while (q.next()) {
            Row r;
            r.rowid = qint64(rows.size());
            for (int i = 0; i < m_storedCount; ++i)
                r.values << fromStorage(m_fields[i], q.value(i));
            rows << r;
        }
        // Restrictions apply to queries too, on the rows read.
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Row& r) {
                                      if (nothing)
                                          return true;
                                      for (const auto& [field, v] : filter) {
                                          const int c = column(field);
                                          if (compareValues(r.values[c], normalised(m_fields[c], v)) != 0)
                                              return true;
                                      }
                                      return false;
                                  }),
                   rows.end());
    }
    m_fields.resize(m_storedCount);
    m_fields << m_calcFields;
    indexColumns();
    m_rows = rows;
    if (m_table.isEmpty() && !m_indexFields.isEmpty())
        sortRows();
    int cur = m_rows.isEmpty() ? -1 : 0;
    if (keepRowid >= -1)
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].rowid == keepRowid) {
                cur = i;
                break;
            }
    m_cur = cur;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    m_calcValid = false;
    emit rowsReset();
    emit currentChanged();
}

// The values of a row, read from the table when the row is first used.
const QVariantList& Dataset::rowValues(int row) const
{
    if (m_rows[row].values.isEmpty() && m_rows[row].rowid >= 0)
        readBlock(row);
    return m_rows[row].values;
}

// Reads the values of the unread rows around `row` in one statement.
void Dataset::readBlock(int row) const
{
    const int from = std::max(0, row - kBlockRows / 4);
    QHash<qint64, int> wanted;
    QVariantList ids;
    for (int i = from; i < m_rows.size() && ids.size() < kBlockRows; ++i)
        if (m_rows[i].values.isEmpty() && m_rows[i].rowid >= 0) {
            wanted.insert(m_rows[i].rowid, i);
            ids << m_rows[i].rowid;
        }
    while (ids.size() < kBlockRows) // one statement text for every block
        ids << ids.first();
    QStringList cols{m_store.rowIdName()};
    for (int i = 0; i < m_storedCount; ++i)
        cols << m_quotedNames[i];
    const QString marks = QStringLiteral("?, ").repeated(kBlockRows - 1) + QLatin1Char('?');
    QSqlQuery& q =
        m_store.execCached(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                               .arg(cols.join(QLatin1String(", ")), m_quotedTable, m_store.rowIdName(), marks),
                           ids, {m_table});
    while (q.next()) {
        const auto it = wanted.constFind(q.value(0).toLongLong());
        if (it == wanted.cend())
            continue;
        QVariantList& values = m_rows[*it].values;
        for (int i = 0; i < m_storedCount; ++i)
            values << fromStorage(m_fields[i], q.value(i + 1));
    }
    q.finish();
    // A row another program deleted since the rows were counted reads as empty.
    for (const int i : std::as_const(wanted))
        if (m_rows[i].values.isEmpty())
            m_rows[i].values = QVariantList(m_storedCount);
}

// The table's order: its index fields, then the row number, as the rows are read.
bool Dataset::valuesLess(const QVariantList& a, qint64 aRowid, const QVariantList& b, qint64 bRowid) const
{
    for (const int c : m_indexColumns)
        if (const int r = compareValues(a[c], b[c]); r != 0)
            return r < 0;
    return aRowid < bRowid;
}

bool Dataset::rowLess(const Row& a, const Row& b) const { return valuesLess(a.values, a.rowid, b.values, b.rowid); }

bool Dataset::rowLessAt(int a, int b) const
{
    return valuesLess(rowValues(a), m_rows[a].rowid, rowValues(b), m_rows[b].rowid);
}

bool Dataset::inOrderAt(int row) const
{
    return (row == 0 || !rowLessAt(row, row - 1)) && (row + 1 >= m_rows.size() || !rowLessAt(row + 1, row));
}

void Dataset::sortRows()
{
    m_indexColumns.clear();
    for (const QString& f : m_indexFields)
        m_indexColumns << column(f);
    if (!m_indexColumns.isEmpty())
        std::stable_sort(m_rows.begin(), m_rows.end(), [this](const Row& a, const Row& b) { return rowLess(a, b); });
}

// Moves one changed row to its place in the order; returns its new index.
int Dataset::placeRow(int row)
{
    if (inOrderAt(row))
        return row;
    const Row r = m_rows.takeAt(row);
    // The first row the moved one sorts before; rows are read only where the search looks.
    int low = 0, high = int(m_rows.size());
    while (low < high) {
        const int mid = (low + high) / 2;
        if (valuesLess(r.values, r.rowid, rowValues(mid), m_rows[mid].rowid))
            high = mid;
        else
            low = mid + 1;
    }
    m_rows.insert(low, r);
    return low;
}

void Dataset::setCurrent(int row)
{
    m_cur = row;
    m_calcValid = false;
    emit currentChanged();
}

void Dataset::browseMode()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

bool Dataset::first()
{
    requireOpen();
    browseMode();
    m_bof = true;
    m_eof = m_rows.isEmpty();
    if (m_rows.isEmpty())
        return false;
    setCurrent(0);
    return true;
}

bool Dataset::last()
{
    requireOpen();
    browseMode();
    m_eof = true;
    m_bof = m_rows.isEmpty();
    if (m_rows.isEmpty())
        return false;
    setCurrent(int(m_rows.size()) - 1);
    return true;
}

bool Dataset::next()
{
    requireOpen();
    browseMode();
    m_bof = false;
    if (m_cur + 1 >= m_rows.size()) {
        m_eof = true;
        return false;
    }
    m_eof = false;
    setCurrent(m_cur + 1);
    return true;
}

bool Dataset::prior()
{
    requireOpen();
    browseMode();
    m_eof = false;
    if (m_cur <= 0) {
        m_bof = true;
        return false;
    }
    m_bof = false;
    setCurrent(m_cur - 1);
    return true;
}

bool Dataset::moveTo(int row)
{
    requireOpen();
    browseMode();
    if (row < 0 || row >= m_rows.size())
        return false;
    m_bof = m_eof = false;
    setCurrent(row);
    return true;
}

bool Dataset::locate(const QStringList& fields, const QVariantList& values, int options)
{
    requireOpen();
    browseMode();
    QList<int> cols;
    for (const QString& f : fields)
        cols << column(f);
    // A value the field could never hold (too long, out of range) matches no row.
    QVariantList wanted;
    try {
        for (int k = 0; k < cols.size(); ++k)
            wanted << normalised(m_fields[cols[k]], values.value(k));
    } catch (const PevoError&) {
        return false;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        bool match = true;
        for (int k = 0; k < cols.size() && match; ++k) {
            const FieldDef& fd = m_fields[cols[k]];
            const QVariant have = rowValues(i)[cols[k]];
            const QVariant& want = wanted[k];
            if (fd.type == FieldType::Text || fd.type == FieldType::Memo) {
                const QString h = have.toString(), w = want.toString();
                const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = (options & PartialKey) ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
            } else if (fd.type == FieldType::Logical) {
                match = !isNullValue(have) && !isNullValue(want) ? have.toBool() == want.toBool()
                                                                 : isNullValue(have) == isNullValue(want);
            } else {
                match = compareValues(have, want) == 0;
            }
        }
        if (match) {
            m_bof = m_eof = false;
            setCurrent(i);
            return true;
        }
    }
    return false;
}

qint64 Dataset::bookmark() const { return (m_cur >= 0 && m_cur < m_rows.size()) ? m_rows[m_cur].rowid : -2; }

bool Dataset::gotoBookmark(qint64 bookmark)
{
    requireOpen();
    browseMode();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].rowid == bookmark) {
            m_bof = m_eof = false;
            setCurrent(i);
            return true;
        }
    return false;
}

void Dataset::edit()
{
    requireOpen();
    requireTable();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_rows.isEmpty()) {
        append();
        return;
    }
    m_buffer = rowValues(m_cur);
    m_touched.fill(false, m_storedCount);
    m_modified = false;
    m_state = State::Edit;
    emit stateChanged();
}

void Dataset::append()
{
    requireOpen();
    requireTable();
    browseMode();
    m_beforeInsert = bookmark();
    m_buffer = QVariantList(m_storedCount);
    m_touched.fill(false, m_storedCount);
    Row placeholder;
    placeholder.values = m_buffer;
    m_rows.append(placeholder);
    m_cur = int(m_rows.size()) - 1;
    m_bof = m_eof = false;
    m_state = State::Insert;
    m_modified = false;
    if (m_master && m_master->isOpen() && !m_master->isEmpty())
        for (int i = 0; i < m_masterFields.size(); ++i)
            m_buffer[column(m_detailFields[i])] =
                normalised(m_fields[column(m_detailFields[i])], m_master->value(m_masterFields[i]));
    m_calcValid = false;
    emit rowsReset();
    emit stateChanged();
    if (onNewRecord)
        onNewRecord(*this);
    emit currentChanged();
}

void Dataset::post()
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (beforePost)
        beforePost(*this);
    for (int i = 0; i < m_storedCount; ++i)
        if (m_fields[i].required && m_fields[i].type != FieldType::AutoInc && isNullValue(m_buffer[i]))
            throw PevoError(QStringLiteral("Field '%1' must have a value.").arg(m_fields[i].name));
    writeRow();
    if (afterPost)
        afterPost(*this);
}

void Dataset::writeRow()
{
    qint64 rowid = m_rows[m_cur].rowid;
    if (m_state == State::Insert) {
        QString names, marks, autoIncField;
        QVariantList values;
        for (int i = 0; i < m_storedCount; ++i) {
            if (m_fields[i].type == FieldType::AutoInc) {
                autoIncField = m_fields[i].name;
                continue;
            }
            if (!values.isEmpty()) {
                names += QLatin1String(", ");
                marks += QLatin1String(", ");
            }
            names += m_quotedNames[i];
            marks += QLatin1Char('?');
            values << toStorage(m_fields[i], m_buffer[i]);
        }
        QVariant number;
        rowid = m_store.insertRow(QLatin1String("INSERT INTO ") + m_quotedTable + QLatin1String(" (") + names
                                      + QLatin1String(") VALUES (") + marks + QLatin1Char(')'),
                                  values, m_table, autoIncField, &number);
        wrote();
        // The autoinc field is the only one the table fills in.
        for (int i = 0; i < m_storedCount; ++i)
            if (m_fields[i].type == FieldType::AutoInc)
                m_buffer[i] = number.toInt();
    } else {
        // Only what changed is written, so posting an unchanged record costs nothing.
        const QVariantList& before = rowValues(m_cur);
        QString sets;
        QVariantList values;
        for (int i = 0; i < m_storedCount; ++i) {
            if (!m_touched.testBit(i) || m_fields[i].type == FieldType::AutoInc)
                continue;
            if (isNullValue(before[i]) == isNullValue(m_buffer[i]) && compareValues(before[i], m_buffer[i]) == 0
                && before[i].typeId() == m_buffer[i].typeId())
                continue;
            if (!values.isEmpty())
                sets += QLatin1String(", ");
            sets += m_quotedNames[i] + QLatin1String(" = ?");
            values << toStorage(m_fields[i], m_buffer[i]);
        }
        if (!values.isEmpty()) {
            values << rowid;
            const QSqlQuery& q =
                m_store.execCached(QLatin1String("UPDATE ") + m_quotedTable + QLatin1String(" SET ") + sets
                                       + QLatin1String(" WHERE ") + m_store.rowIdName() + QLatin1String(" = ?"),
                                   values, {m_table});
            if (q.numRowsAffected() < 1)
                rowVanished();
        }
    }
    wrote();
    m_rows[m_cur] = Row{rowid, m_buffer};
    m_state = State::Browse;
    m_buffer.clear();
    m_modified = false;
    m_cur = placeRow(m_cur);
    m_calcValid = false;
    emit rowsReset();
    emit stateChanged();
    emit currentChanged();
}

// A write inside a change that may still be rolled back.
void Dataset::wrote()
{
    if (m_store.inTransaction())
        m_store.onRollback(this, [this] { reread(); });
}

// After a rollback: the rows as the files hold them, the current row kept where it still exists.
void Dataset::reread()
{
    if (!isOpen())
        return;
    try {
        const bool editing = m_state == State::Edit;
        cancel(); // what was not saved belonged to the undone change
        const qint64 at = bookmark();
        reload(at);
        if (editing && bookmark() == at)
            edit();
    } catch (const PevoError&) {
        close(); // rows that cannot be read again must not be shown as stored
    }
}

// The row written to is not in the file (deleted by another program, or a rolled-back insert).
void Dataset::rowVanished()
{
    const QString table = m_store.shownTable(m_table);
    cancel();
    reload(bookmark());
    throw PevoError(QStringLiteral("The record being saved is no longer in table %1 of %2 %3; another program "
                                   "may have deleted it. Nothing was saved, and the table was read again: check the "
                                   "assessment and enter the change again.")
                        .arg(table,
                             m_store.isServer() ? QStringLiteral("the server") : QStringLiteral("the data folder"),
                             m_store.shownLocation()));
}

void Dataset::cancel()
{
    if (m_state == State::Insert) {
        // Back to the row that was current before the insert.
        m_rows.removeAt(m_cur);
        m_cur = std::min(m_cur, int(m_rows.size()) - 1);
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].rowid == m_beforeInsert) {
                m_cur = i;
                break;
            }
        m_eof = m_rows.isEmpty();
    }
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_buffer.clear();
        m_modified = false;
        m_calcValid = false;
        emit rowsReset();
        emit stateChanged();
        emit currentChanged();
    }
}

void Dataset::remove()
{
    requireOpen();
    requireTable();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_rows.isEmpty())
        throw PevoError(QStringLiteral("%1: there is no record to delete.").arg(m_name));
    if (beforeDelete)
        beforeDelete(*this);
    const QSqlQuery& q = m_store.execCached(QLatin1String("DELETE FROM ") + m_quotedTable + QLatin1String(" WHERE ")
                                                + m_store.rowIdName() + QLatin1String(" = ?"),
                                            {m_rows[m_cur].rowid}, {m_table});
    if (q.numRowsAffected() < 1)
        rowVanished();
    wrote();
    m_rows.removeAt(m_cur);
    m_cur = std::min(m_cur, int(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
    m_calcValid = false;
    emit rowsReset();
    emit currentChanged();
    if (afterDelete)
        afterDelete(*this);
}

QStringList Dataset::fieldNames() const
{
    QStringList n;
    for (const FieldDef& f : m_fields)
        n << f.name;
    return n;
}

bool Dataset::hasField(const QString& name) const { return m_columns.contains(name.toLower()); }

int Dataset::column(const QString& name) const
{
    // Callers nearly always write a field as it is defined; the lower-case map is the fallback.
    if (const auto exact = m_exactColumns.constFind(name); exact != m_exactColumns.cend())
        return *exact;
    const auto it = m_columns.constFind(name.toLower());
    if (it == m_columns.cend()) {
        // Before the first open the columns are not known yet; the definition is.
        if (!m_table.isEmpty() && !isOpen())
            if (const TableDef* def = schema::findTable(m_table); def && def->fieldIndex(name) >= 0)
                return def->fieldIndex(name);
        throw PevoError(QStringLiteral("%1: field '%2' not found.").arg(m_name, name));
    }
    return *it;
}

FieldDef Dataset::fieldDef(const QString& name) const
{
    if (!m_fields.isEmpty())
        return m_fields[column(name)];
    if (const TableDef* def = schema::findTable(m_table); def && def->field(name))
        return *def->field(name);
    throw PevoError(QStringLiteral("%1: field '%2' not found.").arg(m_name, name));
}

const QVariantList& Dataset::currentValues() const
{
    static const QVariantList none;
    if (m_calcRow >= 0) // the calculated-field event runs for a row that is not current
        return rowValues(m_calcRow);
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer;
    if (m_cur < 0 || m_cur >= m_rows.size())
        return none;
    return rowValues(m_cur);
}

QVariant Dataset::value(int c) const
{
    if (c >= m_storedCount) {
        if (!m_calcValid && !m_inCalc && onCalcFields && m_cur >= 0) {
            m_calcValues = QVariantList(m_calcFields.size());
            m_inCalc = true;
            Finally done{[this] { m_inCalc = false; }};
            onCalcFields(const_cast<Dataset&>(*this));
            m_calcValid = true;
        }
        return m_calcValues.value(c - m_storedCount);
    }
    return currentValues().value(c);
}

QVariant Dataset::value(const QString& name) const { return value(column(name)); }

QVariant Dataset::valueAt(int row, int c) const
{
    if (row == m_cur)
        return value(c);
    if (row < 0 || row >= m_rows.size() || c < 0 || c >= m_fields.size())
        return {};
    if (c < m_storedCount)
        return rowValues(row).value(c);
    return calculatedAt(row, c);
}

// The event reads the row through the usual readers, so it runs with that row standing in for
// the current one; the current row's calculated values are kept as they were.
QVariant Dataset::calculatedAt(int row, int c) const
{
    if (!onCalcFields || m_inCalc)
        return {};
    const QVariantList kept = std::exchange(m_calcValues, QVariantList(m_calcFields.size()));
    m_calcRow = row;
    m_inCalc = true;
    Finally restore{[this, &kept] {
        m_calcRow = -1;
        m_inCalc = false;
        m_calcValues = kept;
    }};
    onCalcFields(const_cast<Dataset&>(*this));
    return m_calcValues.value(c - m_storedCount);
}

bool Dataset::isNull(const QString& name) const { return isNullValue(value(name)); }
QString Dataset::str(int c) const
{
    const QVariant v = value(c);
    return v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
}
int Dataset::integer(int c) const
{
    // Saturated: a stored value beyond the range of int must not wrap (or be undefined).
    const double d = value(c).toDouble();
    if (!(d == d))
        return 0;
    return int(
        std::lround(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()))));
}
double Dataset::number(int c) const { return value(c).toDouble(); }
bool Dataset::boolean(int c) const { return value(c).toBool(); }
QDate Dataset::dateValue(const QString& name) const { return value(name).toDate(); }

void Dataset::setValue(int c, const QVariant& value)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw PevoError(QStringLiteral("%1: not in edit or insert mode.").arg(m_name));
    if (c < 0 || c >= m_fields.size())
        throw PevoError(QStringLiteral("%1: no field at column %2.").arg(m_name).arg(c));
    const QString& name = m_fields[c].name;
    if (c >= m_storedCount)
        throw PevoError(QStringLiteral("%1: field '%2' is calculated.").arg(m_name, name));
    const FieldDef& f = m_fields[c];
    if (f.type == FieldType::AutoInc)
        throw PevoError(QStringLiteral("%1: field '%2' cannot be modified.").arg(m_name, name));
    const QVariant v = normalised(f, value);
    if (compareValues(m_buffer[c], v) != 0 || isNullValue(m_buffer[c]) != isNullValue(v)) {
        m_buffer[c] = v;
        m_modified = true;
        m_touched.setBit(c); // only fields set since edit() can differ from the stored row
    }
    m_calcValid = false;
    emit currentChanged();
}

void Dataset::setCalculated(const QString& name, const QVariant& value)
{
    const int c = column(name);
    if (c < m_storedCount || !m_inCalc)
        throw PevoError(QStringLiteral("%1: '%2' is set only by the calculated-field event.").arg(m_name, name));
    m_calcValues[c - m_storedCount] = value;
}

QVariant Dataset::fromStorage(const FieldDef& f, const QVariant& raw) const
{
    if (isNullValue(raw))
        return {};
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Time: {
        const QString s = raw.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Money: {
        // A file written by other tools may hold text in a number field: it reads as empty.
        bool ok = false;
        const double d = raw.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return {};
        if (f.type == FieldType::Float || f.type == FieldType::Money)
            return d;
        if (f.type == FieldType::Int64)
            return qint64(std::trunc(d));
        return int(std::trunc(d));
    }
    case FieldType::Logical:
        return raw.toBool();
    case FieldType::Date: {
        const QDate d = QDate::fromString(raw.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    }
    return raw;
}

} // namespace pevo
