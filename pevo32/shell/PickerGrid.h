#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAbstractItemModel;
class QDialog;
class QEvent;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace pevo {

// The read-only grid of a picker over `model`: whole rows, no edits, the first column stretched
// and the others as wide as given.
QTableView* makePickerGrid(QWidget* parent, const QString& name, QAbstractItemModel* model,
                           const QList<int>& columnWidths);
// Places a picker in the middle of the window it belongs to.
void centreOnParent(QDialog* picker, QWidget* parent);

// The foot of a picker under its grid: the search label beside the Ok and Cancel buttons.
// Cancel rejects the picker; what Ok does is the picker's own.
struct PickerFoot {
    QLabel* searchLabel;
    QPushButton* ok;
    QPushButton* cancel;
};
PickerFoot layOutPicker(QDialog* picker, QTableView* grid);

// Incremental search in a picker's grid: typed text finds the first row whose cell in the
// focused column starts with it (Backspace takes a letter back, Escape clears it); another
// column starts the search afresh. The label tells what is searched.
class GridSearch : public QObject {
public:
    GridSearch(QTableView* grid, QLabel* label, QObject* parent = nullptr);

    QString text() const { return m_search; }
    int column() const { return m_column; }
    // Clears the search after the grid's rows changed.
    void reset();
    // After the rows were read afresh: the first row is current and the grid has the focus, or,
    // with no rows, `cancel` has it; the search starts again.
    void startOver(QPushButton* cancel);
    // Takes the key when it belongs to the search; true when it did.
    bool key(QKeyEvent* k);
    // A key pressed in the grid: Enter runs `ok`, the rest may belong to the search. True when
    // the key was taken.
    bool gridKey(QObject* watched, QEvent* e, const std::function<void()>& ok);

private:
    bool searchFor(const QString& text);
    void show();

    QTableView* m_grid;
    QLabel* m_label;
    QString m_search;
    int m_column = 0;
};

} // namespace pevo
