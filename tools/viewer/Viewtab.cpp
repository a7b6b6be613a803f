/*
 * Builds the modal "View Structure" dialog from the rows tableStructure gives. Each row becomes a
 * line of three read-only cells: the field's name, its kind text and its size. The table sits
 * above a single Close button, and the first field starts selected.
 */
#include "Viewtab.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace pevo {

TFViewStruc::TFViewStruc(const QList<StructureRow>& rows, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FViewStruc"));
    setWindowTitle(QStringLiteral("View Structure"));
    m_rows = new QStandardItemModel(0, 3, this);
    m_rows->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size")});
    for (const StructureRow& r : rows) {
        auto* size = new QStandardItem;
        // The size is stored as an integer rather than text, so a size of 0 shows as 0.
        size->setData(r.size, Qt::DisplayRole);
        m_rows->appendRow({new QStandardItem(r.name), new QStandardItem(r.type), size});
    }

    DBGVWStruc = new QTableView(this);
    DBGVWStruc->setObjectName(QStringLiteral("DBGVWStruc"));
    DBGVWStruc->setModel(m_rows);
    // No cell can be edited; the dialog only shows the structure.
    DBGVWStruc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGVWStruc->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGVWStruc->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGVWStruc->verticalHeader()->hide();
    DBGVWStruc->setColumnWidth(0, 180);
    DBGVWStruc->setColumnWidth(1, 110);
    DBGVWStruc->setColumnWidth(2, 60);
    // The Size column stretches over whatever width is left beyond the 350 pixels set for the
    // three columns in the 420-wide dialog.
    DBGVWStruc->horizontalHeader()->setStretchLastSection(true);
    // A table with no fields has no index to select, so nothing is made current.
    if (m_rows->rowCount() > 0)
        DBGVWStruc->setCurrentIndex(m_rows->index(0, 0));

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // As the default button, Close also answers Enter and ends the dialog through accept.
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGVWStruc);
    layout->addLayout(buttons);

    setFixedSize(420, 420);
    // The dialog is centred on the primary screen, not on the window that opened it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace pevo
