#include "SortClause.h"

#include "schema/TableDef.h"

#include <QStringList>

namespace pevo {

namespace {
const QString kOrder = QStringLiteral("Order");

// The select line is never taken for the order line, even when the table's name holds "Order".
bool hasOrderLine(const QStringList& lines) { return lines.size() > 1 && lines.last().contains(kOrder); }
} // namespace

QString sortedQueryText(const QString& queryText, const QString& column)
{
    QStringList lines = queryText.split(QLatin1Char('\n'));
    const QString name = quoted(column);
    if (!hasOrderLine(lines))
        lines.append(QStringLiteral("Order by") + name);
    const QString& last = lines.last();
    // A name holding "DESC" must not keep every later click ascending: only the direction word counts as DESC.
    const bool descending = last.contains(QLatin1String("ASC")) && !last.endsWith(QLatin1String(" DESC"));
    lines.last() = QStringLiteral("Order by ") + name + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return lines.join(QLatin1Char('\n'));
}

Qt::SortOrder sortOrderOf(const QString& queryText)
{
    const QStringList lines = queryText.split(QLatin1Char('\n'));
    return hasOrderLine(lines) && lines.last().endsWith(QLatin1String(" DESC")) ? Qt::DescendingOrder
                                                                                : Qt::AscendingOrder;
}

} // namespace pevo
