#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace pevo::test {

// A file's bytes (empty when it cannot be read), and a file written whole (a test failure if not).
QByteArray contentOf(const QString& file);
void writeFile(const QString& file, const QByteArray& content);

// Every row of a table file as text (all fields quoted), by row id.
QMap<qint64, QString> rowsOf(const QString& file, const QString& table);

// One leaf page of the table's rows in the middle of the file, overwritten with garbage.
struct SpoiledPage {
    int page = 0;
    int rows = 0; // the rows the page held
};
SpoiledPage spoilMiddlePage(const QString& file, const QString& table);

// The table's root page overwritten with zeros: every row stays on its leaf page.
void zeroRootPage(const QString& file, const QString& table);

// Rows enough for many pages in PevoViol.DB, OverFlows.db or TolvoViols.DB of a data folder.
void fillTable(const QString& file, const QString& table, int rows);

} // namespace pevo::test
