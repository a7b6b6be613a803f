#pragma once

#include "tables/Dataset.h"

#include <QAbstractTableModel>
#include <functional>

namespace pevo {

// A grid's view of a dataset: one row per dataset row (the row being inserted included), the
// columns chosen by field name. Editing a cell moves the dataset to that row and edits it there;
// the dataset's own moves post, as leaving a row does in every grid of the program.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        bool editable = false;
        bool postOnEdit = false; // a choice that is saved at once
    };

    DatasetModel(Dataset& dataset, QList<Column> columns, QObject* parent = nullptr);

    Dataset& dataset() const { return m_ds; }
    int columnOf(const QString& field) const;
    QString fieldOf(int column) const { return m_columns.value(column).field; }

    // Told when an edit could not be taken (a value the field cannot hold, a failed save).
    std::function<void(const QString& message)> onError;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void datasetReset();
    void datasetCurrentChanged();
    void mapColumns();
    int datasetRows() const;

    Dataset& m_ds;
    QList<Column> m_columns;
    QList<int> m_fieldIndex; // dataset column of each model column, -1 when the dataset lacks it
    int m_rows = 0;
};

} // namespace pevo
