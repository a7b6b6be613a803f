#pragma once

#include "imports/DravikImport.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace pevo {

class GridSearch;
class UserInteraction;

// The picker of the inspection import: every load of a review not yet assessed, newest first.
// Several rows may be selected, but the load imported is the one that has the focus.
class TfDravikImport : public QDialog {
    Q_OBJECT
public:
    TfDravikImport(DravikImport& import, UserInteraction& ui, QWidget* parent = nullptr);

    // Reads the loads afresh; run before each showing.
    void FormShow();
    // The load that has the focus.
    DravikLoad currentLoad() const;

    QTableView* dbgTolvo = nullptr;
    QPushButton* btSelSubOk = nullptr;
    QPushButton* btSelSubCancel = nullptr;

    enum { colName, colFileDate, colFileTime, colNorvik, colReviewDate, colCase, colRevkey };

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void okClicked();

    DravikImport& m_import;
    UserInteraction& m_ui;
    QStandardItemModel* m_rows;
    GridSearch* m_search;
    QList<DravikLoad> m_loads;
};

} // namespace pevo
