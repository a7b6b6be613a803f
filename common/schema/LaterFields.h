#pragma once

#include "schema/FieldDescription.h"

#include <QList>

namespace pevo::schema {

// Fields that versions after the first added to a table: a data folder of an older version lacks
// some of them, and Morphel appends the missing ones in this order.
struct LaterFields {
    QString fileName;
    QList<FieldDescription> fields;
};

// Table by table, in the order Morphel works.
const QList<LaterFields>& laterFields();

} // namespace pevo::schema
