/*
 * Presents a copied list of ListingRow as five read-only columns. setRows replaces the whole list
 * inside a model reset, so views drop their selection and current row.
 */
#include "backupwindows/ListingModel.h"

#include "util/ShownDate.h"

namespace pevo {

void ListingModel::setRows(const QList<ListingRow>& rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int ListingModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ListingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant ListingModel::data(const QModelIndex& index, int role) const
{
    // Display and tooltip give the same text; other roles, and rows past the end, give nothing.
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const ListingRow& r = m_rows[index.row()];
    switch (index.column()) {
    case 0:
        return r.name;
    case 1: {
        // A date stored as yyyy-MM-dd is shown through shownDate; anything else is shown as
        // stored.
        const QDate d = QDate::fromString(r.dateBack, Qt::ISODate);
        return d.isValid() ? shownDate(d) : r.dateBack;
    }
    case 2:
        return r.timeBack;
    case 3:
        return r.key;
    default:
        return r.caseNumber;
    }
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* titles[] = {"Name", "Date", "Time", "Key", "Case #"};
    return section >= 0 && section < 5 ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace pevo
