#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "errors/PevoError.h"

namespace pevo {

// The review database is of the old InterBase on-disk format and has to be converted once.
class ReviewFormatError : public PevoError {
public:
    using PevoError::PevoError;
};

// Rows a query of the review database returned. Column names as the database gives them
// (unquoted names come back in upper case).
struct ReviewRows {
    QStringList columns;
    QList<QVariantList> rows;

    bool isEmpty() const { return rows.isEmpty(); }
    int size() const { return int(rows.size()); }
    // Column of exactly that name; -1 when the result has none.
    int column(const QString& name) const { return int(columns.indexOf(name)); }
    // Value of a column found in any letter case; null when there is no such column.
    QVariant value(int row, const QString& name) const;
    QString text(int row, const QString& name) const { return value(row, name).toString(); }
};

// The compliance-review database (TolvoIbdata.gdb), read through the embedded Firebird engine.
// Attaching a Firebird file writes to it (attachment and transaction counters), so the reader
// works on a private copy taken when the file was last changed; the review system's file itself
// is only ever read as bytes. Every query runs in a read-only transaction.
class ReviewDatabase {
public:
    ReviewDatabase();
    ~ReviewDatabase();
    ReviewDatabase(const ReviewDatabase&) = delete;
    ReviewDatabase& operator=(const ReviewDatabase&) = delete;

    QString databaseName() const { return m_file; }
    void setDatabaseName(const QString& file);
    bool isOpen() const;
    // Throws PevoError naming the file and what the user can do; ReviewFormatError for a file of
    // the old InterBase on-disk format.
    void open();
    void close();

    // Runs a select with bound values (dialect 1, as the review system writes its queries).
    // Opens the database when needed, and reads a newer copy when the file changed since.
    ReviewRows query(const QString& sql, const QVariantList& values = {});

    // The account the review system's database is reached with: settings "ReviewUser" and
    // "ReviewPassword" of settings.ini; the password is never written to any log.
    static QString userName();
    static QString password();

private:
    struct Attachment;
    void attachCopy();
    bool copyIsCurrent() const;

    QString m_file;
    std::unique_ptr<Attachment> m_at;
};

} // namespace pevo
