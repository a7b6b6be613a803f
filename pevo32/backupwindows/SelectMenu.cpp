#include "backupwindows/SelectMenu.h"

#include <QMenu>
#include <QMenuBar>
#include <QTableView>

namespace pevo {

namespace {

QAction* addChoice(QMenu* menu, QTableView* listing, const char* name, const QString& text, const char* keys,
                   const QString& hint)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(QKeySequence(QLatin1String(keys)));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    listing->addAction(a);
    return a;
}

} // namespace

SelectMenu::SelectMenu(QMenuBar* bar, QTableView* listing) : menu(bar->addMenu(QStringLiteral("&Select")))
{
    menu->setObjectName(QStringLiteral("Select1"));
    selectAll = addChoice(menu, listing, "SelectAll1", QStringLiteral("&Select All"), "Ctrl+S",
                          QStringLiteral("Choose all items"));
    deselectAll = addChoice(menu, listing, "DeselectAll1", QStringLiteral("&Deselect All"), "Ctrl+D",
                            QStringLiteral("Clear selection(s)"));
    invert = addChoice(menu, listing, "InvertSelection1", QStringLiteral("&Invert Selection"), "Ctrl+I",
                       QStringLiteral("Reverse selection(s)"));
    listing->setContextMenuPolicy(Qt::ActionsContextMenu);

    QObject::connect(selectAll, &QAction::triggered, listing, [listing] {
        listing->setFocus();
        listing->clearSelection();
        listing->selectAll();
    });
    QObject::connect(deselectAll, &QAction::triggered, listing, &QTableView::clearSelection);
    QObject::connect(invert, &QAction::triggered, listing, [listing] {
        const QAbstractItemModel* model = listing->model();
        const int rows = model->rowCount();
        if (rows == 0)
            return;
        const QItemSelection all(model->index(0, 0), model->index(rows - 1, model->columnCount() - 1));
        listing->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    });
}

void SelectMenu::setEnabled(bool on)
{
    menu->setEnabled(on);
    for (QAction* a : {selectAll, deselectAll, invert})
        a->setEnabled(on);
}

} // namespace pevo
