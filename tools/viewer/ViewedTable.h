#pragma once

#include "TableStructure.h"

#include "tables/TableFile.h"
#include "tables/TableFileLock.h"

#include <QString>
#include <memory>

namespace pevo {

// A table file opened for looking at: read-only, and held with a shared lock so that no
// restructure replaces it while it is shown. Only files holding one table, as the system's table
// files do, are accepted.
class ViewedTable {
public:
    // Throws PevoError naming the file, what is wrong with it and what the user can do.
    explicit ViewedTable(const QString& path);

    QString path() const { return m_path; }
    // The file's name, as the window's caption shows it.
    QString fileName() const;
    QString tableName() const { return m_table; }
    // The query the rows are shown through: every row of the file's table.
    QString queryText() const;
    QSqlDatabase& database() { return m_file->database(); }
    QList<StructureRow> structure() { return tableStructure(*m_file, m_table); }

private:
    QString m_path;
    TableFileLock m_lock;
    std::unique_ptr<TableFile> m_file;
    QString m_table;
};

} // namespace pevo
