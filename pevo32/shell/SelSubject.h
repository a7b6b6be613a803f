#pragma once

#include <QDialog>

class QAbstractProxyModel;
class QPushButton;
class QTableView;

namespace pevo {

class Dataset;
class GridSearch;

// The picker shared by Open and Delete.
class TfSelSubject : public QDialog {
    Q_OBJECT
public:
    // `query` is the data module's qPevo; it must be open before the picker is shown. The grid
    // shows its Name, Norvik#, Review Date and Case #, read-only.
    explicit TfSelSubject(Dataset& query, QWidget* parent = nullptr);

    // Delete mode: the buttons read "Delete" and "Close", and Delete keeps the picker open.
    void setDeleteMode(bool on);
    bool deleteMode() const { return m_deleteMode; }
    void setOkEnabled(bool on);

    QString selectedKey() const;
    QTableView* grid() const { return m_grid; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString searchText() const;

signals:
    // Delete pressed on a row (Delete mode only).
    void deleteRequested(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void okClicked();
    void refreshAfterReset();

    Dataset& m_query;
    QAbstractProxyModel* m_model; // the query's rows as the grid shows them
    QTableView* m_grid;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    GridSearch* m_search;
    bool m_deleteMode = false;
    bool m_okAllowed = true;
};

} // namespace pevo
