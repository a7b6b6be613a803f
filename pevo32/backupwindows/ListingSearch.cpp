/*
 * Filters the grid's key presses into a type-ahead search. The typed prefix is matched
 * case-insensitively against column 0 from the top, and the first match becomes the current row
 * without changing the selection.
 */
#include "backupwindows/ListingSearch.h"

#include <QKeyEvent>
#include <QTableView>

namespace pevo {

ListingSearch::ListingSearch(QTableView* listing) : QObject(listing), m_listing(listing)
{
    listing->installEventFilter(this);
}

bool ListingSearch::searchFor(const QString& text)
{
    const QAbstractItemModel* model = m_listing->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString().startsWith(text, Qt::CaseInsensitive)) {
            m_listing->selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::NoUpdate);
            m_listing->scrollTo(model->index(row, 0));
            return true;
        }
    return false;
}

bool ListingSearch::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_listing)
        return false;
    if (e->type() == QEvent::FocusOut)
        m_search.clear();
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Backspace shortens the search and looks again; once the search is empty, the current row
    // stays where it was.
    if (k->key() == Qt::Key_Backspace && !m_search.isEmpty()) {
        m_search.chop(1);
        if (!m_search.isEmpty())
            searchFor(m_search);
        return true;
    }
    const QString typed = k->text();
    // A space starts no search: it belongs to the listing's own selection keys.
    if (typed.size() == 1 && typed.at(0).isPrint() && (!typed.at(0).isSpace() || !m_search.isEmpty())
        && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // A character is kept only when the search still matches: with "sm" matching and no row
        // starting with "smx", the x is dropped, yet the key is still consumed.
        if (searchFor(m_search + typed))
            m_search += typed;
        return true;
    }
    // Shift and Control alone keep the search, so capital letters can be typed.
    if (k->key() != Qt::Key_Shift && k->key() != Qt::Key_Control)
        m_search.clear(); // moving by other keys starts a new search
    return false;
}

} // namespace pevo
