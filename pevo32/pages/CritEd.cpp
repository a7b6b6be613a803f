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
        auto* model = new DatasetModel(m_editing.grid(i),
                                       {{QString::fromLatin1(C::Text), all[i].caption, true, true},
                                        {QString::fromLatin1(C::Score), tr("Score"), true, true}},
                                       view);
        model->validate = [this, i](const QString& field, const QVariant& value) {
            return m_editing.editProblem(i, field, value);
        };
        model->onError = [&ui](const QString& message) { ui.ShowMessageKind(message, MessageKind::Error); };
        view->setModel(model);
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
