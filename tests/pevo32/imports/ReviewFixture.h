#pragma once

#include "DataModuleFixture.h"

#include "imports/ReviewDatabase.h"
#include "imports/ReviewImport.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

namespace pevo::test {

// One program run with the data module over a data folder of its own, reading the review
// database `file`.
struct ReviewRun : DataModuleFixture {
    ReviewDatabase db;
    ReviewImport import{dm, db};
    explicit ReviewRun(const QString& file);
    // A field of the first row of `table` for the key, read from the table file.
    QVariant stored(const QString& table, const QString& key, const QString& field);
};

// A compliance-review database built with isql-fb (SQL dialect 1, as the review system keeps
// it), with the tables and columns the import reads.
namespace review {

// Creates `file` with the tables, then runs `statements` (each ending in ";") on it.
// False, with the reason in *error, when isql-fb fails.
bool create(const QString& file, const QString& statements, QString* error);
// Runs statements on an existing file.
bool run(const QString& file, const QString& statements, QString* error);
// The file's bytes digested, to show that nothing wrote it.
QByteArray digest(const QString& file);

// The reviews most tests use (see ReviewFixture.cpp for what each one stands for).
extern const char* const kSampleReviews;

// A database of the sample reviews in a temporary folder, made once per test program, with the
// digest of its bytes as made.
struct SampleFile {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("TolvoIbdata.gdb"));
    QByteArray made;
    // Creates the file; false, with the reason in *error, when that fails.
    bool create(QString* error);
    // A copy to change, in the same folder.
    QString copy(const QString& name) const;
    bool unchanged() const { return digest(file) == made; }
};

} // namespace review

} // namespace pevo::test
