#include "GridKeys.h"

#include <QTableView>
#include <QTest>

namespace pevo::test {

bool moveGridTo(QTableView* grid, int row, int column)
{
    grid->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < 20 && grid->currentIndex().row() != row; ++i)
        QTest::keyClick(grid, grid->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
    for (int i = 0; i < 20 && grid->currentIndex().column() != column; ++i)
        QTest::keyClick(grid, grid->currentIndex().column() < column ? Qt::Key_Right : Qt::Key_Left);
    return grid->currentIndex().row() == row && grid->currentIndex().column() == column;
}

} // namespace pevo::test
