#include "shell/SelSubject.h"

#include "schema/CaseFields.h"
#include "tables/Dataset.h"
#include "tables/DatasetModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace pevo {

namespace P = fields::Pevo;

namespace {

// Review dates as the program shows them; the name's whole text as its tip.
class SubjectListFormat : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::ToolTipRole && index.column() == 0)
            role = Qt::DisplayRole;
        if (role != Qt::DisplayRole)
            return {};
        const QVariant v = QIdentityProxyModel::data(index, role);
        if (index.column() != 2)
            return v.toString();
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString(), Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    }
};

} // namespace

TfSelSubject::TfSelSubject(Dataset& query, QWidget* parent) : QDialog(parent), m_query(query)
{
    setObjectName(QStringLiteral("fSelSubject"));
    setWindowTitle(QStringLiteral("Pevo Subject List"));
    setModal(true);
    resize(720, 440);

    auto* rows = new DatasetModel(query,
                                  {{P::NAME, QStringLiteral("Name")},
                                   {P::FED_NUM, QStringLiteral("Norvik#")},
                                   {P::REVDATE, QStringLiteral("Review Date")},
                                   {P::PROSCNUMB, QStringLiteral("Case #")}},
                                  this);
    m_model = new SubjectListFormat(this);
    m_model->setSourceModel(rows);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdSubjects"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->setColumnWidth(1, 100);
    m_grid->setColumnWidth(2, 110);
    m_grid->setColumnWidth(3, 170);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            okClicked();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                // The search runs in the focused column; another column starts it afresh.
                if (now.column() != before.column()) {
                    m_searchColumn = std::max(0, now.column());
                    m_search.clear();
                    showSearch();
                }
            });
    // After the model has taken the new rows: it connected first.
    connect(&query, &Dataset::rowsReset, this, &TfSelSubject::refreshAfterReset);

    m_searchLabel = new QLabel(this);
    m_searchLabel->setObjectName(QStringLiteral("lSearch"));
    m_searchLabel->setTextFormat(Qt::PlainText);
    QPalette pal = m_searchLabel->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::WindowText));
    m_searchLabel->setPalette(pal);

    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("btSelSubOk"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btSelSubCancel"));
    for (QPushButton* b : {m_ok, m_cancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    connect(m_ok, &QPushButton::clicked, this, &TfSelSubject::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    setDeleteMode(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_searchLabel, 1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    refreshAfterReset();
    showSearch();
    if (parent) {
        QRect r(QPoint(), size());
        r.moveCenter(parent->window()->geometry().center());
        move(r.topLeft());
    }
    m_grid->setFocus();
}

void TfSelSubject::setDeleteMode(bool on)
{
    m_deleteMode = on;
    m_ok->setText(on ? QStringLiteral("Delete") : QStringLiteral("Ok"));
    m_cancel->setText(on ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    m_ok->setToolTip(on ? QStringLiteral("Delete Highlighted Subject") : QStringLiteral("Select Highlighted Subject"));
    m_cancel->setToolTip(on ? QStringLiteral("Close this List") : QStringLiteral("No Selection"));
}

void TfSelSubject::setOkEnabled(bool on)
{
    m_okAllowed = on;
    m_ok->setEnabled(on && m_model->rowCount() > 0);
}

QString TfSelSubject::selectedKey() const
{
    const QModelIndex i = m_grid->currentIndex();
    const int key = m_query.isOpen() ? m_query.findField(P::REVKEY) : -1;
    return i.isValid() && key >= 0 ? m_query.valueAt(i.row(), key).toString() : QString();
}

void TfSelSubject::okClicked()
{
    if (!m_ok->isEnabled() || selectedKey().isEmpty())
        return;
    if (m_deleteMode)
        emit deleteRequested(selectedKey());
    else
        accept();
}

void TfSelSubject::refreshAfterReset()
{
    const bool any = m_model->rowCount() > 0;
    m_ok->setEnabled(m_okAllowed && any);
    if (any && !m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_model->index(0, m_searchColumn));
    m_search.clear();
    showSearch();
}

bool TfSelSubject::searchFor(const QString& text)
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->index(row, m_searchColumn).data().toString().startsWith(text, Qt::CaseInsensitive)) {
            m_grid->setCurrentIndex(m_model->index(row, m_searchColumn));
            m_grid->scrollTo(m_grid->currentIndex());
            return true;
        }
    return false;
}

void TfSelSubject::showSearch()
{
    const QString column = m_model->headerData(m_searchColumn, Qt::Horizontal).toString();
    m_searchLabel->setText(m_search.isEmpty() ? QStringLiteral("Type to search by %1").arg(column)
                                              : QStringLiteral("%1: %2").arg(column, m_search));
}

bool TfSelSubject::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_grid || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        okClicked();
        return true;
    case Qt::Key_Backspace:
        if (!m_search.isEmpty()) {
            m_search.chop(1);
            if (!m_search.isEmpty())
                searchFor(m_search);
            showSearch();
        }
        return true;
    case Qt::Key_Escape:
        if (!m_search.isEmpty()) {
            m_search.clear();
            showSearch();
            return true;
        }
        return false;
    default:
        break;
    }
    const QString typed = k->text();
    if (typed.size() == 1 && typed.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Incremental: the typed text grows while some row still starts with it.
        if (searchFor(m_search + typed))
            m_search += typed;
        showSearch();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace pevo
