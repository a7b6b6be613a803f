#include "pages/Fine.h"

#include "data/DataModule.h"
#include "data/StoredLimits.h"
#include "errors/PevoError.h"
#include "money/Money.h"
#include "pages/GridEditor.h"
#include "pages/GridStyle.h"
#include "pages/LineCellDelegate.h"
#include "pages/PageHost.h"
#include "pages/RefusedKeys.h"
#include "schema/CaseFields.h"
#include "tables/Dataset.h"
#include "tables/DatasetModel.h"
#include "ui/UnhandledError.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace pevo {

namespace V = fields::PevoViol;
namespace P = fields::Pevo;

namespace {

// Counts are whole numbers; nothing else can be typed into the Charged cell.
class ChargedDelegate : public LineCellDelegate {
public:
    using LineCellDelegate::LineCellDelegate;

protected:
    void prepare(QLineEdit* edit) const override
    {
        edit->setObjectName(QStringLiteral("edCharged"));
        edit->setValidator(new QIntValidator(0, kCountLimit, edit));
        showRefusedKeys(edit, QStringLiteral("A count: digits only, at most 4."));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    QVariant valueOf(const QString& text) const override
    {
        return text.trimmed().isEmpty() ? 0 : text.trimmed().toInt();
    }
};

} // namespace

// The grid's view of the violations: amounts as whole dollars, and the Charged cell handed to the
// page instead of being written straight into the record.
class FineGridModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    std::function<void(int row, int value)> chargedEdited;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int c = index.column();
        if (role == Qt::DisplayRole && (c == TfFine::ColPenalty || c == TfFine::ColTotal)) {
            const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
            return v.isValid() && !v.isNull() ? currencyText(v.toDouble()) : QString();
        }
        // The one column that can be typed into stands out.
        if (role == Qt::BackgroundRole && c == TfFine::ColCharged)
            return QColor(0xff, 0xfb, 0xe6);
        return QIdentityProxyModel::data(index, role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (index.column() != TfFine::ColCharged || role != Qt::EditRole || !chargedEdited)
            return false;
        chargedEdited(index.row(), value.toInt());
        return true;
    }
};

TfFine::TfFine(TfdmPevo& dm, PageHost* host, QWidget* parent) : QWidget(parent), m_dm(dm), m_host(host), m_rules(dm)
{
    setObjectName(QStringLiteral("fFine"));
    setWindowTitle(QStringLiteral("Fine"));
    m_dm.state().pages.fine = true;
    m_rules.adjustPerCountDown = [this] { return !m_host || m_host->adjustPerCountDown(); };
    m_rules.startChargedTimer = [this] { tCharged->start(); };
    buildControls();
}

TfFine::~TfFine() { m_dm.state().pages.fine = false; }

void TfFine::buildControls()
{
    tCharged = new QTimer(this);
    tCharged->setObjectName(QStringLiteral("tCharged"));
    tCharged->setSingleShot(true);
    tCharged->setInterval(1);
    connect(tCharged, &QTimer::timeout, this, &TfFine::tChargedTimer);

    dbgFine = new QTableView;
    dbgFine->setObjectName(QStringLiteral("dbgFine"));
    m_model = new DatasetModel(m_rules.violations(),
                               {{V::DateRange, QStringLiteral("Date Range")},
                                {V::SECTION1_F, QStringLiteral("Primary")},
                                {V::SECTION2_F, QStringLiteral("Secondary")},
                                {V::VIOLDSCV, QStringLiteral("Discovered")},
                                {V::DOCUMENTED, QStringLiteral("Charged"), true},
                                {V::FINES, QStringLiteral("Penalty per Charge")},
                                {QStringLiteral("Total"), QStringLiteral("Total")}},
                               this);
    m_model->onError = [this](const QString& message) { reportUnhandledError(m_dm.ui(), message); };
    m_grid = new FineGridModel(this);
    m_grid->setSourceModel(m_model);
    m_grid->chargedEdited = [this](int row, int value) { chargedEdited(row, value); };
    dbgFine->setModel(m_grid);
    dbgFine->setItemDelegateForColumn(ColCharged, new ChargedDelegate(dbgFine));
    dbgFine->setColumnHidden(ColDateRange, true);
    dbgFine->setSelectionBehavior(QAbstractItemView::SelectItems);
    dbgFine->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgFine->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    dbgFine->setTabKeyNavigation(false);
    styleGrid(dbgFine);
    QHeaderView* h = dbgFine->horizontalHeader();
    // The amounts keep their width; the sections share what is left.
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionResizeMode(ColPrimary, QHeaderView::Stretch);
    h->setSectionResizeMode(ColSecondary, QHeaderView::Stretch);
    h->resizeSection(ColDiscovered, 90);
    h->resizeSection(ColCharged, 90);
    h->resizeSection(ColPenalty, 140);
    h->resizeSection(ColTotal, 140);
    h->setMinimumSectionSize(80);
    connect(dbgFine->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { gridRowChanged(current.row()); });

    gbViolations = new QGroupBox(QStringLiteral("Violation Penalty Information"));
    gbViolations->setObjectName(QStringLiteral("gbViolations"));
    auto* gridLayout = new QVBoxLayout(gbViolations);
    gridLayout->setContentsMargins(8, 6, 8, 8);
    gridLayout->addWidget(dbgFine);

    lReduced = new QLabel(FineRules::kReducedText);
    lReduced->setObjectName(QStringLiteral("lReduced"));
    lReduced->setToolTip(FineRules::kReducedHint);
    lNotReducable = new QLabel(FineRules::kNotReducibleText);
    lNotReducable->setObjectName(QStringLiteral("lNotReducable"));
    for (QLabel* l : {lReduced, lNotReducable}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: #a00000;"));
        l->setVisible(false);
    }

    cbReduction = new QCheckBox(QStringLiteral("Use fine reduction for more than one documented"));
    cbReduction->setObjectName(QStringLiteral("cbReduction"));
    cbReduction->setVisible(false);
    connect(cbReduction, &QCheckBox::clicked, this,
            [this](bool checked) { handle([this, checked] { m_rules.ReductionClicked(checked); }); });

    dbeAssessed = new QLineEdit;
    dbeAssessed->setObjectName(QStringLiteral("dbeAssessed"));
    dbeAssessed->setReadOnly(true);
    dbeAssessed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dbeAssessed->setFocusPolicy(Qt::ClickFocus);
    dbeAssessed->setMinimumWidth(180);
    {
        QFont f = dbeAssessed->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.25);
        dbeAssessed->setFont(f);
    }
    gbTotal = new QGroupBox(QStringLiteral("Total Penalty Proposed"));
    gbTotal->setObjectName(QStringLiteral("gbTotal"));
    auto* totalLayout = new QHBoxLayout(gbTotal);
    totalLayout->setContentsMargins(12, 6, 12, 10);
    totalLayout->addWidget(dbeAssessed);

    auto* labels = new QVBoxLayout;
    labels->setSpacing(4);
    labels->addWidget(lReduced);
    labels->addWidget(lNotReducable);
    labels->addWidget(cbReduction);
    labels->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addLayout(labels, 1);
    bottom->addWidget(gbTotal, 0, Qt::AlignRight | Qt::AlignTop);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(10);
    page->addWidget(gbViolations, 1);
    page->addLayout(bottom);
}

void TfFine::handle(const std::function<void()>& step)
{
    try {
        {
            const QScopedValueRollback busy(m_busy, true);
            step();
        }
        refresh();
    } catch (const PevoError& e) {
        refresh();
        reportUnhandledError(m_dm.ui(), e.message());
    }
}

void TfFine::refresh()
{
    const QScopedValueRollback busy(m_busy, true);
    lReduced->setVisible(m_rules.reducedShown());
    lNotReducable->setVisible(m_rules.notReducibleShown());
    cbReduction->setVisible(m_rules.reductionBoxShown());
    const Dataset& pevo = m_rules.assessment();
    dbeAssessed->setText(pevo.isOpen() && !pevo.isEmpty() ? bracketedCurrencyText(pevo.number(P::ASSESSED))
                                                          : QString());
    const Dataset& viol = m_rules.violations();
    if (viol.isOpen() && !viol.isEmpty()) {
        const int column = dbgFine->currentIndex().isValid() ? dbgFine->currentIndex().column() : int(ColCharged);
        if (dbgFine->currentIndex().row() != viol.recNo())
            dbgFine->setCurrentIndex(m_grid->index(viol.recNo(), column));
    }
}

void TfFine::gridRowChanged(int row)
{
    if (m_busy || row < 0)
        return;
    Dataset& viol = m_rules.violations();
    if (viol.isOpen() && viol.recNo() != row)
        handle([&viol, row] { viol.moveTo(row); });
}

void TfFine::chargedEdited(int row, int value)
{
    // A message box taking the focus from the editor commits it again; one edit is one change.
    if (m_busy)
        return;
    handle([this, row, value] {
        Dataset& viol = m_rules.violations();
        if (viol.recNo() != row)
            viol.moveTo(row);
        m_rules.ChargedEdited(value);
    });
}

bool TfFine::tChargedTimer()
{
    tCharged->stop();
    qint64 corrected = -1;
    handle([this, &corrected] { corrected = m_rules.tChargedTimer(); });
    if (corrected < 0)
        return true;
    // The count that was changed is the one in focus, so the user sees it before going on.
    Dataset& viol = m_rules.violations();
    handle([&viol, corrected] { viol.gotoBookmark(corrected); });
    const QModelIndex cell = m_grid->index(viol.recNo(), ColCharged);
    {
        const QScopedValueRollback busy(m_busy, true);
        dbgFine->setCurrentIndex(cell);
    }
    dbgFine->scrollTo(cell);
    dbgFine->setFocus(Qt::OtherFocusReason);
    return false;
}

void TfFine::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    m_dm.state().pageSwitching = false;
    if (m_host)
        m_host->EnablePrint(true);
    handle([this] { m_rules.FormShow(); });
    const Dataset& viol = m_rules.violations();
    if (viol.isOpen() && !viol.isEmpty())
        dbgFine->setCurrentIndex(m_grid->index(viol.recNo(), ColCharged));
    dbgFine->setFocus(Qt::OtherFocusReason);
}

bool TfFine::commitEdits()
{
    commitOpenEditor(dbgFine);
    if (tCharged->isActive() || m_rules.chargedCheckPending())
        return tChargedTimer();
    return true;
}

void TfFine::closeEvent(QCloseEvent* e)
{
    try {
        // A count typed just before leaving is still checked.
        commitEdits();
        m_rules.FormClose();
    } catch (const PevoError& err) {
        reportUnhandledError(m_dm.ui(), err.message());
    }
    QWidget::closeEvent(e);
}

void registerFinePage(PageHost& host)
{
    host.pageFactory().registerPage(PageKind::Fine,
                                    [](PageHost& h) -> QWidget* { return new TfFine(*h.dataModule(), &h); });
}

} // namespace pevo
