/*
 * Builds the subject picker over a Dataset. A DatasetModel exposes four of the query's fields, a
 * formatting proxy turns them into text, and a picker grid with a search footer shows them. Ok, a
 * double-click and the keys the search passes on all end in okClicked, which either accepts the
 * dialog or, in Delete mode, emits deleteRequested and stays open. Each reset of the query's rows
 * refreshes the Ok button and the current row and restarts the search. The chosen row's key is
 * read from the query's REVKEY field, which the grid does not show.
 */
#include "shell/SelSubject.h"

#include "schema/CaseFields.h"
#include "shell/PickerGrid.h"
#include "tables/Dataset.h"
#include "tables/DatasetModel.h"

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

namespace pevo {

namespace P = fields::Pevo;

namespace {

// Every cell as text; the name's whole text as its tip.
class SubjectListFormat : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // The Name column's tooltip returns its display text, so a name cut short by the column width
    // can be read in full; roles other than display return nothing, which leaves formatting to the
    // view.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::ToolTipRole && index.column() == 0)
            role = Qt::DisplayRole;
        if (role != Qt::DisplayRole)
            return {};
        // toString turns dates and numbers into plain text.
        return QIdentityProxyModel::data(index, role).toString();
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
    m_grid = makePickerGrid(this, QStringLiteral("grdSubjects"), m_model, {100, 110, 170});
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            okClicked();
    });
    // After the model has taken the new rows: it connected first.
    connect(&query, &Dataset::rowsReset, this, &TfSelSubject::refreshAfterReset);

    const PickerFoot foot = layOutPicker(this, m_grid);
    m_search = new GridSearch(m_grid, foot.searchLabel, this);
    m_ok = foot.ok;
    m_cancel = foot.cancel;
    connect(m_ok, &QPushButton::clicked, this, &TfSelSubject::okClicked);
    // Starts in pick mode, so both buttons begin with their Ok and Cancel texts and tips.
    setDeleteMode(false);

    // Run once here because the query may already hold rows before any reset is signalled.
    refreshAfterReset();
    centreOnParent(this, parent);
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
    // Even when allowed, Ok stays off while the list is empty; refreshAfterReset applies the same
    // rule when the rows change.
    m_ok->setEnabled(on && m_model->rowCount() > 0);
}

QString TfSelSubject::selectedKey() const
{
    const QModelIndex i = m_grid->currentIndex();
    // The grid row is used as the query's row; a closed query or one without REVKEY gives an empty
    // key.
    const int key = m_query.isOpen() ? m_query.findField(P::REVKEY) : -1;
    return i.isValid() && key >= 0 ? m_query.valueAt(i.row(), key).toString() : QString();
}

QString TfSelSubject::searchText() const { return m_search->text(); }

void TfSelSubject::okClicked()
{
    // A disabled Ok, or no current row giving an empty key, does nothing.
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
    // The first row becomes current, in the search column, only when no row is, so an existing
    // current row is kept.
    if (any && !m_grid->currentIndex().isValid())
        m_grid->setCurrentIndex(m_model->index(0, m_search->column()));
    m_search->reset();
}

bool TfSelSubject::eventFilter(QObject* watched, QEvent* e)
{
    // GridSearch sees the grid's events first and is handed okClicked to run; events it does not
    // take go on to QDialog.
    return m_search->gridKey(watched, e, [this] { okClicked(); }) || QDialog::eventFilter(watched, e);
}

} // namespace pevo
