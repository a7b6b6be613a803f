#pragma once

class QAction;
class QMenu;
class QMenuBar;
class QTableView;

namespace pevo {

// The Select menu of a listing where several rows may be chosen: Select All (Ctrl+S), Deselect
// All (Ctrl+D) and Invert Selection (Ctrl+I), in the menu bar and in the listing's context menu.
// The shortcuts belong to the window, so they work wherever its focus is.
class SelectMenu {
public:
    SelectMenu(QMenuBar* bar, QTableView* listing);

    void setEnabled(bool on);

    QMenu* menu;
    QAction* selectAll;
    QAction* deselectAll;
    QAction* invert;
};

} // namespace pevo
