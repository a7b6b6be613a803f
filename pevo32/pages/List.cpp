/*
 * Shows a dataset's violations in an editable grid, with the focused one's description beneath it,
 * and hands every change to the page's rules object. Each grid column has its own delegate:
 * Primary picks from a catalogue model and reports the choice to the page instead of the grid
 * model, Secondary and Date Range save a fixed choice as soon as it is made, and the counts take
 * only digits. Add, delete, save and escape reach the page from buttons, shortcuts and the grid's
 * key filter, and most routes pass through guarded, which reports a PevoError. After each rules
 * call the page moves the grid cursor to the dataset's current record, with m_busy set so that
 * move is not read back as the user's row change.
 */
#include "pages/List.h"

#include "data/DataModule.h"
#include "errors/PevoError.h"
#include "pages/GridEditor.h"
#include "pages/GridStyle.h"
#include "pages/PageHost.h"
#include "pages/RefusedKeys.h"
#include "schema/CaseFields.h"
#include "schema/ReferenceFields.h"
#include "tables/DatasetModel.h"
#include "ui/UnhandledError.h"
#include "ui/UserInteraction.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pevo {

namespace V = fields::PevoViol;
namespace US = fields::PevoViolUS;

namespace {

const QString kBeginHint = QStringLiteral("Click '+' to begin new entry ");
const QString kEntryHint =
    QStringLiteral("Entry in progress: Tab takes the cell and goes on, Ctrl+Enter saves the violation, Escape undoes");

// The Date Range column's choices, in this order; each row of its drop-down holds one of them.
const QStringList kDateRanges{QString::fromLatin1(kDefaultDateRange), QString::fromLatin1(kEarlierDateRange)};

// Shapes a drop-down's popup as a table: whole single rows, no row header, rows one text line plus
// 6 pixels high, no grid lines, no wrapping.
QTableView* listView(QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->setShowGrid(false);
    v->setWordWrap(false);
    return v;
}

// The Primary cell's editor: the catalogue offer as a drop-down one can also type into.
class PrimaryCombo : public QComboBox {
public:
    // NoInsert keeps typed text out of the catalogue model. Catalogue column 0 supplies the
    // combo's text; the other columns are only shown in the popup.
    PrimaryCombo(QTableView* grid, DatasetModel* catalogue, QWidget* parent) : QComboBox(parent), m_grid(grid)
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        auto* view = listView(nullptr);
        setModel(catalogue);
        setView(view);
        setModelColumn(0);
        setMaxVisibleItems(14);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        view->setColumnWidth(0, 110);
        view->setColumnWidth(1, 90);
        view->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    }
    // Set only by the activated handler; a picked text is taken even when it equals the stored
    // value, and only a picked row supplies a key.
    bool picked = false; // the text came from the list

    void showPopup() override
    {
        // The key column is narrow, but shows its title and every key whole.
        auto* list = static_cast<QTableView*>(view());
        const QFontMetrics fm = list->fontMetrics();
        int keyWidth = list->horizontalHeader()->fontMetrics().horizontalAdvance(
            model()->headerData(3, Qt::Horizontal).toString());
        for (int r = 0; r < model()->rowCount(); ++r)
            keyWidth = std::max(keyWidth, fm.horizontalAdvance(model()->index(r, 3).data().toString()));
        // Example: a header title 50 pixels wide, a widest key of 60 and an average character of 7
        // give 60 + 14 + 8 = 82 pixels.
        list->setColumnWidth(3, keyWidth + 2 * fm.averageCharWidth() + 8);
        // The popup is at least as wide as the grid's visible area, less 3 pixels.
        list->setMinimumWidth(m_grid->viewport()->width() - 3);
        // Both flags go up before the base call, because the focus leaves the text field during it
        // and the event filter and the activated handler check them then.
        listOpen = true;
        opening = true;
        QComboBox::showPopup();
        opening = false;
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        listOpen = false;
    }
    bool listOpen = false; // the list is open: the focus is in it, not gone
    // The list is being opened: the text field, losing the focus to it, would take the row its
    // text completes to as a choice.
    bool opening = false;

private:
    QTableView* m_grid;
};

// Edits Primary; the choice goes to the page's PrimaryChosen, not to the grid model, and the page
// then places the cursor.
class PrimaryDelegate : public QStyledItemDelegate {
public:
    PrimaryDelegate(TfList* page) : QStyledItemDelegate(page), m_page(page) { }
    // The page is going: an editor losing its focus meanwhile commits nothing into it.
    void leavePage() { m_page = nullptr; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The rules hear of each editor opening before the combo is built.
        m_page->rules().primaryListOpening();
        auto* combo = new PrimaryCombo(m_page->cxListGrid, m_page->catalogueModel(), parent);
        // Keys arrive at the line edit, so both it and the combo are filtered; the filter maps the
        // line edit back to its parent combo.
        combo->installEventFilter(const_cast<PrimaryDelegate*>(this));
        combo->lineEdit()->installEventFilter(const_cast<PrimaryDelegate*>(this));
        // A row picked from the list is the choice: take it at once.
        connect(combo, &QComboBox::activated, this, [this, combo](int) {
            // A selection made while showPopup runs is not a choice; only activations after the
            // popup has opened are taken, and they close the editor without moving on.
            if (combo->opening)
                return;
            combo->picked = true;
            finish(combo, false);
        });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<PrimaryCombo*>(editor);
        // Once the user has typed or picked, a model refresh leaves the editor alone; otherwise no
        // catalogue row is selected and the stored text is shown.
        if (combo->lineEdit()->isModified() || combo->picked)
            return;
        combo->setCurrentIndex(-1);
        combo->setEditText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* combo = static_cast<PrimaryCombo*>(editor);
        if (!m_page)
            return;
        const QString text = combo->currentText();
        // Example: a cell holding A, with A typed back unpicked, saves nothing; the same A picked
        // from the list is passed on with its key.
        if (text.trimmed().isEmpty() || (!combo->picked && text == index.data(Qt::EditRole).toString()))
            return; // nothing chosen
        QString key;
        // The key comes from catalogue column 3; typed text goes on with an empty key.
        if (combo->picked && combo->currentIndex() >= 0) {
            const QModelIndex keyIndex = combo->model()->index(combo->currentIndex(), 3);
            key = keyIndex.data().toString();
        }
        m_page->PrimaryChosen(text, key);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!m_page)
            return false;
        // The watched object is the combo or its line edit. A focus-out while the list is open
        // returns false without reaching the base filter, which would otherwise commit and close
        // the editor.
        auto* combo = dynamic_cast<PrimaryCombo*>(watched);
        if (!combo && watched)
            combo = dynamic_cast<PrimaryCombo*>(watched->parent());
        // Opening the list takes the focus into it: the cell is still being edited.
        if (combo && e->type() == QEvent::FocusOut && combo->listOpen)
            return false;
        if (!combo || e->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(watched, e);
        auto* key = static_cast<QKeyEvent*>(e);
        // F4 and Alt+Down (or Alt+Up) open the list, as in every drop-down, and take nothing.
        const bool alt = key->modifiers() & Qt::AltModifier;
        if ((key->key() == Qt::Key_F4 && !alt) || ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && alt)) {
            if (combo->view()->isVisible())
                combo->hidePopup();
            else
                combo->showPopup();
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (combo->view()->isVisible())
                break; // the open list takes these
            // Only Tab moves on to Secondary; Shift+Tab, Return and Enter save and stay on
            // Primary.
            finish(combo, key->key() == Qt::Key_Tab);
            return true;
        case Qt::Key_Escape:
            if (combo->view()->isVisible())
                break;
            // The editor is closed first because EscapePressed does nothing while the grid still
            // has an editor open.
            emit const_cast<PrimaryDelegate*>(this)->closeEditor(combo, QAbstractItemDelegate::RevertModelCache);
            m_page->EscapePressed();
            return true;
        default:
            if (!key->text().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // ListRules::primaryKeyText decides what a printable key adds to the current text;
                // when that differs from the key itself, it is inserted instead and the key is
                // swallowed.
                const QString typed = ListRules::primaryKeyText(combo->lineEdit()->text(), key->text());
                if (typed != key->text()) {
                    combo->lineEdit()->insert(typed);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(watched, e);
    }

private:
    // Saves the choice and closes the editor; the page then puts the cursor where it belongs.
    void finish(PrimaryCombo* combo, bool moveOn) const
    {
        auto* self = const_cast<PrimaryDelegate*>(this);
        // commitData runs setModelData on the live editor before closeEditor takes it away; NoHint
        // keeps the grid from moving the cursor on its own.
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
        m_page->PrimaryDone(moveOn);
    }

    TfList* m_page;
};

// A fixed drop-down whose choice is saved at once (Secondary, Date Range).
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using Items = std::function<QList<QStringList>()>; // rows: value, then columns shown beside it
    ChoiceDelegate(QObject* parent, Items items, QStringList titles)
        : QStyledItemDelegate(parent), m_items(std::move(items)), m_titles(std::move(titles))
    { }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The list is rebuilt from m_items each time an editor opens, so it follows the current
        // catalogue; the combo's text is each row's first string.
        auto* combo = new QComboBox(parent);
        auto* model = new QStandardItemModel(combo);
        for (const QStringList& row : m_items()) {
            QList<QStandardItem*> cells;
            for (const QString& c : row)
                cells << new QStandardItem(c);
            model->appendRow(cells);
        }
        model->setHorizontalHeaderLabels(m_titles);
        combo->setModel(model);
        // With several titles the popup is a 420-pixel table showing 14 rows; a single column
        // keeps the plain list of 4.
        if (m_titles.size() > 1) {
            auto* view = listView(nullptr);
            combo->setView(view);
            view->setColumnWidth(0, 110);
            view->horizontalHeader()->setStretchLastSection(true);
            view->setMinimumWidth(420);
        }
        combo->setMaxVisibleItems(m_titles.size() > 1 ? 14 : 4);
        // A choice is committed as soon as it is activated; the editor itself stays open.
        connect(combo, &QComboBox::activated, this, [this, combo](int) {
            auto* self = const_cast<ChoiceDelegate*>(this);
            emit self->commitData(combo);
        });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // A stored value missing from the list gives index -1, so nothing is selected.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Only a change is written, and an empty choice is stored as a null value, so Secondary's
        // leading blank row clears the field.
        const QString text = static_cast<QComboBox*>(editor)->currentText();
        if (text != index.data(Qt::EditRole).toString())
            model->setData(index, text.isEmpty() ? QVariant() : QVariant(text));
    }

private:
    Items m_items;
    QStringList m_titles;
};

// Discovered and checked counts: one to four digits.
class CountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setAlignment(Qt::AlignRight);
        // The pattern takes one to four digits, so 0 to 9999; a fifth digit or any other character
        // is refused by the validator.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,4}")), edit));
        showRefusedKeys(edit, QStringLiteral("A count: digits only, at most 4."));
        return edit;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Written as text, and only when it differs from the stored value.
        const QString text = static_cast<QLineEdit*>(editor)->text();
        if (text != index.data(Qt::EditRole).toString())
            model->setData(index, text);
    }
};

} // namespace

void ListGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab ends at a row's last cell: going on would open the next row's Primary list, and the
    // first Tab after the last row would wrap round to the first one.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        const QModelIndex to =
            moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
        // Example: once Date Range is hidden, Tab in Checked on row 2 moves to row 3's Primary, so
        // the hint becomes NoHint and the editor simply closes.
        if (to.row() != currentIndex().row())
            hint = QAbstractItemDelegate::NoHint;
    }
    QTableView::closeEditor(editor, hint);
    // editingChanged lets the page refresh its hint after each editor closes.
    if (editingChanged)
        editingChanged();
}

bool ListGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && editingChanged)
        editingChanged();
    return opened;
}

TfList::TfList(TfdmPevo& dm, QWidget* parent) : QWidget(parent), m_dm(dm), m_rules(dm)
{
    setObjectName(QStringLiteral("TfList"));
    setWindowTitle(QStringLiteral("Violation List"));

    // The grid columns follow this list: Primary, Secondary, the two counts, Date Range, then
    // VKEY, which is hidden below.
    m_model = new DatasetModel(dm.tPevoViol,
                               {{V::SECTION1_F, QStringLiteral("Primary"), true, false},
                                {V::SECTION2_F, QStringLiteral("Secondary"), true, true},
                                {V::VIOLDSCV, QStringLiteral("Discovered"), true, false},
                                {V::VIOLCHKD, QStringLiteral("Checked"), true, false},
                                {V::DateRange, QStringLiteral("Date Range"), true, true},
                                {V::VKEY, QStringLiteral("VKEY"), false, false}},
                               this);
    // Errors the model meets are reported like any other unhandled error.
    m_model->onError = [this](const QString& message) { reportUnhandledError(m_dm.ui(), message); };
    // The delegates read catalogue columns by position (0 for the text, 2 for the short
    // description, 3 for the key), so this order must hold.
    m_catalogue = new DatasetModel(dm.qPevoViolUS,
                                   {{US::SECTION1, QStringLiteral("Primary")},
                                    {US::SECTION2, QStringLiteral("Secondary")},
                                    {US::SHORTDSCPT, QStringLiteral("Short Description")},
                                    {US::VKEY, QStringLiteral("VKEY")}},
                                   this);

    auto* title = new QLabel(QStringLiteral("Violation List"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);

    cxListGrid = new ListGridView(this);
    cxListGrid->setObjectName(QStringLiteral("cxListGrid"));
    cxListGrid->setToolTip(kBeginHint);
    cxListGrid->setStatusTip(kBeginHint);
    cxListGrid->editingChanged = [this] { showHint(); };
    cxListGrid->setModel(m_model);
    cxListGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxListGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxListGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    styleGrid(cxListGrid);
    cxListGrid->setItemDelegateForColumn(colPrimary, new PrimaryDelegate(this));
    cxListGrid->setItemDelegateForColumn(
        colSecondary,
        new ChoiceDelegate(this,
                           [this] {
                               // A blank first row lets Secondary be cleared; then one row per
                               // catalogue record, with its column 0 as the value and its short
                               // description beside it. A closed catalogue offers only the blank
                               // row.
                               QList<QStringList> rows{{QString(), QString()}};
                               Dataset& c = m_dm.qPevoViolUS;
                               if (c.isOpen())
                                   for (int r = 0; r < c.recordCount(); ++r)
                                       rows << QStringList{m_catalogue->index(r, 0).data().toString(),
                                                           m_catalogue->index(r, 2).data().toString()};
                               return rows;
                           },
                           {QStringLiteral("Secondary"), QStringLiteral("Short Description")}));
    cxListGrid->setItemDelegateForColumn(colDiscovered, new CountDelegate(this));
    cxListGrid->setItemDelegateForColumn(colChecked, new CountDelegate(this));
    cxListGrid->setItemDelegateForColumn(colDateRange,
                                         new ChoiceDelegate(this,
                                                            [] {
                                                                QList<QStringList> rows;
                                                                for (const QString& r : kDateRanges)
                                                                    rows << QStringList{r};
                                                                return rows;
                                                            },
                                                            {QStringLiteral("Date Range")}));
    QHeaderView* header = cxListGrid->horizontalHeader();
    header->setSectionResizeMode(colPrimary, QHeaderView::Stretch);
    header->setSectionResizeMode(colSecondary, QHeaderView::Stretch);
    header->resizeSection(colDiscovered, 110);
    header->resizeSection(colChecked, 110);
    header->resizeSection(colDateRange, 220);
    cxListGrid->setColumnHidden(colVkey, true);
    // The page filters the grid's keys for add, delete, save and escape.
    cxListGrid->installEventFilter(this);

    const auto navButton = [this](const QString& text, const QString& hint, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setAutoRaise(false);
        b->setMinimumSize(34, 28);
        QFont bf = b->font();
        bf.setBold(true);
        b->setFont(bf);
        return b;
    };
    btnAdd = navButton(QStringLiteral("+"), QStringLiteral("Add a violation"), "btnAdd");
    btnDelete = navButton(QStringLiteral("\u2212"), QStringLiteral("Delete violation"), "btnDelete");
    btnSave = navButton(QStringLiteral("\u2713"), QStringLiteral("Save violation"), "btnSave");
    // Each button goes through guarded, so a PevoError is reported instead of leaving the slot.
    connect(btnAdd, &QToolButton::clicked, this, [this] { guarded([this] { AddClick(); }); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { guarded([this] { DeleteClick(); }); });
    connect(btnSave, &QToolButton::clicked, this, [this] { guarded([this] { SaveClick(); }); });

    auto* keys =
        new QLabel(QStringLiteral("Insert: add    Ctrl+Delete: delete    Ctrl+Enter: save    Tab: next cell"), this);
    keys->setEnabled(false);

    auto* memoLabel = new QLabel(QStringLiteral("Description"), this);
    dbMemo = new QPlainTextEdit(this);
    dbMemo->setObjectName(QStringLiteral("dbMemo"));
    // The description starts read-only; FocusedRowChanged opens it as the rules allow, and leaving
    // it locks it again. Tab leaves it instead of typing a tab.
    dbMemo->setReadOnly(true);
    dbMemo->setTabChangesFocus(true);
    dbMemo->setMaximumHeight(150);
    memoLabel->setBuddy(dbMemo);
    dbMemo->installEventFilter(this);

    auto* nav = new QHBoxLayout;
    nav->setSpacing(4);
    nav->addWidget(btnAdd);
    nav->addWidget(btnDelete);
    nav->addWidget(btnSave);
    nav->addSpacing(12);
    nav->addWidget(keys);
    nav->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(title);
    layout->addWidget(cxListGrid, 1);
    layout->addLayout(nav);
    layout->addSpacing(4);
    layout->addWidget(memoLabel);
    layout->addWidget(dbMemo);

    setTabOrder(cxListGrid, btnAdd);
    setTabOrder(btnAdd, btnDelete);
    setTabOrder(btnDelete, btnSave);
    setTabOrder(btnSave, dbMemo);

    // Keyboard: Insert adds, Ctrl+Delete deletes, wherever the focus is on the page.
    auto* add = new QShortcut(QKeySequence(Qt::Key_Insert), this);
    // Active only while the focus is inside the page. Ctrl+Enter on the keypad is caught only by
    // the grid's filter.
    add->setContext(Qt::WidgetWithChildrenShortcut);
    connect(add, &QShortcut::activated, this, [this] { guarded([this] { AddClick(); }); });
    auto* del = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), this);
    del->setContext(Qt::WidgetWithChildrenShortcut);
    connect(del, &QShortcut::activated, this, [this] { guarded([this] { DeleteClick(); }); });
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] { guarded([this] { SaveClick(); }); });

    connect(cxListGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // Cursor moves the page makes itself run with m_busy set and are skipped; a user's
                // move takes the dataset to that row and refreshes the description.
                if (m_busy || !current.isValid())
                    return;
                guarded([this, current] {
                    Dataset& v = m_dm.tPevoViol;
                    if (v.isOpen() && v.recNo() != current.row())
                        v.moveTo(current.row());
                    FocusedRowChanged();
                });
            });
    connect(&dm.tPevoViol, &Dataset::stateChanged, this, [this] { showHint(); });
    connect(&dm.tPevoViol, &Dataset::currentChanged, this, [this] {
        // The grid follows a record moved elsewhere, but not during a page handler or while an
        // editor is open; the description is not replaced while the user is in it.
        if (!m_busy && !cxListGrid->editing())
            syncGrid();
        if (!dbMemo->hasFocus())
            showDescription();
    });
}

TfList::~TfList() { static_cast<PrimaryDelegate*>(cxListGrid->itemDelegateForColumn(colPrimary))->leavePage(); }

// Only PevoError is caught and reported; any other exception goes on to the caller.
void TfList::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const PevoError& e) {
        reportUnhandledError(m_dm.ui(), e.message());
    }
}

void TfList::showHint()
{
    const Dataset& v = m_dm.tPevoViol;
    // An entry is in progress while an editor is open or the record holds unsaved changes.
    const bool inProgress = cxListGrid->editing() || (v.isOpen() && v.modified());
    const QString hint = inProgress ? kEntryHint : kBeginHint;
    if (cxListGrid->statusTip() == hint)
        return;
    cxListGrid->setToolTip(hint);
    cxListGrid->setStatusTip(hint);
    // The status bar follows at once, not only when the mouse next moves over the grid.
    QStatusTipEvent tip(inProgress ? hint : QString());
    // With no entry in progress the event carries empty text, so the status bar is cleared instead
    // of showing the begin hint.
    QCoreApplication::sendEvent(cxListGrid, &tip);
}

void TfList::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        guarded([this] { FormShow(); });
    }
}

void TfList::FormShow()
{
    // m_busy silences the grid's and dataset's handlers while the rules set the page up, and is
    // lowered again if they throw, the error going on to guarded.
    m_busy = true;
    try {
        m_rules.showPage();
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
    // Date Range stays hidden from the first show on; the cursor then goes to Primary of the
    // current record.
    cxListGrid->setColumnHidden(colDateRange, true);
    m_dm.state().pageSwitching = false;
    syncGrid(colPrimary);
    FocusedRowChanged();
    cxListGrid->setFocus();
}

bool TfList::commitEdits()
{
    // When commitOpenEditor returns false or the assessment is closing, the cursor is not moved
    // and only the row is saved.
    if (!commitOpenEditor(cxListGrid) || m_dm.state().assessmentClosing)
        return saveRow();
    // The violation may have moved to its place in key order.
    syncGrid();
    FocusedRowChanged();
    return saveRow();
}

bool TfList::saveRow()
{
    Dataset& v = m_dm.tPevoViol;
    // Nothing to save counts as success, as does a closing assessment.
    if (!v.isOpen() || !v.modified() || m_dm.state().assessmentClosing)
        return true;
    // The counts are read before saving so a correction by the rules can be seen afterwards.
    const int found = v.integer(V::VIOLDSCV), checked = v.integer(V::VIOLCHKD);
    {
        const QScopedValueRollback busy(m_busy, true);
        m_rules.saveViolation();
    }
    const bool checkedChanged = v.integer(V::VIOLCHKD) != checked;
    if (!checkedChanged && v.integer(V::VIOLDSCV) == found) {
        syncGrid();
        return true;
    }
    // Saving corrected the counts: the corrected cell is put in focus, so the user sees the value
    // that was changed before going on.
    syncGrid(checkedChanged ? colChecked : colDiscovered);
    cxListGrid->scrollTo(cxListGrid->currentIndex());
    cxListGrid->setFocus(Qt::OtherFocusReason);
    return false;
}

void TfList::closeEvent(QCloseEvent* e)
{
    // Whatever is typed in a cell or pending on the row is saved with the page.
    guarded([this] {
        commitEdits();
        // A record still in Edit or Insert after commitEdits is posted as it is; a failure is
        // reported and the close still goes on.
        Dataset& v = m_dm.tPevoViol;
        if (v.isOpen() && (v.state() == Dataset::State::Edit || v.state() == Dataset::State::Insert))
            v.post();
    });
    QWidget::closeEvent(e);
}

void TfList::syncGrid(int column)
{
    const Dataset& v = m_dm.tPevoViol;
    if (!v.isOpen() || v.isEmpty())
        return;
    // Column -1 keeps the current column, or 0 when there is no current cell, since an invalid
    // index's column of -1 becomes 0.
    const int col = column >= 0 ? column : std::max(0, cxListGrid->currentIndex().column());
    const QModelIndex want = m_model->index(v.recNo(), col);
    if (want.isValid() && want != cxListGrid->currentIndex()) {
        // The old m_busy is restored rather than cleared, so a call made inside a busy handler
        // leaves it busy; while it is set, the row-change handler does not move the dataset back.
        const bool busy = m_busy;
        m_busy = true;
        cxListGrid->setCurrentIndex(want);
        m_busy = busy;
    }
}

void TfList::AddClick()
{
    // Pending edits are saved first; adding goes on whatever saveRow reports.
    commitEdits();
    m_busy = true;
    try {
        m_rules.addViolation();
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
    syncGrid(colPrimary);
    FocusedRowChanged();
    cxListGrid->setFocus();
    // The new row's Primary editor opens at once.
    cxListGrid->edit(cxListGrid->currentIndex());
}

void TfList::DeleteClick()
{
    const Dataset& v = m_dm.tPevoViol;
    if (!v.isOpen() || v.isEmpty())
        return;
    const QString section = v.str(V::SECTION1_F);
    const QString question = section.isEmpty() ? QStringLiteral("Delete this violation?")
                                               : QStringLiteral("Delete the violation of %1?").arg(section);
    if (!m_dm.ui().AskMessageKind(question, MessageKind::Confirmation))
        return;
    m_busy = true;
    try {
        m_rules.deleteViolation();
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
    syncGrid();
    FocusedRowChanged();
    cxListGrid->setFocus();
}

void TfList::SaveClick() { commitEdits(); }

void TfList::PrimaryChosen(const QString& text, const QString& key)
{
    m_busy = true;
    // Called from the delegate's setModelData, so errors are reported here; m_busy keeps dataset
    // moves from shifting the grid while the editor is still open.
    guarded([&] { m_rules.chooseSection(text, key); });
    m_busy = false;
}

void TfList::PrimaryDone(bool moveOn)
{
    // Runs once the editor has closed: the violation may have moved to its place in key order.
    QTimer::singleShot(0, this, [this, moveOn] {
        // If another editor opened before the timer ran, the cursor stays where it is.
        if (cxListGrid->editing())
            return;
        // Tab goes on to Secondary; any other way of finishing stays on Primary.
        syncGrid(moveOn ? colSecondary : colPrimary);
        FocusedRowChanged();
        cxListGrid->setFocus();
    });
}

void TfList::EscapePressed()
{
    // Escape in an open editor belongs to the editor.
    if (cxListGrid->editing())
        return;
    bool dropped = false;
    m_busy = true;
    // The rules may drop a new violation left untouched; the grid and description follow only when
    // one was dropped, and the focus returns to the grid in any case.
    guarded([&] { dropped = m_rules.dropUntouchedNewViolation(); });
    m_busy = false;
    if (dropped) {
        syncGrid();
        FocusedRowChanged();
    }
    cxListGrid->setFocus();
}

void TfList::FocusedRowChanged()
{
    if (m_dm.state().assessmentClosing)
        return;
    showDescription();
    // The rules decide whether this violation's description may be edited.
    dbMemo->setReadOnly(m_rules.descriptionReadOnly());
}

void TfList::showDescription()
{
    const Dataset& v = m_dm.tPevoViol;
    const QString text = v.isOpen() && !v.isEmpty() ? v.str(V::DESCRIPTN) : QString();
    // Unchanged text is not set again, which would move the cursor back to the start.
    if (dbMemo->toPlainText() != text)
        dbMemo->setPlainText(text);
}

void TfList::memoEntered()
{
    const Dataset& v = m_dm.tPevoViol;
    // With no violation, or one with no Primary yet, the description cannot be entered and the
    // focus goes back to the grid.
    if (!v.isOpen() || v.isEmpty() || v.str(V::SECTION1_F).isEmpty())
        cxListGrid->setFocus();
}

void TfList::memoLeft()
{
    // Only editable, non-empty text is saved, so an emptied description is not; leaving always
    // locks the memo again.
    if (!dbMemo->isReadOnly() && !dbMemo->toPlainText().isEmpty())
        guarded([this] { m_rules.saveDescription(dbMemo->toPlainText()); });
    dbMemo->setReadOnly(true);
}

bool TfList::eventFilter(QObject* watched, QEvent* e)
{
    // Keys on the grid itself mirror the shortcuts, and Escape with no editor open goes to
    // EscapePressed.
    if (watched == cxListGrid && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_Insert && !ctrl) {
            guarded([this] { AddClick(); });
            return true;
        }
        if (key->key() == Qt::Key_Delete && ctrl) {
            guarded([this] { DeleteClick(); });
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && ctrl) {
            guarded([this] { SaveClick(); });
            return true;
        }
        if (key->key() == Qt::Key_Escape && !cxListGrid->editing()) {
            EscapePressed();
            return true;
        }
    }
    if (watched == dbMemo) {
        // Focus events on the description are only watched, never consumed.
        if (e->type() == QEvent::FocusIn)
            memoEntered();
        else if (e->type() == QEvent::FocusOut)
            memoLeft();
    }
    return QWidget::eventFilter(watched, e);
}

void registerListPage(PageHost& host)
{
    // The new-violation fill is installed only when the host already has a data module.
    if (TfdmPevo* dm = host.dataModule())
        installNewViolationFill(*dm);
    // Each page the factory makes uses the host's data module and turns the host's print command
    // on and off through its rules.
    host.pageFactory().registerPage(PageKind::List, [](PageHost& h) -> QWidget* {
        auto* page = new TfList(*h.dataModule());
        page->rules().enablePrint = [&h](bool on) { h.EnablePrint(on); };
        return page;
    });
}

} // namespace pevo
