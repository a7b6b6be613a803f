#pragma once

#include "backup/BraConfig.h"

#include <QList>
#include <QString>

namespace pevo {

// One row of a backup set's main table as the restore listing shows it: one copy of a subject.
struct ListingRow {
    qint64 rowid = 0;
    QString key;        // the unique key as text
    QString name;       // NAME
    QString display;    // the first display-list field, naming the subject in messages
    QString dateBack;   // ISO date
    QString timeBack;   // "hh:mm"
    QString caseNumber; // PROSCNUMB, to tell subjects of one name apart
};

// The rows of the set's main table in `folder`: ordered by the first display-list field, then
// DateBack, then TimeBack latest first; unordered, as the set holds them. Throws PevoError
// naming the file or the field BRA.ini names and the file lacks.
QList<ListingRow> readListing(const QString& folder, const BraConfig& config, bool ordered);

// The first row of a subject in listing order, or nullptr.
const ListingRow* firstCopyOf(const QList<ListingRow>& listing, const QString& key);

// Removes one row of the set's main table (its child rows stay in the set).
void deleteListingRow(const QString& folder, const BraConfig& config, const ListingRow& row);

} // namespace pevo
