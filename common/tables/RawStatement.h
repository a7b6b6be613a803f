#pragma once

// A statement run on the engine directly, for copies of whole rows: a value read is bound as it
// is stored, so text in any encoding, blobs, NULL against empty text and every number pass byte
// for byte; and a statement prepared once serves many runs without the driver's per-value cost.

#include <QSqlDatabase>
#include <QVariantList>

struct sqlite3_stmt;

namespace pevo {

class RawStatement {
public:
    // Throws PevoError with the engine's words when the statement cannot be prepared.
    RawStatement(const QSqlDatabase& db, const QString& sql);
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Makes the statement ready to run again and binds `values` from parameter `first` (1-based).
    void start(const QVariantList& values, int first = 1);
    // Binds more values from parameter `first` without resetting.
    void bind(const QVariantList& values, int first);
    // Binds column `column` of the row `from` is on, as it is stored.
    void bindStored(int parameter, RawStatement& from, int column);
    // Runs one step: true while a row is there. Throws PevoError with the engine's words.
    bool next();
    // The rows the last change run changed (none for a conflict left alone).
    int changes() const;
    // On a row: the number of its columns, a column as text, and whether a column holds what a
    // column of `other`'s row holds, of the same kind and byte for byte.
    int columnCount() const;
    QString text(int column) const;
    qint64 integer(int column) const;
    bool sameStored(int column, const RawStatement& other, int otherColumn) const;

private:
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
};

} // namespace pevo
