/*
 * Builds the violation criteria page: a grid of the assessment's violations, drop-downs for the
 * nature and the criterion scores, a notes box and a progress bar, all filled from records held by
 * CriteriaRules. Every user action goes through handle(), which runs the matching CriteriaRules
 * step with m_busy set, then calls refresh() to reread the records into the controls, then moves
 * focus to any control the rules asked for. m_busy makes the signal handlers ignore the changes
 * that refresh and showCurrentRow make themselves, so they are not taken as new edits. The grid
 * reads the violations dataset through CritViolModel, which sends Section 222 and Zero Penalty
 * edits to the page instead of writing them into the record.
 */
#include "pages/HHGSafetyCriteria.h"

#include "data/DataModule.h"
#include "errors/PevoError.h"
#include "pages/GridEditor.h"
#include "pages/GridStyle.h"
#include "pages/PageHost.h"
#include "pages/WrapCombo.h"
#include "schema/CaseFields.h"
#include "schema/ReferenceFields.h"
#include "tables/Dataset.h"
#include "tables/DatasetModel.h"
#include "ui/UnhandledError.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace pevo {

namespace V = fields::PevoViol;
namespace C = fields::Criterion;
namespace Cat = fields::Pevoviocat;

namespace {

// The Section 222 cell: a fixed list, taken as soon as a line is chosen.
class Section222Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The combo commits and closes as soon as a line is activated, so Enter or leaving the cell is
    // not needed. const_cast is needed because createEditor is const, while connecting to the
    // delegate and emitting its signals need it non-const.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("cb222Type"));
        combo->addItems(CriteriaRules::kSection222Kinds);
        auto* self = const_cast<Section222Delegate*>(this);
        connect(combo, &QComboBox::activated, self, [self, combo] {
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // A stored text that is not in the list makes findText return -1, so the editor then shows
        // the first kind.
        combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::EditRole).toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString chosen = static_cast<QComboBox*>(editor)->currentText();
        // Only a changed value is written, so choosing the kind already stored never reaches the
        // page's edited callback.
        if (chosen != index.data(Qt::EditRole).toString())
            model->setData(index, chosen, Qt::EditRole);
    }
};

} // namespace

// The violations grid: the dataset's columns, with the Section 222 and Zero Penalty cells
// handed to the page instead of being written straight into the record.
class CritViolModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Set by the page. While it is empty, setData refuses every edit.
    std::function<void(int row, int column, const QVariant& value)> edited;

    // Col222 gains the editable flag, which lets its delegate open. ColZero gains a checkbox,
    // which the view changes through CheckStateRole rather than an editor.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        if (index.column() == TfHHGSafetyCriteria::Col222)
            f |= Qt::ItemIsEditable;
        if (index.column() == TfHHGSafetyCriteria::ColZero)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    // The tooltip applies to every column of an incomplete row, while the warning icon appears
    // only in the Primary column. Complete rows return no tooltip at all, which also hides any
    // tooltip the dataset model would give.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Incomplete violations are marked, so that a refused Fine command can be acted on.
        if ((role == Qt::DecorationRole && index.column() == TfHHGSafetyCriteria::ColPrimary)
            || role == Qt::ToolTipRole) {
            if (complete(index.row()))
                return {};
            if (role == Qt::ToolTipRole)
                return QStringLiteral("Not complete: choose the criteria of this violation (steps 2 and 3)");
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        }
        // The Zero field shows only as a checkbox: its stored value is read as a bool for the
        // check state, and its text is hidden.
        if (index.column() == TfHHGSafetyCriteria::ColZero) {
            if (role == Qt::CheckStateRole)
                return QIdentityProxyModel::data(index, Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return {};
        }
        return QIdentityProxyModel::data(index, role);
    }
    // Neither accepted edit touches the record here. The value goes to the page's callback, and
    // returning true tells the view it was taken. Any other column or role is refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!edited)
            return false;
        if (index.column() == TfHHGSafetyCriteria::Col222 && role == Qt::EditRole) {
            edited(index.row(), index.column(), value.toString());
            return true;
        }
        if (index.column() == TfHHGSafetyCriteria::ColZero && role == Qt::CheckStateRole) {
            // The check state arrives as an int: Qt::Checked (2) becomes true, and Qt::Unchecked
            // (0) becomes false.
            edited(index.row(), index.column(), Qt::CheckState(value.toInt()) == Qt::Checked);
            return true;
        }
        return false;
    }

private:
    // A row counts as complete only when its COMPLETE field reads exactly "Y". A closed dataset
    // makes every row incomplete. The source model must be the DatasetModel that the page sets.
    bool complete(int row) const
    {
        const Dataset& v = static_cast<const DatasetModel*>(sourceModel())->dataset();
        return v.isOpen() && v.valueAt(row, v.fieldIndex(V::COMPLETE)).toString() == QLatin1String("Y");
    }
};

namespace {

// Puts the rows of a list dataset into a drop-down, unless it already holds them.
void fillCombo(QComboBox* combo, Dataset& ds, const QString& keyField, const QString& textField)
{
    // Each key keeps the key field's type: text for Text and Memo fields, integer otherwise. This
    // lets findData later match it against the record's value. The walk leaves the list dataset's
    // cursor at its end.
    QVariantList keys;
    QStringList texts;
    if (ds.isOpen())
        for (ds.first(); !ds.eof(); ds.next()) {
            const FieldDef f = ds.fieldDef(keyField);
            keys << (f.type == FieldType::Text || f.type == FieldType::Memo ? QVariant(ds.str(keyField))
                                                                            : QVariant(ds.integer(keyField)));
            texts << ds.str(textField);
        }
    // A list that already holds the same keys and texts in the same order is left untouched, so
    // its current index survives. refresh calls this on every pass.
    bool same = combo->count() == keys.size();
    for (int i = 0; same && i < keys.size(); ++i)
        same = combo->itemData(i) == keys[i] && combo->itemText(i) == texts[i];
    if (same)
        return;
    combo->clear();
    int widest = 0;
    const QFontMetrics fm(combo->font());
    for (int i = 0; i < keys.size(); ++i) {
        combo->addItem(texts[i], keys[i]);
        combo->setItemData(i, texts[i], Qt::ToolTipRole);
        widest = std::max(widest, fm.horizontalAdvance(texts[i]));
    }
    // Long wordings are read in the open list, which may be wider than the box.
    combo->view()->setMinimumWidth(std::min(widest + 40, 720));
}

// The drop-down shows the stored score; an ungraded criterion shows nothing.
void showScore(QComboBox* combo, const Dataset& v, const QString& field)
{
    // A null score and -1 both mean ungraded. A score missing from the list also shows nothing,
    // because findData then returns -1.
    const bool graded = !v.isNull(field) && v.integer(field) != -1;
    combo->setCurrentIndex(graded ? combo->findData(v.integer(field)) : -1);
}

// Wraps one widget in a captioned box with the page's margins.
QGroupBox* group(const QString& title, QWidget* content)
{
    auto* box = new QGroupBox(title);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(8, 4, 8, 8);
    l->addWidget(content);
    return box;
}

} // namespace

// The pages.criteria flag is raised here and lowered in the destructor, so the shared state shows
// whether this page exists.
TfHHGSafetyCriteria::TfHHGSafetyCriteria(TfdmPevo& dm, QWidget* parent) : QWidget(parent), m_dm(dm), m_rules(dm)
{
    setObjectName(QStringLiteral("fHHGSafetyCriteria"));
    setWindowTitle(QStringLiteral("Violation Criteria"));
    m_dm.state().pages.criteria = true;
    buildControls();
    connectControls();
}

// FormClose is skipped when the rules already report closing. A PevoError is reported rather than
// thrown, because it must not escape a destructor.
TfHHGSafetyCriteria::~TfHHGSafetyCriteria()
{
    if (!m_rules.closing()) {
        try {
            m_rules.FormClose();
        } catch (const PevoError& e) {
            reportUnhandledError(m_dm.ui(), e.message());
        }
    }
    m_dm.state().pages.criteria = false;
}

// Every criterion drop-down is watched by this page's eventFilter, which opens the list on arrow
// keys and swallows wheel turns. StrongFocus lets both Tab and a click focus it.
QComboBox* TfHHGSafetyCriteria::criterionCombo(const QString& name)
{
    auto* c = new WrapCombo;
    c->setObjectName(name);
    c->setFocusPolicy(Qt::StrongFocus);
    c->installEventFilter(this);
    return c;
}

void TfHHGSafetyCriteria::buildControls()
{
    // Step 1: the violations and the description of the focused one.
    dbgCritViol = new QTableView;
    dbgCritViol->setObjectName(QStringLiteral("dbgCritViol"));
    // The grid's columns follow this list's order. The page's column constants used below
    // (ColPrimary, ColSecondary, ColVKey, ColType, Col222, ColZero) must match it.
    m_model = new DatasetModel(m_rules.violations(),
                               {{V::SECTION1_F, QStringLiteral("Primary")},
                                {V::SECTION2_F, QStringLiteral("Secondary")},
                                {V::VKEY, QStringLiteral("VKEY")},
                                {V::VIOLTYPE, QStringLiteral("VIOLTYPE")},
                                {V::Section222Type, QStringLiteral("Section 222")},
                                {V::Zero, QStringLiteral("Zero Penalty")}},
                               this);
    // The view is given the proxy rather than the DatasetModel, so flags, markers and edits all
    // pass through CritViolModel.
    m_gridModel = new CritViolModel(this);
    m_gridModel->setSourceModel(m_model);
    dbgCritViol->setModel(m_gridModel);
    dbgCritViol->setItemDelegateForColumn(Col222, new Section222Delegate(dbgCritViol));
    dbgCritViol->setTabKeyNavigation(false); // Tab goes on to the criteria; arrows move in the grid
    dbgCritViol->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgCritViol->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgCritViol->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed);
    styleGrid(dbgCritViol);
    QHeaderView* h = dbgCritViol->horizontalHeader();
    // The sections share what is left; the other columns keep the width of their longest text.
    const QFontMetrics cells = dbgCritViol->fontMetrics();
    const QFontMetrics titles(h->font());
    // A column's width is the wider of its title and each sample text plus `extra`, then 16 px
    // more, and it is fixed. For example, a 50 px title and a 60 px sample with extra 8 give 68,
    // so the width is 84.
    const auto fit = [&](int column, const QStringList& texts, int extra) {
        int widest = titles.horizontalAdvance(m_model->headerData(column, Qt::Horizontal).toString());
        for (const QString& t : texts)
            widest = std::max(widest, cells.horizontalAdvance(t) + extra);
        h->resizeSection(column, widest + 16);
        h->setSectionResizeMode(column, QHeaderView::Fixed);
    };
    fit(ColVKey, {QStringLiteral("391.11(a)")}, 0);
    fit(ColType, {QStringLiteral("WWWW")}, 0);
    fit(Col222, CriteriaRules::kSection222Kinds, 8);
    // With no sample text, only the title sets this width.
    fit(ColZero, {}, 0);
    h->setSectionResizeMode(ColPrimary, QHeaderView::Stretch);
    h->setSectionResizeMode(ColSecondary, QHeaderView::Stretch);

    dbmDescription = new QPlainTextEdit;
    dbmDescription->setObjectName(QStringLiteral("dbmDescription"));
    dbmDescription->setReadOnly(true);
    // ClickFocus keeps the read-only description out of the Tab order while still allowing it to
    // be selected with the mouse.
    dbmDescription->setFocusPolicy(Qt::ClickFocus);

    auto* step1 = new QGroupBox(QStringLiteral("Step1: Select Violation ( Complete All Steps for Each Violation)"));
    auto* step1Layout = new QHBoxLayout(step1);
    step1Layout->setContentsMargins(8, 4, 8, 8);
    step1Layout->addWidget(dbgCritViol, 3);
    step1Layout->addWidget(dbmDescription, 1);

    // Step 2: the nature of the violation.
    comboListCritCat = criterionCombo(QStringLiteral("comboListCritCat"));
    RzcbDeliberate = new QCheckBox(QStringLiteral("False to Conceal"));
    RzcbDeliberate->setObjectName(QStringLiteral("RzcbDeliberate"));
    auto* step2Content = new QWidget;
    auto* step2Layout = new QHBoxLayout(step2Content);
    step2Layout->setContentsMargins(0, 0, 0, 0);
    step2Layout->addWidget(comboListCritCat, 1);
    step2Layout->addSpacing(12);
    step2Layout->addWidget(RzcbDeliberate);
    auto* step2 = group(QStringLiteral("Step 2: Nature of Violation"), step2Content);

    pbCompleted = new QProgressBar;
    pbCompleted->setObjectName(QStringLiteral("pbCompleted"));
    // The bar takes the percentage that refresh reads from m_rules.progress().
    pbCompleted->setRange(0, 100);
    pbCompleted->setValue(0);
    auto* progress = group(QStringLiteral("Percentage of Violation Criteria Completed"), pbCompleted);

    // Step 3, safety: extent (set by the calculation, shown here), circumstances, gravity.
    lDiscovered = new QLabel;
    lChecked = new QLabel;
    lPercent = new QLabel;
    lExtent = new QLabel;
    lDiscovered->setObjectName(QStringLiteral("lDiscovered"));
    lChecked->setObjectName(QStringLiteral("lChecked"));
    lPercent->setObjectName(QStringLiteral("lPercent"));
    lExtent->setObjectName(QStringLiteral("lExtent"));
    gbExtent = new QGroupBox(QStringLiteral("Extent"));
    auto* extent = new QGridLayout(gbExtent);
    extent->setContentsMargins(8, 4, 8, 8);
    extent->setHorizontalSpacing(8);
    extent->addWidget(new QLabel(QStringLiteral("Violations discovered")), 0, 0);
    extent->addWidget(lDiscovered, 0, 1);
    extent->addWidget(new QLabel(QStringLiteral("Number checked")), 0, 2);
    extent->addWidget(lChecked, 0, 3);
    extent->addWidget(new QLabel(QStringLiteral("Percentage")), 1, 0);
    extent->addWidget(lPercent, 1, 1);
    // The extent text spans columns 2 and 3 of the second row. The stretch keeps the value
    // columns, not the captions, growing.
    extent->addWidget(lExtent, 1, 2, 1, 2);
    extent->setColumnStretch(1, 1);
    extent->setColumnStretch(3, 1);

    comboCritCircumstances = criterionCombo(QStringLiteral("comboCritCircumstances"));
    gbCircumstances = group(QStringLiteral("Circumstances"), comboCritCircumstances);
    comboCritGravity = criterionCombo(QStringLiteral("comboCritGravity"));
    gbGravity = group(QStringLiteral("Gravity"), comboCritGravity);

    // A widget has only one parent, so each tab gets its own heading label from this factory.
    const auto heading = [] {
        auto* l = new QLabel(QStringLiteral("Step 3: Select Criteria for Each Violation"));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    tsSafety = new QWidget;
    tsSafety->setObjectName(QStringLiteral("tsSafety"));
    auto* safety = new QVBoxLayout(tsSafety);
    safety->setContentsMargins(8, 8, 8, 8);
    safety->addWidget(heading());
    safety->addWidget(gbExtent);
    safety->addWidget(gbCircumstances);
    safety->addWidget(gbGravity);
    safety->addStretch(1);

    // Step 3, household goods: circumstances, harm and compensation to the shipper.
    comboCritCircumstancesHHG = criterionCombo(QStringLiteral("comboCritCircumstancesHHG"));
    gbCircumstancesHHG = group(QStringLiteral("Circumstances"), comboCritCircumstancesHHG);
    comboCritHarm = criterionCombo(QStringLiteral("comboCritHarm"));
    gbHarm = group(QStringLiteral("Harm to Shipper"), comboCritHarm);
    comboCritCompensation = criterionCombo(QStringLiteral("comboCritCompensation"));
    gbCompensation = group(QStringLiteral("Compensation to Shipper"), comboCritCompensation);
    tsHouseholdGoods = new QWidget;
    tsHouseholdGoods->setObjectName(QStringLiteral("tsHouseholdGoods"));
    auto* hhg = new QVBoxLayout(tsHouseholdGoods);
    hhg->setContentsMargins(8, 8, 8, 8);
    hhg->addWidget(heading());
    hhg->addWidget(gbCircumstancesHHG);
    hhg->addWidget(gbHarm);
    hhg->addWidget(gbCompensation);
    hhg->addStretch(1);

    // Tab index 0 is safety and index 1 is household goods. This matches m_tab in refresh, which
    // is 1 exactly when householdGoodsTab() is true.
    pcCriteria = new QTabWidget;
    pcCriteria->setObjectName(QStringLiteral("pcCriteria"));
    pcCriteria->addTab(tsSafety, QStringLiteral("Brevan/HM"));
    pcCriteria->addTab(tsHouseholdGoods, QStringLiteral("Household Goods"));
    // The tab bar cannot take focus, and tabChanged undoes user switches, so the tabs only follow
    // the rules.
    pcCriteria->tabBar()->setFocusPolicy(Qt::NoFocus);

    // Notes, with a blue caption while the violation is marked Zero.
    dbmViolNotes = new QPlainTextEdit;
    dbmViolNotes->setObjectName(QStringLiteral("dbmViolNotes"));
    // With this set, Tab leaves the notes instead of inserting a tab character, which keeps the
    // chain set below.
    dbmViolNotes->setTabChangesFocus(true);
    gbNotes = group(QStringLiteral("Notes"), dbmViolNotes);
    gbNotes->setObjectName(QStringLiteral("gbNotes"));
    dbmViolNotes->setPalette(QApplication::palette(dbmViolNotes));

    auto* middle = new QHBoxLayout;
    middle->addWidget(step2, 3);
    middle->addWidget(progress, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pcCriteria, 3);
    bottom->addWidget(gbNotes, 2);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    // Stretch factors of 4, 0 and 5 give the grid and the lower half the spare height, while the
    // step 2 row keeps its natural height.
    root->addWidget(step1, 4);
    root->addLayout(middle, 0);
    root->addLayout(bottom, 5);

    // The order runs from the grid through nature and False to Conceal, then the safety criteria,
    // the household criteria, and finally the notes. Disabled controls in it are passed over when
    // tabbing.
    setTabOrder(dbgCritViol, comboListCritCat);
    setTabOrder(comboListCritCat, RzcbDeliberate);
    setTabOrder(RzcbDeliberate, comboCritCircumstances);
    setTabOrder(comboCritCircumstances, comboCritGravity);
    setTabOrder(comboCritGravity, comboCritCircumstancesHHG);
    setTabOrder(comboCritCircumstancesHHG, comboCritHarm);
    setTabOrder(comboCritHarm, comboCritCompensation);
    setTabOrder(comboCritCompensation, dbmViolNotes);
}

void TfHHGSafetyCriteria::connectControls()
{
    // Row moves made under m_busy (showCurrentRow during refresh) are ignored, so only the user's
    // moves reposition the dataset.
    connect(dbgCritViol->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_busy && current.isValid())
                    gridRowChanged(current.row());
            });
    // An edit on a row other than the dataset's current one first moves the dataset there. The
    // rules then apply the value to the violation that was edited.
    m_gridModel->edited = [this](int row, int column, const QVariant& value) {
        if (m_busy)
            return;
        if (row != m_rules.violations().recNo())
            gridRowChanged(row);
        cellEdited(column, value);
    };
    // The score is the chosen item's data. The member pointer lets one lambda serve all five
    // drop-downs, and both circumstances drop-downs call CircumstancesChosen. activated fires only
    // for user choices, not for refresh's setCurrentIndex.
    const auto onChoice = [this](QComboBox* combo, void (CriteriaRules::*chosen)(int)) {
        connect(combo, &QComboBox::activated, this, [this, combo, chosen](int index) {
            if (m_busy || index < 0)
                return;
            const int score = combo->itemData(index).toInt();
            handle([this, chosen, score] { (m_rules.*chosen)(score); });
        });
    };
    onChoice(comboCritCircumstances, &CriteriaRules::CircumstancesChosen);
    onChoice(comboCritCircumstancesHHG, &CriteriaRules::CircumstancesChosen);
    onChoice(comboCritGravity, &CriteriaRules::GravityChosen);
    onChoice(comboCritHarm, &CriteriaRules::HarmChosen);
    onChoice(comboCritCompensation, &CriteriaRules::CompensationChosen);
    connect(comboListCritCat, &QComboBox::activated, this, [this](int index) {
        if (m_busy || index < 0)
            return;
        // The nature is identified by its VIOLTYPE key, which is the item data that fillCombo
        // stored.
        const QString type = comboListCritCat->itemData(index).toString();
        handle([this, type] { m_rules.NatureChosen(type); });
    });
    // clicked is not emitted by refresh's setChecked, and m_busy covers the rest.
    connect(RzcbDeliberate, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_busy)
            handle([this, checked] { m_rules.FalseToConcealClicked(checked); });
    });
    // textChanged does fire on setPlainText, so the m_busy check is what keeps refresh from
    // echoing. Each keystroke sends the whole text to NotesChanged and refreshes the page.
    connect(dbmViolNotes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_busy) {
            const QString notes = dbmViolNotes->toPlainText();
            handle([this, notes] { m_rules.NotesChanged(notes); });
        }
    });
    connect(pcCriteria, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(index); });
}

// During refresh m_busy is set, so the program's own setCurrentIndex passes through. A user's
// switch is reversed, and the currentChanged it raises then equals m_tab and stops.
void TfHHGSafetyCriteria::tabChanged(int index)
{
    // Only the program turns the tabs; a request from the user is refused.
    if (!m_busy && index != m_tab)
        pcCriteria->setCurrentIndex(m_tab);
}

// The rollback clears m_busy before refresh, which sets it again itself. If step or refresh
// throws, the error is reported and no focus request is honoured.
void TfHHGSafetyCriteria::handle(const std::function<void()>& step)
{
    try {
        {
            const QScopedValueRollback busy(m_busy, true);
            step();
        }
        refresh();
    } catch (const PevoError& e) {
        reportUnhandledError(m_dm.ui(), e.message());
        return;
    }
    QWidget* target = nullptr;
    // The request is read after refresh, so the isEnabled check below sees the states refresh has
    // just set. A disabled target keeps the current focus.
    switch (m_rules.takeFocusRequest()) {
    case CriteriaFocus::None:
        break;
    case CriteriaFocus::Gravity:
        target = comboCritGravity;
        break;
    case CriteriaFocus::HHGCircumstances:
        target = comboCritCircumstancesHHG;
        break;
    case CriteriaFocus::Harm:
        target = comboCritHarm;
        break;
    case CriteriaFocus::Compensation:
        target = comboCritCompensation;
        break;
    }
    if (target && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

// Nothing happens when the dataset is closed or the row is already current. This also ends the
// round trip when showCurrentRow selects the dataset's row. `v` is captured by reference, which
// holds because handle runs the step at once.
void TfHHGSafetyCriteria::gridRowChanged(int row)
{
    Dataset& v = m_rules.violations();
    if (!v.isOpen() || row == v.recNo())
        return;
    handle([this, &v, row] {
        v.moveTo(row);
        m_rules.ViolationChanged();
    });
}

// Only the two columns that CritViolModel lets through arrive here; any other column is ignored.
void TfHHGSafetyCriteria::cellEdited(int column, const QVariant& value)
{
    if (column == Col222)
        handle([this, value] { m_rules.Section222Changed(value.toString()); });
    else if (column == ColZero)
        handle([this, value] { m_rules.ZeroChanged(value.toBool()); });
}

// True while refresh has set the caption to the blue it uses for notesHighlighted().
bool TfHHGSafetyCriteria::notesCaptionBlue() const
{
    return gbNotes->palette().color(QPalette::WindowText) == QColor(Qt::blue);
}

// m_busy stays set for the whole pass, so the controls' signals do not echo back as edits.
void TfHHGSafetyCriteria::refresh()
{
    const QScopedValueRollback busy(m_busy, true);
    Dataset& v = m_rules.violations();
    const bool any = v.isOpen() && !v.isEmpty();

    // The tab is set first and remembered in m_tab, so tabChanged lets this change through and
    // later refuses others.
    m_tab = m_rules.householdGoodsTab() ? 1 : 0;
    pcCriteria->setCurrentIndex(m_tab);

    // The lists are refilled before any score is chosen, because showScore looks up items by their
    // data.
    fillCombo(comboCritCircumstances, m_dm.qPevoCritA, C::Score, C::Text);
    fillCombo(comboCritGravity, m_rules.gravityLevels(), C::Score, C::Text);
    fillCombo(comboCritCircumstancesHHG, m_dm.qPevoCritB, C::Score, C::Text);
    fillCombo(comboCritHarm, m_rules.harmLevels(), C::Score, C::Text);
    fillCombo(comboCritCompensation, m_rules.compensationLevels(), C::Score, C::Text);
    // Clearing all five first makes an empty or closed dataset show no scores. Both circumstances
    // drop-downs then read the same CIRCUMSTANCES field against different lists.
    for (QComboBox* c :
         {comboCritCircumstances, comboCritGravity, comboCritCircumstancesHHG, comboCritHarm, comboCritCompensation})
        c->setCurrentIndex(-1);
    if (any) {
        showScore(comboCritCircumstances, v, V::CIRCUMSTANCES);
        showScore(comboCritCircumstancesHHG, v, V::CIRCUMSTANCES);
        showScore(comboCritGravity, v, V::Gravity);
        showScore(comboCritHarm, v, V::HARM);
        showScore(comboCritCompensation, v, V::COMPENSATION);
    }

    // criteriaEnabled governs the safety groups and hhgListsEnabled the household goods groups.
    // Disabling a group box also disables its drop-down.
    const bool criteria = m_rules.criteriaEnabled();
    gbCircumstances->setEnabled(criteria);
    gbGravity->setEnabled(criteria);
    gbExtent->setEnabled(criteria); // black captions when enabled, grey otherwise
    const bool hhg = m_rules.hhgListsEnabled();
    gbCircumstancesHHG->setEnabled(hhg);
    gbHarm->setEnabled(hhg);
    gbCompensation->setEnabled(hhg);

    lDiscovered->setText(any ? v.str(V::VIOLDSCV) : QString());
    lChecked->setText(any ? v.str(V::VIOLCHKD) : QString());
    lPercent->setText(m_rules.ratioText());
    lExtent->setText(m_rules.extentText());

    fillCombo(comboListCritCat, m_rules.natures(), V::VIOLTYPE, Cat::DESCRIPTION);
    // The stored type is trimmed before lookup. A type not in the list, or no violation at all,
    // shows no nature.
    comboListCritCat->setCurrentIndex(any ? comboListCritCat->findData(v.str(V::VIOLTYPE).trimmed()) : -1);
    comboListCritCat->setEnabled(m_rules.natureEnabled());
    RzcbDeliberate->setEnabled(m_rules.ftcEnabled());
    RzcbDeliberate->setChecked(m_rules.ftcChecked());

    const QString description = any ? v.str(V::DESCRIPTN) : QString();
    // Text is replaced only when it differs, so an unchanged description or note keeps its cursor
    // and scroll position.
    if (dbmDescription->toPlainText() != description)
        dbmDescription->setPlainText(description);
    const QString notes = any ? v.str(V::ViolNotes) : QString();
    if (dbmViolNotes->toPlainText() != notes)
        dbmViolNotes->setPlainText(notes);
    dbmViolNotes->setEnabled(any);
    // The caption is blue while the rules highlight the notes. Otherwise it takes the
    // application's default text colour for group boxes, which clears an earlier blue.
    QPalette caption = gbNotes->palette();
    const QColor captionColour =
        m_rules.notesHighlighted() ? QColor(Qt::blue) : QApplication::palette(gbNotes).color(QPalette::WindowText);
    caption.setColor(QPalette::WindowText, captionColour);
    gbNotes->setPalette(caption);

    pbCompleted->setValue(m_rules.progress());
    // This runs last and still under m_busy, so the grid's resulting currentRowChanged is ignored.
    showCurrentRow();
}

// Moves the grid's current cell to the dataset's record, keeping the user's column. A column of -1
// becomes 0.
void TfHHGSafetyCriteria::showCurrentRow()
{
    Dataset& v = m_rules.violations();
    if (!v.isOpen() || v.isEmpty())
        return;
    const int column = std::max(0, dbgCritViol->currentIndex().column());
    const QModelIndex index = m_gridModel->index(v.recNo(), column);
    if (dbgCritViol->currentIndex() != index)
        dbgCritViol->setCurrentIndex(index);
}

// Only the first show runs FormShow and clears pageSwitching; later shows only repaint.
void TfHHGSafetyCriteria::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    m_dm.state().pageSwitching = false;
    handle([this] { m_rules.FormShow(); });
    // Focus goes to the grid unless FormShow's focus request has already put it on the household
    // circumstances drop-down.
    if (!comboCritCircumstancesHHG->hasFocus())
        dbgCritViol->setFocus(Qt::OtherFocusReason);
}

// Returns true whether or not the open editor's value was taken, since no checks follow it on this
// page.
bool TfHHGSafetyCriteria::commitEdits()
{
    commitOpenEditor(dbgCritViol);
    return true;
}

// A pending grid edit is committed before FormClose, so the closing rules see it.
void TfHHGSafetyCriteria::closeEvent(QCloseEvent* e)
{
    try {
        commitEdits();
        m_rules.FormClose();
    } catch (const PevoError& err) {
        reportUnhandledError(m_dm.ui(), err.message());
    }
    QWidget::closeEvent(e);
}

// Only the drop-downs made by criterionCombo install this filter. Anything else goes to the base
// implementation.
bool TfHHGSafetyCriteria::eventFilter(QObject* watched, QEvent* e)
{
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (!combo)
        return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
        case Qt::Key_F4:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // A criterion is chosen from the open list, never by stepping through a closed one.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                combo->showPopup();
                return true;
            }
            break;
        default:
            break;
        }
    } else if (e->type() == QEvent::Wheel) {
        // Wheel turns are swallowed whatever the modifiers.
        return true; // scrolling the page must not change a criterion
    }
    return QWidget::eventFilter(watched, e);
}

void registerCriteriaPage(PageHost& host)
{
    // The factory gives the page no parent, and it shares the host's data module for the life of
    // the page.
    host.pageFactory().registerPage(PageKind::Criteria,
                                    [](PageHost& h) -> QWidget* { return new TfHHGSafetyCriteria(*h.dataModule()); });
}

} // namespace pevo
