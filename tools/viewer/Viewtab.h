#pragma once

#include "TableStructure.h"

#include <QDialog>

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace pevo {

// "View Structure": the fields of the open table with their kinds and sizes, read-only.
class TFViewStruc : public QDialog {
    Q_OBJECT
public:
    explicit TFViewStruc(const QList<StructureRow>& rows, QWidget* parent = nullptr);

    QTableView* DBGVWStruc = nullptr;
    QPushButton* btnClose = nullptr;

private:
    QStandardItemModel* m_rows = nullptr;
};

} // namespace pevo
