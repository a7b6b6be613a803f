#pragma once

#include <QList>
#include <QString>

namespace pevo {

class TableFile;

// One line of "View Structure": a field's name, its kind text and its size (0 for kinds without one).
struct StructureRow {
    QString name;
    QString type;
    int size = 0;
    bool operator==(const StructureRow&) const = default;
};

// The kind text of a field declared with `declaredType` in a table file: "Character",
// "Smallint", "Integer", "Logical", "Numeric", "Date", "Memo"; "Unknown" for a declaration the
// system does not write; empty for the kinds the list has no text for (autoinc, 64-bit).
QString kindText(const QString& declaredType);

// The fields of `table` in the file, in table order.
QList<StructureRow> tableStructure(TableFile& file, const QString& table);

} // namespace pevo
