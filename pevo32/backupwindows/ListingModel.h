#pragma once

#include "backup/RestoreListing.h"

#include <QAbstractTableModel>

namespace pevo {

// The restore listing as its grid shows it: Name, Date and Time of each copy, read-only.
class ListingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(const QList<ListingRow>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ListingRow> m_rows;
};

} // namespace pevo
