/*
 * Lists the loads that DravikImport::importableLoads returns, one grid row each, in a modal
 * dialog. m_loads and the model's rows stay in the same order, so a grid row number indexes
 * m_loads. OK is enabled by a click while there are loads, by a double-click on a row, or by Enter
 * on a found row. okClicked then accepts only when some row is selected and a current row exists.
 * GridSearch's gridKey handles the grid's keys first through the event filter.
 */
#include "shell/DravikPicker.h"

#include "errors/PevoError.h"
#include "shell/PickerGrid.h"
#include "ui/UserInteraction.h"
#include "util/ShownDate.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace pevo {

TfDravikImport::TfDravikImport(DravikImport& import, UserInteraction& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_import(import), m_ui(ui)
{
    setObjectName(QStringLiteral("fDravikImport"));
    setWindowTitle(QStringLiteral("TOLVO Subject List"));
    setModal(true);
    resize(755, 508);

    // The seven columns follow the column enum's order; Revkey stays in the model but its column
    // is hidden.
    m_rows = new QStandardItemModel(0, 7, this);
    m_rows->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("File Date"), QStringLiteral("File Time"),
                                       QStringLiteral("Norvik#"), QStringLiteral("Review Date"),
                                       QStringLiteral("Case #"), QStringLiteral("Revkey")});
    dbgTolvo = makePickerGrid(this, QStringLiteral("dbgTolvo"), m_rows, {90, 80, 100, 100, 150});
    dbgTolvo->setSelectionMode(QAbstractItemView::MultiSelection);
    dbgTolvo->setColumnHidden(colRevkey, true);
    dbgTolvo->installEventFilter(this);
    // A click on any cell enables OK, as long as there are loads.
    connect(dbgTolvo, &QTableView::clicked, this, [this] { btSelSubOk->setEnabled(!m_loads.isEmpty()); });
    // A double-click on a valid row enables OK and tries it at once, under the same rules as the
    // button.
    connect(dbgTolvo, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) {
            btSelSubOk->setEnabled(true);
            okClicked();
        }
    });

    const PickerFoot foot = layOutPicker(this, dbgTolvo);
    m_search = new GridSearch(dbgTolvo, foot.searchLabel, this);
    btSelSubOk = foot.ok;
    btSelSubCancel = foot.cancel;
    connect(btSelSubOk, &QPushButton::clicked, this, &TfDravikImport::okClicked);
    centreOnParent(this, parent);
}

void TfDravikImport::FormShow()
{
    // OK is disabled and the rows are cleared at each showing, so a choice from an earlier showing
    // cannot be accepted.
    btSelSubOk->setEnabled(false);
    m_rows->removeRows(0, m_rows->rowCount());
    try {
        m_loads = m_import.importableLoads();
    } catch (const PevoError&) {
        m_loads.clear();
        m_ui.QuikMsg(QStringLiteral("Unable to access DRAVIK review table."), 2);
        throw;
    }
    for (const DravikLoad& l : std::as_const(m_loads)) {
        QList<QStandardItem*> cells;
        for (const QString& text :
             {l.name, shownDate(l.loadDate), l.loadTime, l.fedNum, shownDate(l.revDate), l.proscNumb, l.revkey})
            cells << new QStandardItem(text);
        m_rows->appendRow(cells);
    }
    // With no loads, the title is left as it was.
    if (!m_loads.isEmpty())
        setWindowTitle(QStringLiteral("SELECT SUBJECT FOR ASSESSMENT FROM DRAVIK"));
    m_search->startOver(btSelSubCancel);
}

// With no current row the index is -1, and value() gives a default DravikLoad.
DravikLoad TfDravikImport::currentLoad() const { return m_loads.value(dbgTolvo->currentIndex().row()); }

void TfDravikImport::okClicked()
{
    // Enter and double-clicks reach here too, so a disabled OK stops them.
    if (!btSelSubOk->isEnabled())
        return;
    // With no row selected or no current row, the dialog closes as cancelled instead of accepted.
    if (dbgTolvo->selectionModel()->selectedRows().isEmpty() || !dbgTolvo->currentIndex().isValid())
        reject();
    else
        accept();
}

bool TfDravikImport::eventFilter(QObject* watched, QEvent* e)
{
    // Enter takes the row found by typing, as a click on it would.
    const auto enter = [this] {
        const QModelIndex current = dbgTolvo->currentIndex();
        if (current.isValid() && !m_loads.isEmpty()) {
            dbgTolvo->selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            btSelSubOk->setEnabled(true);
        }
        okClicked();
    };
    // gridKey gets the first chance at each event; whatever it leaves goes to QDialog.
    return m_search->gridKey(watched, e, enter) || QDialog::eventFilter(watched, e);
}

} // namespace pevo
