#pragma once

class QTableView;

namespace pevo::test {

// Moves a grid's current cell with the arrow keys, as a user does; true when it got there.
bool moveGridTo(QTableView* grid, int row, int column);

} // namespace pevo::test
