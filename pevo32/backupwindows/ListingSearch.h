#pragma once

#include <QObject>
#include <QString>

class QTableView;

namespace pevo {

// Incremental search in a listing where several rows may be chosen: typed text moves the current
// row to the first name (column 0) that starts with it, leaving the selection as the user made
// it. Backspace takes a letter back; other keys, or leaving the listing, start a new search.
class ListingSearch : public QObject {
public:
    explicit ListingSearch(QTableView* listing);

    QString text() const { return m_search; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool searchFor(const QString& text);

    QTableView* m_listing;
    QString m_search;
};

} // namespace pevo
