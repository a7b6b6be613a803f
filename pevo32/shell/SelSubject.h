#pragma once

#include <QAbstractTableModel>
#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace pevo {

class Dataset;

// The assessments of the picker's query as a read-only grid: Name, Norvik#, Review Date, Case #.
class SubjectListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SubjectListModel(Dataset& query, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QString key(int row) const;
    // The row's text in a column, as shown.
    QString text(int row, int column) const;

private:
    void reset();
    int fieldColumn(const QString& field) const;

    Dataset& m_query;
    int m_columns[4] = {-1, -1, -1, -1};
    int m_key = -1;
};

// The picker shared by Open and Delete.
class TfSelSubject : public QDialog {
    Q_OBJECT
public:
    // `query` is the data module's qPevo; it must be open before the picker is shown.
    explicit TfSelSubject(Dataset& query, QWidget* parent = nullptr);

    // Delete mode: the buttons read "Delete" and "Close", and Delete keeps the picker open.
    void setDeleteMode(bool on);
    bool deleteMode() const { return m_deleteMode; }
    void setOkEnabled(bool on);

    QString selectedKey() const;
    QTableView* grid() const { return m_grid; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString searchText() const { return m_search; }

signals:
    // Delete pressed on a row (Delete mode only).
    void deleteRequested(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void okClicked();
    void refreshAfterReset();
    bool searchFor(const QString& text);
    void showSearch();

    SubjectListModel* m_model;
    QTableView* m_grid;
    QLabel* m_searchLabel;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QString m_search;
    int m_searchColumn = 0;
    bool m_deleteMode = false;
    bool m_okAllowed = true;
};

} // namespace pevo
