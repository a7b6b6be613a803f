#pragma once

#include <QString>
#include <Qt>

namespace pevo {

// The query text after a click on the title of `column`: the first click sorts ascending, each
// further click, on any column, sorts the clicked one the other way. The direction is read from
// the text of the order line (case-sensitive), so a column whose name holds "ASC" starts
// descending; one whose name holds "DESC" still alternates.
QString sortedQueryText(const QString& queryText, const QString& column);

// The direction the query text sorts in; ascending when it has no order line.
Qt::SortOrder sortOrderOf(const QString& queryText);

} // namespace pevo
