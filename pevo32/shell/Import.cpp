/*
 * Builds and fills the modal, multi-select picker of reviews to import. The constructor lays out a
 * five-column grid with a hidden key column and a search footer. FormShow reloads the rows from
 * ReviewImport before each showing, and selectedReviews hands back (key, name) pairs once the
 * dialog is accepted. Double-click, the Ok button and grid keys routed through GridSearch all end
 * in okClicked, which accepts only when rows are chosen.
 */
#include "shell/Import.h"

#include "errors/PevoError.h"
#include "imports/ReviewImport.h"
#include "shell/PickerGrid.h"
#include "ui/UserInteraction.h"
#include "util/ShownDate.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace pevo {

TfImport::TfImport(ReviewImport& import, UserInteraction& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_import(import), m_ui(ui)
{
    // This object name is what ties the dialog to its help page, import.html.
    setObjectName(QStringLiteral("fImport"));
    setWindowTitle(QStringLiteral("TOLVO Subject List"));
    setModal(true);
    resize(747, 500);

    m_rows = new QStandardItemModel(0, 5, this);
    m_rows->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Norvik#"), QStringLiteral("Review Date"),
                                       QStringLiteral("Case #"), QStringLiteral("Revkey")});
    dbgTolvo = makePickerGrid(this, QStringLiteral("dbgTolvo"), m_rows, {100, 110, 170});
    dbgTolvo->setSelectionMode(QAbstractItemView::MultiSelection);
    // Revkey stays in the model so that selectedReviews can read it, but the user never sees it.
    dbgTolvo->setColumnHidden(colRevkey, true);
    dbgTolvo->installEventFilter(this);
    // Double-clicking a cell counts as Ok; an invalid index does nothing.
    connect(dbgTolvo, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            okClicked();
    });

    const PickerFoot foot = layOutPicker(this, dbgTolvo);
    m_search = new GridSearch(dbgTolvo, foot.searchLabel, this);
    btSelSubOk = foot.ok;
    btSelSubCancel = foot.cancel;
    connect(btSelSubOk, &QPushButton::clicked, this, &TfImport::okClicked);
    centreOnParent(this, parent);
}

bool TfImport::FormShow()
{
    // Rows from an earlier showing are dropped first, so each showing lists only the reviews read
    // now.
    m_rows->removeRows(0, m_rows->rowCount());
    bool any = false;
    ReviewRows reviews;
    try {
        // `any` reports whether any importable review type exists, which tells the two empty cases
        // below apart.
        reviews = m_import.importableReviews(&any);
    } catch (const PevoError&) {
        m_ui.QuikMsg(QStringLiteral("Unable to access TOLVO review table."), 2);
        // The failure is told to the user and still passed on to the caller.
        throw;
    }
    // No review types at all and every review already assessed get different messages; in both
    // cases no rows are added and FormShow returns false.
    if (!any)
        m_ui.ShowMessageKind(QStringLiteral("No importable reviews types are available in TOLVO"),
                             MessageKind::Information);
    else if (reviews.isEmpty())
        m_ui.ShowMessageKind(QStringLiteral("Every importable review in TOLVO is already an assessment."),
                             MessageKind::Information);
    for (int r = 0; r < reviews.size(); ++r) {
        QList<QStandardItem*> cells;
        // Cells follow the column enum: name, Norvik#, date formatted by shownDate, case number,
        // then the hidden key.
        for (const QString& text :
             {reviews.text(r, QStringLiteral("NAME_")), reviews.text(r, QStringLiteral("FED_NUM")),
              shownDate(reviews.value(r, QStringLiteral("REVDATE")).toDate()),
              reviews.text(r, QStringLiteral("PROSCNUMB")), reviews.text(r, QStringLiteral("REVKEY"))})
            cells << new QStandardItem(text);
        m_rows->appendRow(cells);
    }
    const bool offered = !reviews.isEmpty();
    // An empty list leaves Ok disabled, which also makes okClicked do nothing.
    btSelSubOk->setEnabled(offered);
    if (offered)
        setWindowTitle(QStringLiteral("SELECT SUBJECT FOR ASSESSMENT FROM TOLVO"));
    m_search->startOver(btSelSubCancel);
    return offered;
}

QList<QPair<QString, QString>> TfImport::selectedReviews() const
{
    QList<QPair<QString, QString>> picked;
    // The selection model keeps rows in the order they were chosen.
    for (const QModelIndex& i : dbgTolvo->selectionModel()->selectedRows(colRevkey))
        picked << qMakePair(i.data().toString(), m_rows->index(i.row(), colName).data().toString());
    return picked;
}

void TfImport::okClicked()
{
    // Guards the double-click and key paths, which do not pass through the button's enabled state.
    if (!btSelSubOk->isEnabled())
        return;
    // Ok with nothing chosen closes the picker as Cancel, so the caller imports nothing.
    if (selectedReviews().isEmpty())
        reject();
    else
        accept();
}

bool TfImport::eventFilter(QObject* watched, QEvent* e)
{
    // GridSearch sees grid key events first and may call okClicked itself; otherwise the normal
    // filtering applies.
    return m_search->gridKey(watched, e, [this] { okClicked(); }) || QDialog::eventFilter(watched, e);
}

} // namespace pevo
