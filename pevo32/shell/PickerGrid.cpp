/*
 * Builds the parts of a picker dialog: a read-only grid with one whole row selectable at a time, a
 * foot holding a search label with Ok and Cancel, and placement over the owning window. GridSearch
 * sits on that grid and label; a picker passes the grid's events to gridKey, which runs the
 * picker's Ok action on Enter and hands other keys to key. key grows or shrinks the search text
 * and moves the current row through searchFor. The search text and searched column are GridSearch
 * state: a move to another column clears the text, and startOver is called after the model's rows
 * are read again.
 */
#include "shell/PickerGrid.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace pevo {

QTableView* makePickerGrid(QWidget* parent, const QString& name, QAbstractItemModel* model,
                           const QList<int>& columnWidths)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    // Row height follows the font: line height plus 8 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setHighlightSections(false);
    // Column 0 takes the leftover width; the given widths start at column 1, so {80, 60} makes
    // columns 1 and 2 80 and 60 pixels wide.
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 0; c < columnWidths.size(); ++c)
        grid->setColumnWidth(c + 1, columnWidths[c]);
    return grid;
}

void centreOnParent(QDialog* picker, QWidget* parent)
{
    // Without a parent the dialog stays where the window system places it.
    if (!parent)
        return;
    QRect r(QPoint(), picker->size());
    // Centres on the parent's top-level window, not the parent widget itself, using the picker's
    // current size, so that size must already be set.
    r.moveCenter(parent->window()->geometry().center());
    picker->move(r.topLeft());
}

PickerFoot layOutPicker(QDialog* picker, QTableView* grid)
{
    // All three widgets are children of the picker, so the dialog owns and deletes them.
    const PickerFoot foot{new QLabel(picker), new QPushButton(QStringLiteral("Ok"), picker),
                          new QPushButton(QStringLiteral("Cancel"), picker)};
    foot.ok->setObjectName(QStringLiteral("btSelSubOk"));
    foot.ok->setToolTip(QStringLiteral("Select Highlighted Subject"));
    foot.cancel->setObjectName(QStringLiteral("btSelSubCancel"));
    foot.cancel->setToolTip(QStringLiteral("No Selection"));
    for (QPushButton* b : {foot.ok, foot.cancel}) {
        // With autoDefault off no button becomes the default as it gets focus, so Enter is left to
        // gridKey.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    // Only Cancel is wired here; Ok is left to the picker.
    QObject::connect(foot.cancel, &QPushButton::clicked, picker, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    // Stretch factor 1 lets the label fill the row and pushes the buttons to the right.
    buttons->addWidget(foot.searchLabel, 1);
    buttons->addWidget(foot.ok);
    buttons->addWidget(foot.cancel);
    auto* layout = new QVBoxLayout(picker);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    return foot;
}

GridSearch::GridSearch(QTableView* grid, QLabel* label, QObject* parent) : QObject(parent), m_grid(grid), m_label(label)
{
    m_label->setObjectName(QStringLiteral("lSearch"));
    m_label->setTextFormat(Qt::PlainText);
    QPalette pal = m_label->palette();
    // The hint is drawn in the disabled text colour.
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::WindowText));
    m_label->setPalette(pal);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                // This fires on every current-index change; moving between rows in the same column
                // keeps the search. An invalid index has column -1, which std::max turns into
                // column 0.
                if (now.column() != before.column()) {
                    m_column = std::max(0, now.column());
                    m_search.clear();
                    show();
                }
            });
    show();
}

void GridSearch::reset()
{
    m_search.clear();
    show();
}

void GridSearch::startOver(QPushButton* cancel)
{
    const QAbstractItemModel* model = m_grid->model();
    if (model->rowCount() > 0) {
        // NoUpdate makes row 0 current without selecting it.
        m_grid->selectionModel()->setCurrentIndex(model->index(0, m_column), QItemSelectionModel::NoUpdate);
        m_grid->setFocus();
    } else {
        // An empty grid cannot take the search, so Cancel gets the focus.
        cancel->setFocus();
    }
    reset();
}

bool GridSearch::searchFor(const QString& text)
{
    const QAbstractItemModel* model = m_grid->model();
    // Rows are scanned from the top and the first case-insensitive prefix match wins, so "sm"
    // finds "Smith" even if a later row is also a match.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, m_column).data().toString().startsWith(text, Qt::CaseInsensitive)) {
            // In a grid of several choices finding a row does not choose it.
            if (m_grid->selectionMode() == QAbstractItemView::MultiSelection)
                m_grid->selectionModel()->setCurrentIndex(model->index(row, m_column), QItemSelectionModel::NoUpdate);
            else
                m_grid->setCurrentIndex(model->index(row, m_column));
            // Scrolls so that the found row is visible.
            m_grid->scrollTo(m_grid->currentIndex());
            return true;
        }
    return false;
}

void GridSearch::show()
{
    const QString column = m_grid->model()->headerData(m_column, Qt::Horizontal).toString();
    // An empty search shows the hint with the column's header; otherwise the header and the typed
    // text.
    m_label->setText(m_search.isEmpty() ? QStringLiteral("Type to search by %1").arg(column)
                                        : QStringLiteral("%1: %2").arg(column, m_search));
}

bool GridSearch::gridKey(QObject* watched, QEvent* e, const std::function<void()>& ok)
{
    // Only key presses in the grid itself are handled; everything else passes on untouched.
    if (watched != m_grid || e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        ok();
        return true;
    }
    return key(k);
}

bool GridSearch::key(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Backspace:
        // Backspace searches again for the shorter text; when that leaves it empty, the current
        // row stays put. On an empty search the key is still taken, so the grid never sees it.
        if (!m_search.isEmpty()) {
            m_search.chop(1);
            if (!m_search.isEmpty())
                searchFor(m_search);
            show();
        }
        return true;
    case Qt::Key_Escape:
        // Escape with nothing typed is not taken, so the dialog still gets it.
        if (m_search.isEmpty())
            return false;
        reset();
        return true;
    default:
        break;
    }
    const QString typed = k->text();
    // Only a single printable character counts; Shift is allowed but Ctrl and Alt are not.
    if (typed.size() == 1 && typed.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // The typed text grows while some row still starts with it.
        if (searchFor(m_search + typed))
            m_search += typed;
        // With no match the character is dropped but the key is still taken: after "Smi", typing
        // "x" with no row starting "Smix" leaves the text "Smi".
        show();
        return true;
    }
    return false;
}

} // namespace pevo
