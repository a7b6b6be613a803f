#include "tables/DatasetModel.h"

#include "errors/PevoError.h"
#include "util/ShownDate.h"

namespace pevo {

DatasetModel::DatasetModel(Dataset& dataset, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_ds(dataset), m_columns(std::move(columns))
{
    mapColumns();
    m_rows = datasetRows();
    connect(&m_ds, &Dataset::rowsReset, this, &DatasetModel::datasetReset);
    connect(&m_ds, &Dataset::currentChanged, this, &DatasetModel::datasetCurrentChanged);
}

int DatasetModel::datasetRows() const { return m_ds.isOpen() ? m_ds.recordCount() : 0; }

void DatasetModel::mapColumns()
{
    m_fieldIndex.clear();
    for (const Column& c : m_columns)
        m_fieldIndex << m_ds.findField(c.field);
}

int DatasetModel::columnOf(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DatasetModel::datasetReset()
{
    const int rows = datasetRows();
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        mapColumns();
        endResetModel();
        return;
    }
    // Same number of rows: redraw them, keeping the views' current cell and open editors.
    mapColumns();
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void DatasetModel::datasetCurrentChanged()
{
    if (datasetRows() != m_rows) {
        datasetReset();
        return;
    }
    const int row = m_ds.recNo();
    if (row >= 0 && row < m_rows && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int DatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return {};
    const int field = m_fieldIndex.value(index.column(), -1);
    if (field < 0 || !m_ds.isOpen())
        return {};
    if (role == Qt::EditRole)
        return m_ds.valueAt(index.row(), field);
    if (role == Qt::DisplayRole) {
        const QVariant v = m_ds.valueAt(index.row(), field);
        if (v.typeId() == QMetaType::QDate)
            return shownDate(v.toDate());
        return v;
    }
    if (role == Qt::TextAlignmentRole) {
        return int((isNumeric(m_ds.fieldDef(m_columns[index.column()].field).type) ? Qt::AlignRight : Qt::AlignLeft)
                   | Qt::AlignVCenter);
    }
    return {};
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_columns.value(index.column()).editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_columns.value(index.column()).editable || !m_ds.isOpen())
        return false;
    const Column column = m_columns[index.column()];
    try {
        if (m_ds.recNo() != index.row())
            m_ds.moveTo(index.row());
        m_ds.edit();
        m_ds.setValue(column.field, value);
        if (column.postOnEdit)
            m_ds.post();
    } catch (const PevoError& e) {
        // A value saved at once that could not be saved is not left behind for the next move.
        if (column.postOnEdit && m_ds.state() == Dataset::State::Edit)
            m_ds.cancel();
        if (onError)
            onError(e.message());
        return false;
    }
    return true;
}

} // namespace pevo
