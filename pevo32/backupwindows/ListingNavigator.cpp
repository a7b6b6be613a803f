/*
 * Puts a row of tool buttons before a trailing stretch and moves the grid's current row without
 * touching its selection. addButton inserts each new button before the stretch, after those
 * already there.
 */
#include "backupwindows/ListingNavigator.h"

#include <QHBoxLayout>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace pevo {

ListingNavigator::ListingNavigator(QTableView* listing, QWidget* parent) : QWidget(parent), m_listing(listing)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // current is read at each click and is -1 when there is no current row, so Next then goes to
    // row 0 and Prior is clamped to 0.
    const auto current = [this] { return m_listing->currentIndex().row(); };
    connect(addButton("nvFirst", QStringLiteral("|<"), QStringLiteral("First record")), &QToolButton::clicked, this,
            [this] { moveTo(0); });
    connect(addButton("nvPrior", QStringLiteral("<"), QStringLiteral("Prior record")), &QToolButton::clicked, this,
            [this, current] { moveTo(current() - 1); });
    connect(addButton("nvNext", QStringLiteral(">"), QStringLiteral("Next record")), &QToolButton::clicked, this,
            [this, current] { moveTo(current() + 1); });
    connect(addButton("nvLast", QStringLiteral(">|"), QStringLiteral("Last record")), &QToolButton::clicked, this,
            [this] { moveTo(m_listing->model()->rowCount() - 1); });
}

QToolButton* ListingNavigator::addButton(const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->insertWidget(row->count() - 1, b); // before the stretch
    return b;
}

void ListingNavigator::moveTo(int row)
{
    const QAbstractItemModel* model = m_listing->model();
    // The early return matters: with no rows, clamp would get an upper bound of -1.
    if (model->rowCount() == 0)
        return;
    const QModelIndex at = model->index(std::clamp(row, 0, model->rowCount() - 1), 0);
    // NoUpdate moves only the current index, so the rows the user selected stay selected.
    m_listing->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    m_listing->scrollTo(at);
}

} // namespace pevo
