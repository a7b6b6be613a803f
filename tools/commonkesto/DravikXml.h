#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace pevo::kesto {

// One row for a store table: field name to the text the file gives.
struct XmlRow {
    QString table;
    QVariantMap values;
};

// The rows of one inspection file, in file order: the vehicle types, then per review its row
// followed by its violations, facility reviews and vehicles (these carry the review's key).
struct InspectionFile {
    QList<XmlRow> rows;
};

// Reads and validates an inspection file against the compiled-in schema. Throws PevoError naming
// the file and line for malformed or invalid XML, and for any DOCTYPE: external entities are
// never fetched and entities are never expanded.
InspectionFile readInspectionXml(const QString& path);

} // namespace pevo::kesto
