#pragma once

#include "schema/FieldDescription.h"
#include "tables/TableFileLock.h"

#include <QStringList>

namespace pevo {

// One table file opened for a change of its structure. Opened exclusively it holds the file's
// exclusive lock, so no program of the system has the table open meanwhile.
class RestructureTable {
public:
    RestructureTable(const QString& folder, const QString& fileName);

    // Takes effect at the next open.
    void setExclusive(bool on) { m_exclusive = on; }
    bool exclusive() const { return m_exclusive; }
    // Throws when the file is missing or another program holds it against the mode asked for.
    void open();
    void close();
    bool isOpen() const { return m_lock.held(); }

    QString path() const;
    QString shownName() const;
    // The table's fields as the file has them, in order.
    QStringList fieldNames() const;

private:
    QString m_folder;
    QString m_fileName;
    bool m_exclusive = false;
    TableFileLock m_lock;
};

// Appends a field; the table must be open exclusively. Rows are kept with the new field empty.
// The table is open again afterwards, also when the change fails.
void AddField(RestructureTable& table, const FieldDescription& field);

// Changes a field: an empty name, type 0 or size 0 leave that part as it is; values are converted
// to the new type and cut to the new size. The table is opened exclusively for the change and is
// open, not exclusively, afterwards, also when the change fails.
void ChangeField(RestructureTable& table, const QString& fieldName, const FieldDescription& field);

} // namespace pevo
