#pragma once

#include "pages/PageFactory.h"
#include "rules/ListRules.h"

#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace pevo {

class DatasetModel;
class PageHost;
class TfdmPevo;

// The violations grid; tells whether a cell editor is open.
class ListGridView : public QTableView {
public:
    using QTableView::edit;
    using QTableView::QTableView;
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // Told when a cell editor opens or closes.
    std::function<void()> editingChanged;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};

// The Violation List page: the open assessment's violations, each picked from the catalogue
// offered for the case type. Widgets only; what they do is in ListRules.
class TfList : public QWidget, public PageEdits {
    Q_OBJECT
public:
    explicit TfList(TfdmPevo& dm, QWidget* parent = nullptr);
    ~TfList() override;

    // A value typed into a cell is taken as Enter takes it, and the row is saved; false when
    // saving corrected its counts (the corrected cell is then in focus).
    bool commitEdits() override;

    ListRules& rules() { return m_rules; }

    ListGridView* cxListGrid = nullptr;
    QPlainTextEdit* dbMemo = nullptr;
    QToolButton* btnAdd = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnSave = nullptr;
    DatasetModel* gridModel() const { return m_model; }
    DatasetModel* catalogueModel() const { return m_catalogue; }

    // Grid columns.
    enum { colPrimary, colSecondary, colDiscovered, colChecked, colDateRange, colVkey };

    // Handlers.
    void FormShow();
    void AddClick();
    void DeleteClick();
    void SaveClick();
    // The Primary cell took a text (typed, or picked from its list); `key` is the picked row's.
    void PrimaryChosen(const QString& text, const QString& key);
    // The Primary editor closed after a choice; Tab moves on to the next column.
    void PrimaryDone(bool moveOn);
    // Escape: a violation just added and not touched since goes again.
    void EscapePressed();
    void FocusedRowChanged();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void guarded(const std::function<void()>& handler);
    bool saveRow();
    // The grid's hint: how to begin an entry, or while one is in progress, the keys that finish it.
    void showHint();
    void syncGrid(int column = -1);
    void showDescription();
    void memoEntered();
    void memoLeft();

    TfdmPevo& m_dm;
    ListRules m_rules;
    DatasetModel* m_model = nullptr;
    DatasetModel* m_catalogue = nullptr;
    bool m_shown = false;
    bool m_busy = false;
};

// Makes the Violation List page available to the main window's List command, and lets the
// data module fill new violations from here (imports use that too).
void registerListPage(PageHost& host);

} // namespace pevo
