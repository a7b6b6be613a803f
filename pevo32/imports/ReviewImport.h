#pragma once

#include "imports/ReviewDatabase.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace pevo {

class TfdmPevo;

// Review types taken by the import.
extern const QStringList kImportableReviewTypes;

// Text of the query that reads one review for import; its one value is the review key. Asks the
// database whether the review has facility reviews (CTFR rows), which add the CTF number.
QString BuildReviewQuery(ReviewDatabase& db, const QString& key);

// Size factor from the miles and drivers of a review.
int ReviewSizeFactor(double miles, int drivers);
// The Norvik# as an assessment keeps it: one of 8 characters loses its first.
QString importedNorvik(const QString& fedNum);
// The assessment's review type for the review's type and its SCR mark.
QString importedReviewType(const QString& revType, const QString& includeScr);
// A vehicle count summed over a review's rows as the assessment keeps it; throws PevoError
// naming the review when the sum is beyond what the assessment can hold.
int storedVehicleCount(qint64 sum, const QString& revkey);
// The first three characters of a cited section must be a part number; throws PevoError naming
// the section when they are not.
void requirePartNumber(const QString& section);

// Creating assessments from reviews of the compliance-review database, over the data module's
// tables. Messages go through the data module's interaction.
class ReviewImport {
public:
    ReviewImport(TfdmPevo& dm, ReviewDatabase& db) : m_dm(dm), m_db(db) { }

    // What the imports of this command cut to fit the assessment, one line each; the caller
    // tells them at the end and clears them.
    QStringList cutValues;

    // Sets the main window caption for the assessment just made.
    std::function<void(const QString&)> showCaption;

    // The importable reviews not yet assessed, by name: REVKEY, NAME_, FED_NUM, PROSCNUMB,
    // REVDATE, MILETOT, REVTYPE, INCLUDE_SCR. `any` tells whether there was an importable review
    // at all, assessed or not.
    ReviewRows importableReviews(bool* any = nullptr);

    enum class Outcome { Imported, NoViolations, AlreadyAssessed };
    // One picked review: its assessment record, overflow record and case type, all in one
    // transaction. A failure leaves nothing of it and is passed on (after the timed alert).
    Outcome importReview(const QString& key, const QString& name);

    // The steps of importReview, for the review in `review` (a result of BuildReviewQuery).
    bool ImportReviewRecord(const ReviewRows& review);
    int CountTrailers();
    int CountPowerUnits();
    void ImportOverflowRecord();
    void DeriveImportedCaseType();
    // The usable violations of the open assessment's review. A failure is told to the user and
    // gives no rows.
    ReviewRows OpenReviewViolations();

private:
    qint64 countVehicles(const QString& condition);

    TfdmPevo& m_dm;
    ReviewDatabase& m_db;
};

} // namespace pevo
