#pragma once

#include "schema/TableDef.h"
#include "tables/StoredValue.h"

#include <QBitArray>
#include <QDate>
#include <QHash>
#include <QObject>
#include <QVariant>
#include <functional>
#include <utility>

namespace pevo {

class TableStore;

// A cursor over one table file, or over a read-only query, with the edit/post semantics
// the program's steps are written in: open and close, a restriction by field equality,
// master-detail links, browse/edit/insert states, post/cancel/append/delete, locate,
// bookmarks, and the before-post, new-record, after-delete and calculated-field events.
// Rows are counted when the dataset opens or refreshes, and a row's values read when it is first
// used; every post or delete is written at once.
// A change rolled back by the store is read again, so the rows always show what the files hold.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { NoOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    using Filter = QList<std::pair<QString, QVariant>>;
    using Event = std::function<void(Dataset&)>;

    Dataset(TableStore& store, const QString& name, QObject* parent = nullptr);
    ~Dataset() override;

    QString name() const { return m_name; }
    TableStore& store() const { return m_store; }

    // What the dataset reads: a table (editable) or a query text (read-only). Changing either closes it.
    void setTableName(const QString& table);
    QString tableName() const { return m_table; }
    void setSql(const QString& sql, const QVariantList& params = {});
    QString sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value); // named parameter (":sgrevkey")

    void setIndexFields(const QStringList& fields);
    QStringList indexFields() const { return m_indexFields; }
    // Restriction by equality of fields to values; applied at once when open.
    void setFilter(const Filter& filter);
    void clearFilter() { setFilter({}); }
    Filter filter() const { return m_filter; }
    // Detail of `master`: restricted to rows whose detailFields equal the master's current masterFields
    // while the master is open; all rows while it is closed. Appended rows take the master's values.
    void setMasterLink(Dataset* master, const QStringList& masterFields, const QStringList& detailFields);
    void addCalculatedField(const QString& name, FieldType type);
    // Text longer than its field is cut instead of refused.
    void setTruncateText(bool on) { m_truncate = on; }

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    void refresh();
    // True when the dataset shows rows of `table` (its table, or a table its query names).
    bool reads(const QString& table) const;
    State state() const { return m_state; }
    bool modified() const { return m_modified; }

    // Navigation (posts a pending edit first, as moving off a record does).
    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveTo(int row);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return int(m_rows.size()); }
    int recNo() const { return m_cur; }

    bool locate(const QStringList& fields, const QVariantList& values, int options = NoOptions);
    bool locate(const QString& field, const QVariant& value, int options = NoOptions)
    {
        return locate(QStringList{field}, QVariantList{value}, options);
    }
    qint64 bookmark() const;
    bool gotoBookmark(qint64 bookmark);

    void edit();
    void append();
    void post();
    void cancel();
    void remove();

    // Field access. Null reads as empty text, 0, false or an invalid date through the typed readers.
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;
    // Column of a field in any letter case; -1 when the dataset has no such field.
    int findField(const QString& name) const { return m_columns.value(name.toLower(), -1); }
    // Column of a field, for loops that read or write many rows (throws when unknown).
    int fieldIndex(const QString& name) const { return column(name); }
    FieldDef fieldDef(const QString& name) const;
    QVariant value(const QString& name) const;
    QVariant value(int column) const;
    QVariant valueAt(int row, int column) const; // any row, calculated fields included
    bool isNull(const QString& name) const;
    QString str(const QString& name) const { return str(column(name)); }
    QString str(int column) const;
    int integer(const QString& name) const { return integer(column(name)); }
    int integer(int column) const;
    double number(const QString& name) const { return number(column(name)); }
    double number(int column) const;
    bool boolean(const QString& name) const { return boolean(column(name)); }
    bool boolean(int column) const;
    QDate dateValue(const QString& name) const;
    void setValue(const QString& name, const QVariant& value) { setValue(column(name), value); }
    void setValue(int column, const QVariant& value);
    // Sets a calculated field; only from the calculated-field event.
    void setCalculated(const QString& name, const QVariant& value);

    // Events, as the data module wires them.
    Event beforePost;
    Event afterPost;
    Event onNewRecord;
    Event beforeDelete;
    Event afterDelete;
    Event onCalcFields;

signals:
    void rowsReset();      // rows were (re)read, or the dataset opened or closed
    void currentChanged(); // another row is current, or its values changed
    void stateChanged();

private:
    struct Row {
        qint64 rowid = -1; // -1: the row being inserted
        QVariantList values;
    };
    void requireOpen() const;
    void requireTable() const;
    void loadFields();
    void reload(qint64 keepRowid);
    void setCurrent(int row);
    void browseMode();
    int column(const QString& name) const; // throws when unknown
    QVariant fromStorage(const FieldDef& f, const QVariant& raw) const;
    QVariant toStorage(const FieldDef& f, const QVariant& v) const { return storedValue(f, v, m_truncate); }
    QVariant normalised(const FieldDef& f, const QVariant& v) const { return normalisedValue(f, v, m_truncate); }
    const QVariantList& currentValues() const;
    QVariant calculatedAt(int row, int column) const;
    Filter effectiveFilter(bool* matchNothing) const;
    void sortRows();
    bool rowLess(const Row& a, const Row& b) const;
    bool rowLessAt(int a, int b) const;
    bool valuesLess(const QVariantList& a, qint64 aRowid, const QVariantList& b, qint64 bRowid) const;
    bool inOrderAt(int row) const;
    const QVariantList& rowValues(int row) const;
    void readBlock(int row) const;
    int placeRow(int row);
    void indexColumns();
    void writeRow();
    void wrote();
    void reread();
    [[noreturn]] void rowVanished();
    void masterMoved();
    QVariantList linkValues() const;

    TableStore& m_store;
    QString m_name;
    QString m_table;
    QString m_sql;
    QVariantList m_params;
    QVariantMap m_namedParams;
    QStringList m_indexFields;
    Filter m_filter;
    Dataset* m_master = nullptr;
    QStringList m_masterFields;
    QStringList m_detailFields;
    mutable QVariantList m_lastLink;
    QList<FieldDef> m_fields; // stored fields, then calculated ones
    int m_storedCount = 0;
    QHash<QString, int> m_columns; // lower-case name -> column
    QHash<QString, int> m_exactColumns;
    QList<int> m_indexColumns;
    QStringList m_quotedNames; // per column, ready for statements
    QString m_quotedTable;     // "T"."T"
    QList<FieldDef> m_calcFields;
    bool m_truncate = false;

    State m_state = State::Inactive;
    static constexpr int kBlockRows = 256; // rows read at once
    mutable QList<Row> m_rows;             // a row's values are empty until it is first used
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    QVariantList m_buffer;
    QBitArray m_touched; // fields changed since edit()
    qint64 m_beforeInsert = -2;
    bool m_modified = false;
    mutable QVariantList m_calcValues;
    mutable bool m_calcValid = false;
    mutable bool m_inCalc = false;
    mutable int m_calcRow = -1; // row the calculated-field event is run for, when not current
};

} // namespace pevo
