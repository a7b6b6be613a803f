/*
 * Shows the compliance-review violations of tTolvoViol in a grid through a DatasetModel, with a
 * check box drawn in the Use column, a two-choice list in the Date Range column and the current
 * violation's description below. A Use click or a Date Range choice reaches the page as a row
 * number. The page moves the dataset cursor to that row and hands the change to m_rules inside
 * guarded(), which reports a PevoError instead of letting it escape. Each change of the grid's
 * current row moves the cursor the same way and refreshes the description.
 */
#include "pages/ListTolvo.h"

#include "data/DataModule.h"
#include "errors/PevoError.h"
#include "pages/GridStyle.h"
#include "pages/PageHost.h"
#include "rules/ListRules.h"
#include "schema/ImportFields.h"
#include "tables/DatasetModel.h"
#include "ui/UnhandledError.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace pevo {

namespace T = fields::TolvoViols;

namespace {

// The Use column: a centred check box that reads "1" as ticked; a click or Space on it is the
// change, handed to the page.
class UseBoxDelegate : public QStyledItemDelegate {
public:
    UseBoxDelegate(QObject* parent, std::function<void(int row)> clicked)
        : QStyledItemDelegate(parent), m_clicked(std::move(clicked))
    { }

    // Draws the cell's normal background and selection with its text cleared, then a check box
    // over it. Only the exact text "1" shows ticked, so an empty, null or "0" value shows
    // unticked.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text.clear();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, w);
        QStyleOptionButton box;
        box.rect = checkRect(option);
        box.state = QStyle::State_Enabled
            | (index.data().toString() == QLatin1String("1") ? QStyle::State_On : QStyle::State_Off);
        style->drawControl(QStyle::CE_CheckBox, &box, painter, w);
    }

    bool editorEvent(QEvent* e, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            const auto* m = static_cast<QMouseEvent*>(e);
            // The whole cell counts, not only the drawn box: a left-button release anywhere inside
            // option.rect is a click. Returning true consumes the event, and the delegate itself
            // never writes the model.
            if (m->button() != Qt::LeftButton || !option.rect.contains(m->position().toPoint()))
                return false;
            m_clicked(index.row());
            return true;
        }
        // Returning true here also keeps the view's DoubleClicked trigger from opening an editor
        // on the Use cell.
        if (e->type() == QEvent::MouseButtonDblClick)
            return true; // a double click is two clicks already
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
            m_clicked(index.row());
            return true;
        }
        return false;
    }

private:
    // A fixed 16 by 16 square centred in the cell; in the 35-pixel Use column that leaves 9 and 10
    // pixels at the sides.
    static QRect checkRect(const QStyleOptionViewItem& option)
    {
        const QSize size(16, 16);
        QRect r(QPoint(), size);
        r.moveCenter(option.rect.center());
        return r;
    }
    std::function<void(int)> m_clicked;
};

// The Date Range column: a fixed choice of the two ranges, taken at once.
class DateRangeDelegate : public QStyledItemDelegate {
public:
    DateRangeDelegate(QObject* parent, std::function<void(int, const QString&)> chosen)
        : QStyledItemDelegate(parent), m_chosen(std::move(chosen))
    { }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Only these two texts can be picked.
        auto* combo = new QComboBox(parent);
        combo->addItems({QString::fromLatin1(kDefaultDateRange), QString::fromLatin1(kEarlierDateRange)});
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // findText gives -1 when the cell holds neither text, and the list then opens with nothing
        // selected.
        combo->setCurrentIndex(combo->findText(index.data().toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const QString text = static_cast<QComboBox*>(editor)->currentText();
        // The model is not written here. The page is called only when the pick differs from the
        // cell, so closing the list unchanged does nothing.
        if (text != index.data().toString())
            m_chosen(index.row(), text);
    }

private:
    std::function<void(int, const QString&)> m_chosen;
};

} // namespace

TfListTolvo::TfListTolvo(TfdmPevo& dm, QWidget* parent) : QWidget(parent), m_dm(dm), m_rules(dm)
{
    setObjectName(QStringLiteral("TfListTolvo"));
    setWindowTitle(QStringLiteral("TOLVO Violation List") + QString(14, QLatin1Char(' '))
                   + QStringLiteral("To select/deselect a cite for PEVO processing, click in the 'Use' box"));

    // The column order matches the col enum in the header, so colUse is column 0 and colDateRange
    // is column 6.
    m_model = new DatasetModel(dm.tTolvoViol,
                               {{T::USE, QStringLiteral("Use")},
                                {T::FEDSTATE, QStringLiteral("Type")},
                                {T::SECTION1_F, QStringLiteral("Primary")},
                                {T::SECTION2_F, QStringLiteral("Secondary")},
                                {T::VIOLDSCV, QStringLiteral("Discovered")},
                                {T::VIOLCHKD, QStringLiteral("Checked")},
                                {T::RESERVED4, QStringLiteral("Date Range"), true, false}},
                               this);
    m_model->onError = [this](const QString& message) { reportUnhandledError(m_dm.ui(), message); };

    auto* title = new QLabel(windowTitle(), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);

    cxListTolvoGrid = new QTableView(this);
    cxListTolvoGrid->setObjectName(QStringLiteral("cxListTolvoGrid"));
    cxListTolvoGrid->setModel(m_model);
    cxListTolvoGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxListTolvoGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A plain click does not open an editor; the Use column reacts to clicks through its delegate
    // instead.
    cxListTolvoGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    styleGrid(cxListTolvoGrid);
    cxListTolvoGrid->setItemDelegateForColumn(
        colUse, new UseBoxDelegate(this, [this](int row) { cxListTolvoGridDBTableView1dbUSEPropertiesChange(row); }));
    cxListTolvoGrid->setItemDelegateForColumn(
        colDateRange,
        new DateRangeDelegate(this, [this](int row, const QString& text) { DateRangeChange(row, text); }));
    QHeaderView* header = cxListTolvoGrid->horizontalHeader();
    header->resizeSection(colUse, 35);
    header->setSectionResizeMode(colPrimary, QHeaderView::Stretch);
    header->setSectionResizeMode(colSecondary, QHeaderView::Stretch);
    header->resizeSection(colDiscovered, 100);
    header->resizeSection(colChecked, 100);
    header->resizeSection(colDateRange, 220);

    auto* memoLabel = new QLabel(QStringLiteral("Description"), this);
    dbMemoTOLVO = new QPlainTextEdit(this);
    dbMemoTOLVO->setObjectName(QStringLiteral("dbMemoTOLVO"));
    dbMemoTOLVO->setReadOnly(true);
    dbMemoTOLVO->setTabChangesFocus(true);
    dbMemoTOLVO->setMaximumHeight(150);
    memoLabel->setBuddy(dbMemoTOLVO);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(6);
    layout->addWidget(title);
    layout->addWidget(cxListTolvoGrid, 1);
    layout->addWidget(memoLabel);
    layout->addWidget(dbMemoTOLVO);

    connect(cxListTolvoGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // An invalid current index, as when the grid has no rows, is skipped. Otherwise
                // the dataset cursor follows the grid row before the memo is refreshed from it.
                if (current.isValid())
                    guarded([this, current] {
                        moveTo(current.row());
                        FocusedRowChanged();
                    });
            });
}

void TfListTolvo::guarded(const std::function<void()>& handler)
{
    // Only PevoError is caught and reported; any other exception leaves the handler.
    try {
        handler();
    } catch (const PevoError& e) {
        reportUnhandledError(m_dm.ui(), e.message());
    }
}

void TfListTolvo::moveTo(int row)
{
    Dataset& tv = m_dm.tTolvoViol;
    // The grid row number is used directly as the dataset record number. A closed dataset, or a
    // cursor already on that row, is left alone.
    if (tv.isOpen() && tv.recNo() != row)
        tv.moveTo(row);
}

void TfListTolvo::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // FormShow runs on the first show only; later shows of the same page do not repeat it.
    if (!m_shown) {
        m_shown = true;
        guarded([this] { FormShow(); });
    }
}

void TfListTolvo::FormShow()
{
    m_rules.showPage();
    m_dm.state().pageSwitching = false;
    cxListTolvoGrid->setColumnHidden(colDateRange, true);
    // Making row 0 current also fires currentRowChanged, which refreshes the memo. The explicit
    // FocusedRowChanged call below covers an empty grid, where no row becomes current.
    if (m_model->rowCount() > 0)
        cxListTolvoGrid->setCurrentIndex(m_model->index(0, colUse));
    FocusedRowChanged();
    cxListTolvoGrid->setFocus();
}

void TfListTolvo::FocusedRowChanged()
{
    const Dataset& tv = m_dm.tTolvoViol;
    // Shows the DESCRIPTN of the dataset's current record, or nothing when the dataset is closed
    // or has no rows.
    dbMemoTOLVO->setPlainText(tv.isOpen() && !tv.isEmpty() ? tv.str(T::DESCRIPTN) : QString());
    // While the assessment is closing, the memo keeps its read-only state rather than asking the
    // rules.
    if (!m_dm.state().assessmentClosing)
        dbMemoTOLVO->setReadOnly(m_rules.descriptionReadOnly());
}

void TfListTolvo::cxListTolvoGridDBTableView1dbUSEPropertiesChange(int row)
{
    guarded([&] {
        moveTo(row);
        // The stored value is read before the change, so ticked is the state the click asks for:
        // "1" gives false (untick), and anything else gives true.
        const bool ticked = m_dm.tTolvoViol.str(T::USE) != QLatin1String("1");
        m_rules.useChanged(ticked);
    });
    // Repaints outside guarded(), so the box shows the stored value even when the rules threw.
    cxListTolvoGrid->viewport()->update();
}

void TfListTolvo::DateRangeChange(int row, const QString& text)
{
    guarded([&] {
        moveTo(row);
        m_rules.dateRangeChanged(text);
    });
}

void registerListTolvoPage(PageHost& host)
{
    host.pageFactory().registerPage(PageKind::TolvoList,
                                    [](PageHost& h) -> QWidget* { return new TfListTolvo(*h.dataModule()); });
}

} // namespace pevo
