#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace pevo {
class TableStore;
}

namespace pevo::test {

// Report rows as a preparation leaves them: one RepMain2 row and RepViols2 rows of a Brevan case
// with the worked example's figures; `changes` replaces or adds columns.
void addReportSubject(TableStore& store, const QString& key, const QVariantMap& changes = {});
void addReportViolation(TableStore& store, const QString& key, const QString& vkey, const QVariantMap& changes = {});

// The text of each page of a PDF file, laid out as printed (pdftotext -layout).
QStringList pdfPages(const QString& pdf);

} // namespace pevo::test
