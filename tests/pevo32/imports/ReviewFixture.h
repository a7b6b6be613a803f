#pragma once

#include "DataModuleFixture.h"

#include "imports/ReviewDatabase.h"
#include "imports/ReviewImport.h"

#include <QByteArray>
#include <QObject>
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

// Changes to the sample's JULIET EXPRESS (RV10) that the cases of its list make: a state cite
// whose section has no part number, the first cite's secondary section changed, and a second
// 397.5(a) cite with a Fed/State code other than F and S.
extern const char* const kStateCiteWithoutPartNumber;
extern const char* const kSecondarySectionChanged;
extern const char* const kCiteWithOtherTypeCode;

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

// A test program over the sample reviews: the database is made once, and every test ends by
// checking that nothing wrote it.
class SampleReviewTest : public QObject {
    Q_OBJECT
protected:
    review::SampleFile m_sample;
    const QString& m_file = m_sample.file;

private slots:
    void initTestCase();
    void cleanup();
};

} // namespace pevo::test
