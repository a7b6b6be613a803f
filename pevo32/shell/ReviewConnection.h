#pragma once

#include <QString>

namespace pevo {

// The connection to the compliance-review database (TolvoIbdata.gdb). The import reader supplies
// the real one; open() throws PevoError when the file cannot be read.
class ReviewConnection {
public:
    virtual ~ReviewConnection() = default;
    virtual QString databaseName() const = 0;
    virtual void setDatabaseName(const QString& file) = 0;
    virtual bool isOpen() const = 0;
    virtual void open() = 0;
    virtual void close() = 0;
};

// Stands in until the database reader exists: every open fails, so the review counts as unavailable.
class NoReviewConnection : public ReviewConnection {
public:
    QString databaseName() const override { return m_file; }
    void setDatabaseName(const QString& file) override { m_file = file; }
    bool isOpen() const override { return false; }
    void open() override;
    void close() override { }

private:
    QString m_file;
};

} // namespace pevo
