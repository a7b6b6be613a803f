#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

namespace pevo {

// One row read straight from a table-leaf page of the file.
struct PageRow {
    qint64 rowid = 0;
    QVariantList values; // as many as the record holds: later fields may be missing
    bool inTree = false; // the page hangs under the table's own root
};

// What a page-level read of a table file found, whatever state its header, page 1, root or
// interior pages are in.
struct PageScan {
    QString createSql;       // the table's definition, when a schema record of it was found
    QList<QString> indexSql; // its indexes' definitions found beside it
    QList<PageRow> rows;     // by row id, one copy of each
    qint64 duplicates = 0;   // rows found twice, kept once
    qint64 undecodable = 0;  // cells that did not decode into a row
    qint64 lostEstimate = 0; // rows on pages the table's interior pages point at but that cannot be read
    qint64 sequence = 0;     // the last row number handed out, as the sequence table keeps it
    int pageSize = 0;        // 0: no page size makes sense of the file
    bool cancelled = false;
};

// Reads every table-leaf page of the file at `path` (held in memory) and decodes each cell with
// its overflow chain, as the documented file format lays them out. Pages of the schema, of the
// sequence table and on the free list are left out; rows of `table` found on pages outside its
// tree are taken as well. `cancel` is asked now and then; when it says yes the scan stops.
PageScan scanTablePages(const QByteArray& file, const QString& table, const std::function<bool()>& cancel = {});

// True when some page size makes a b-tree page out of the file: it is a table file, however damaged.
bool looksLikeTablePages(const QByteArray& file);

} // namespace pevo
