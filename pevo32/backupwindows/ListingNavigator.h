#pragma once

#include <QWidget>

class QTableView;
class QToolButton;

namespace pevo {

// The navigator under a listing: First, Prior, Next and Last move the current row, leaving the
// selection as the user made it. A window adds buttons of its own after them.
class ListingNavigator : public QWidget {
public:
    ListingNavigator(QTableView* listing, QWidget* parent);

    QToolButton* addButton(const char* name, const QString& text, const QString& hint);

private:
    void moveTo(int row);

    QTableView* m_listing;
};

} // namespace pevo
