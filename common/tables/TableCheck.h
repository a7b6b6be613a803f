#pragma once

#include "schema/TableDef.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace pevo {

// What makes an attached table file unfit to be read, judged when a data folder first uses it:
// a field the registry defines is missing (fields later versions added are the field-set
// upgrade's to report), a field holds another kind than the registry's, or the file fails
// SQLite's quick check. Empty when the table is fit. `schema` is the name it is attached under.
// When the quick check itself cannot run (e.g. another program holds a lock), its error is put
// in *failed and the answer is empty.
QString tableFileProblem(QSqlDatabase db, const QString& schema, const TableDef& def, QSqlError* failed);

} // namespace pevo
