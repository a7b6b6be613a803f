/*
 * Gives each page grid the same row height, banding and header look, so every page calls this once
 * after creating its table view.
 */
#include "pages/GridStyle.h"

#include <QHeaderView>
#include <QTableView>

namespace pevo {

void styleGrid(QTableView* grid)
{
    grid->setAlternatingRowColors(true);
    grid->setWordWrap(false);
    grid->verticalHeader()->setVisible(false);
    // Each row is the font's line height plus 8 pixels of padding.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    QHeaderView* h = grid->horizontalHeader();
    QFont f = h->font();
    f.setBold(true);
    h->setFont(f);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMinimumSectionSize(40);
}

} // namespace pevo
