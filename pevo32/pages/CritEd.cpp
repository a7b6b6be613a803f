#include "pages/CritEd.h"

#include "errors/PevoError.h"
#include "pages/GridStyle.h"
#include "pages/LineCellDelegate.h"
#include "schema/ReferenceFields.h"
#include "tables/DatasetModel.h"
#include "ui/UserInteraction.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace pevo {

namespace {

namespace C = fields::Criterion;

// A grid with its navigator, which here only saves the row being edited.
QWidget* gridWithPost(QTableView* view, Dataset& ds, UserInteraction& ui, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* post = new QPushButton(QObject::tr("Post"), box);
    post->setToolTip(QObject::tr("Save the row being edited"));
    post->setAutoDefault(false);
    QObject::connect(post, &QPushButton::clicked, view, [view, &ds, &ui] {
        view->setFocus(); // an open cell editor hands its text over first
        try {
            if (ds.state() == Dataset::State::Edit)
                ds.post();
        } catch (const PevoError& e) {
            ui.ShowMessageKind(e.message(), MessageKind::Error);
        }
    });
    layout->addWidget(view, 1);
    layout->addWidget(post, 0, Qt::AlignLeft);
    return box;
}

// One criterion table in a grid: an edit is checked (and, where it matters, confirmed) before it
// is saved, and a text too long for its cell can be read whole in the cell's tooltip.
class CriterionModel : public DatasetModel {
public:
    CriterionModel(CriteriaEditing& editing, int grid, UserInteraction& ui, QObject* parent)
        : DatasetModel(editing.grid(grid),
                       {{QString::fromLatin1(C::Text), CriteriaEditing::grids().at(grid).caption, true, true},
                        {QString::fromLatin1(C::Score), QObject::tr("Score"), true, true}},
                       parent),
          m_editing(editing), m_grid(grid), m_ui(ui)
    {
        onError = [&ui](const QString& message) { ui.ShowMessageKind(message, MessageKind::Error); };
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::ToolTipRole)
            return DatasetModel::data(index, Qt::DisplayRole);
        return DatasetModel::data(index, role);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (index.isValid() && role == Qt::EditRole) {
            const QString field = fieldOf(index.column());
            if (const QString problem = m_editing.editProblem(m_grid, field, value); !problem.isEmpty()) {
                m_ui.ShowMessageKind(problem, MessageKind::Error);
                return false;
            }
            const QString question = m_editing.editQuestion(m_grid, field, index.data(Qt::EditRole), value);
            if (!question.isEmpty() && !m_ui.AskMessageKind(question, MessageKind::Warning))
                return false;
        }
        return DatasetModel::setData(index, value, role);
    }

private:
    CriteriaEditing& m_editing;
    int m_grid;
    UserInteraction& m_ui;
};

} // namespace

TfCritEd::TfCritEd(TableStore& store, UserInteraction& ui, QWidget* parent)
    : QWidget(parent, Qt::Window), m_editing(store)
{
    setObjectName(QStringLiteral("TfCritEd"));
    setWindowTitle(tr("Criteria Editor"));
    auto* grids = new QGridLayout;
    const QList<CriterionGrid>& all = CriteriaEditing::grids();
    for (int i = 0; i < all.size(); ++i) {
        auto* view = new QTableView(this);
        view->setObjectName(QStringLiteral("grid%1").arg(all[i].table + all[i].criterion));
        view->setModel(new CriterionModel(m_editing, i, ui, view));
        // A saved row moves to its place in score order; the selection goes with it (once the cell's
        // editor has closed).
        Dataset& rows = m_editing.grid(i);
        connect(
            &rows, &Dataset::currentChanged, view,
            [view, &rows] {
                const QModelIndex at = view->currentIndex();
                if (rows.isOpen() && at.isValid() && rows.recNo() >= 0 && rows.recNo() != at.row())
                    view->setCurrentIndex(view->model()->index(rows.recNo(), at.column()));
            },
            Qt::QueuedConnection);
        // Plain text cells: whatever is typed reaches the checks, and a refusal says why (a number
        // box would drop keys without a word, and holds only 0 to 99).
        view->setItemDelegate(new LineCellDelegate(view));
        styleGrid(view);
        view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        m_views << view;
        grids->addWidget(gridWithPost(view, m_editing.grid(i), ui, this), i / 2, i % 2);
    }

    auto* totals = new QGroupBox(tr("Totals:"), this);
    auto* form = new QGridLayout(totals);
    form->addWidget(new QLabel(tr("Max"), totals), 0, 1);
    form->addWidget(new QLabel(tr("Min"), totals), 0, 2);
    const QStringList schemes{tr("Violator"), tr("HHG Violation"), tr("Other Violation")};
    for (int k = 0; k < schemes.size(); ++k) {
        form->addWidget(new QLabel(schemes[k], totals), k + 1, 0);
        for (int m = 0; m < 2; ++m) {
            auto* box = new QLineEdit(totals);
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
            box->setObjectName(QStringLiteral("total%1%2").arg(k).arg(m == 0 ? "Max" : "Min"));
            form->addWidget(box, k + 1, m + 1);
            m_totals.at(2 * k + m) = box;
        }
    }
    form->setRowStretch(schemes.size() + 1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addWidget(totals, 0);
    m_editing.totalsChanged = [this] { showTotals(); };
    showTotals();
    resize(1100, 760);
}

void TfCritEd::showTotals()
{
    for (TotalKind kind : {TotalKind::Violator, TotalKind::HHGViolation, TotalKind::OtherViolation}) {
        const ScoreTotals t = m_editing.totals(kind);
        totalBox(kind, true)->setText(t.max);
        totalBox(kind, false)->setText(t.min);
    }
}

} // namespace pevo
