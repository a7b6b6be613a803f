#pragma once

#include <QList>
#include <QRectF>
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

// Each word of a PDF file with its page (1-based) and its box in points from the page's top left
// (pdftotext -bbox).
struct PdfWord {
    QString text;
    int page = 0;
    QRectF box;
};
QList<PdfWord> pdfWords(const QString& pdf);

} // namespace pevo::test
