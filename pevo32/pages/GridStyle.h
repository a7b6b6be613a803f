#pragma once

class QTableView;

namespace pevo {

// The look every grid of the pages shares: row height from the font, banded rows, no row
// numbers, and one header style. Column widths stay with each page.
void styleGrid(QTableView* grid);

} // namespace pevo
