#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace pevo::kesto {

// One row for a store table: each field the file gives, with its text, in file order.
struct XmlRow {
    QString table;
    QList<std::pair<QString, QString>> values;
    // The text of a field; empty when the file leaves it out.
    QString value(const char* field) const;
};

// The rows of one top-level element of an inspection file: a vehicle type alone, or a review's
// row followed by its violations, facility reviews and vehicles (these carry the review's key).
using RowsHandler = std::function<void(const QList<XmlRow>& rows)>;

// Reads an inspection file as a stream and checks it against the compiled-in schema as it goes,
// handing `handler` each top-level element in file order; no more than one is held at a time.
// Throws PevoError naming the file and line at the first fault (malformed or invalid XML, any
// DOCTYPE: external entities are never fetched and entities never expanded), after the handler
// has had the elements before it; an exception of the handler stops the reading and is passed on.
void readInspectionXml(const QString& path, const RowsHandler& handler);

} // namespace pevo::kesto
