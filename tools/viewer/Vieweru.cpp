/*
 * Runs the viewer window. The open dialog chooses a file, openTable wraps it in a ViewedTable, and
 * runQuery feeds that table's query to the QSqlQueryModel behind the grid. A click on a title
 * rewrites the query's order line through sortedQueryText and runs it again. The navigator buttons
 * move the grid's current row through moveTo, and updateNavigator sets which buttons are enabled
 * after each move, fetch or new query. m_queryText holds the last query run, and the next sort
 * builds on it.
 */
#include "Vieweru.h"

#include "SortClause.h"
#include "ViewedTable.h"
#include "Viewtab.h"

#include "errors/PevoError.h"
#include "paths/ProgramHome.h"
#include "ui/UnhandledError.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace pevo {

namespace {
const QString kCaption = QStringLiteral("Table Viewer");
// "Last row" asks for this row, which no model reaches; moveTo then fetches every remaining row
// and takes the last one.
constexpr int kLastRow = std::numeric_limits<int>::max();

// Gives an empty string when the dialog is cancelled or nothing is selected; OpenButtonClick then
// closes the window.
QString dialogChoice(QWidget* parent, const QString& folder)
{
    const std::unique_ptr<QFileDialog> dialog = openTableDialog(parent, folder);
    return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty() ? dialog->selectedFiles().first()
                                                                                     : QString();
}
} // namespace

std::unique_ptr<QFileDialog> openTableDialog(QWidget* parent, const QString& folder)
{
    // The program's own dialog, so that its columns can be sized: every title shows whole.
    auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Open Table"), folder);
    // This is Qt's widget-based dialog, whose file list is a QTreeView that findChildren can reach
    // below.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setViewMode(QFileDialog::Detail);
    // Table files are named in any letter case (Pevo.DB, OverFlows.db).
    dialog->setNameFilters({QStringLiteral("Tables (*.DB *.DBF *.db *.dbf *.Db)"), QStringLiteral("All Files (*)")});
    dialog->setDefaultSuffix(QStringLiteral("DB"));
    dialog->resize(820, 480);
    for (QTreeView* files : dialog->findChildren<QTreeView*>()) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        const QFontMetrics fm = header->fontMetrics();
        // Column 0, the file name, stretches. Each other column keeps its size or grows to the
        // title's width plus 40 pixels, so a title 60 pixels wide gives a column at least 100
        // wide.
        for (int c = 1; c < header->count(); ++c) {
            const QString title = files->model()->headerData(c, Qt::Horizontal).toString();
            // Room for the title, its margins and the sort arrow.
            header->setSectionResizeMode(c, QHeaderView::Interactive);
            header->resizeSection(c, std::max(header->sectionSize(c), fm.horizontalAdvance(title) + 40));
        }
    }
    return dialog;
}

TFBrowse::TFBrowse(UserInteraction& ui, QWidget* parent) : QWidget(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("FBrowse"));
    setWindowTitle(kCaption);
    chooseTable = dialogChoice;
    exec = [](QDialog& d) { return d.exec(); };

    btnOpen = new QPushButton(QStringLiteral("1"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setToolTip(QStringLiteral("Open Table"));
    btnOpen->setFixedWidth(32);
    connect(btnOpen, &QPushButton::clicked, this, &TFBrowse::OpenButtonClick);

    // An empty text picks the standard icon. The editing buttons pass a text, so the default icon
    // value they pass is not used.
    const auto navButton = [this](const char* name, const QString& tip, QStyle::StandardPixmap icon,
                                  const QString& text = {}) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        if (text.isEmpty())
            b->setIcon(style()->standardIcon(icon));
        else
            b->setText(text);
        return b;
    };
    navFirst = navButton("navFirst", QStringLiteral("First row"), QStyle::SP_MediaSkipBackward);
    navPrior = navButton("navPrior", QStringLiteral("Prior row"), QStyle::SP_MediaSeekBackward);
    navNext = navButton("navNext", QStringLiteral("Next row"), QStyle::SP_MediaSeekForward);
    navLast = navButton("navLast", QStringLiteral("Last row"), QStyle::SP_MediaSkipForward);
    // The rows are shown read-only: the editing buttons stay there, never enabled.
    const QString readOnly = QStringLiteral("Viewer shows the rows read-only; they cannot be changed here.");
    navInsert = navButton("navInsert", readOnly, {}, QStringLiteral("+"));
    navDelete = navButton("navDelete", readOnly, {}, QStringLiteral("-"));
    navPost = navButton("navPost", readOnly, {}, QStringLiteral("Post"));
    navCancel = navButton("navCancel", readOnly, {}, QStringLiteral("Cancel"));
    connect(navFirst, &QToolButton::clicked, this, [this] { moveTo(0); });
    // Prior and Next step from the grid's current row. With no current row that row is -1, so Next
    // asks for row 0 and Prior for row -2, which moveTo ignores.
    connect(navPrior, &QToolButton::clicked, this, [this] { moveTo(DBGrid->currentIndex().row() - 1); });
    connect(navNext, &QToolButton::clicked, this, [this] { moveTo(DBGrid->currentIndex().row() + 1); });
    connect(navLast, &QToolButton::clicked, this, [this] { moveTo(kLastRow); });

    btnViewStructure = new QPushButton(QStringLiteral("View Structure"), this);
    btnViewStructure->setObjectName(QStringLiteral("btnViewStructure"));
    connect(btnViewStructure, &QPushButton::clicked, this, &TFBrowse::ViewStructureClick);

    wwQuery1 = new QSqlQueryModel(this);
    wwQuery1->setObjectName(QStringLiteral("wwQuery1"));
    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    // The grid's selection model exists only after setModel, so the currentChanged connection
    // below must come after this line.
    DBGrid->setModel(wwQuery1);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->horizontalHeader()->setSectionsClickable(true);
    DBGrid->horizontalHeader()->setSortIndicatorShown(false);
    DBGrid->horizontalHeader()->setToolTip(QStringLiteral("Click a column title to sort by that column"));
    connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFBrowse::DBGridTitleButtonClick);
    connect(DBGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFBrowse::updateNavigator);
    // Each batch of newly fetched rows rechecks the buttons and whether the fetch stopped on an
    // error.
    connect(wwQuery1, &QAbstractItemModel::rowsInserted, this, &TFBrowse::updateNavigator);
    connect(wwQuery1, &QAbstractItemModel::rowsInserted, this, &TFBrowse::tellUnreadRows);

    auto* top = new QHBoxLayout;
    top->addWidget(btnOpen);
    top->addSpacing(8);
    for (QToolButton* b : {navFirst, navPrior, navNext, navLast, navInsert, navDelete, navPost, navCancel})
        top->addWidget(b);
    top->addSpacing(8);
    top->addWidget(btnViewStructure);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid);

    // With no table yet, this leaves every navigator button and "View Structure" disabled.
    updateNavigator();
    resize(760, 480);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFBrowse::~TFBrowse()
{
    // The model's query goes before the connection it runs on.
    wwQuery1->clear();
}

QString TFBrowse::startFolder()
{
    const QString data = defaultDataFolder(programHome());
    // Empty when the Data folder is missing, so the dialog opens in its own default folder.
    return QFileInfo(data).isDir() ? data : QString();
}

void TFBrowse::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_askOnShow)
        return;
    // Cleared first, so showing the window again later does not ask again.
    m_askOnShow = false;
    // Asked once the window is up, so the dialog has it as its parent on screen.
    QMetaObject::invokeMethod(this, &TFBrowse::OpenButtonClick, Qt::QueuedConnection);
}

void TFBrowse::OpenButtonClick()
{
    const QString path = chooseTable(this, startFolder());
    if (path.isEmpty()) {
        close();
        return;
    }
    openTable(path);
}

bool TFBrowse::openTable(const QString& path)
{
    try {
        // The new table is built before anything is cleared. If it throws, the table shown, its
        // query and the grid stay as they were.
        auto table = std::make_unique<ViewedTable>(path);
        const QString text = table->queryText();
        // The model drops its query on the old table's connection before m_table is replaced and
        // the old ViewedTable, with its file, is destroyed.
        wwQuery1->clear();
        m_table = std::move(table);
        setWindowTitle(m_table->fileName());
        DBGrid->horizontalHeader()->setSortIndicatorShown(false);
        runQuery(text);
        return true;
    } catch (const PevoError& e) {
        reportUnhandledError(m_ui, e.message());
    }
    // Reached only after an error; the buttons are set again for whatever table is still shown.
    updateNavigator();
    return false;
}

void TFBrowse::runQuery(const QString& text)
{
    m_queryText = text;
    // Each new query may warn once about rows it could not read.
    m_toldUnread = false;
    wwQuery1->setQuery(QSqlQuery(text, m_table->database()));
    if (wwQuery1->lastError().isValid())
        throw PevoError(QStringLiteral("The rows of %1 cannot be read (%2).")
                            .arg(QDir::toNativeSeparators(m_table->path()), wwQuery1->lastError().text()));
    // Checked here as well as on rowsInserted, because the rows read by setQuery may already end
    // at the damage.
    tellUnreadRows();
    // Selects the first row, or, when there are no rows, only updates the buttons.
    moveTo(0);
}

void TFBrowse::DBGridTitleButtonClick(int column)
{
    // The click is ignored when no table is open or when the column lies outside the model.
    if (!m_table || column < 0 || column >= wwQuery1->columnCount())
        return;
    const QString name = wwQuery1->record().fieldName(column);
    try {
        // The sort goes by the field name from the result record, and sortedQueryText quotes it.
        runQuery(sortedQueryText(m_queryText, name));
        DBGrid->horizontalHeader()->setSortIndicatorShown(true);
        // The indicator is read back from the query just run, so it shows the direction its order
        // line holds: the second click on a column gives DESC and a descending indicator.
        DBGrid->horizontalHeader()->setSortIndicator(column, sortOrderOf(m_queryText));
    } catch (const PevoError& e) {
        reportUnhandledError(m_ui, e.message());
    }
}

void TFBrowse::ViewStructureClick()
{
    if (!m_table)
        return;
    try {
        // The structure is read when the button is clicked, so a failure while reading it is
        // reported and no window opens.
        TFViewStruc structure(m_table->structure(), this);
        // Runs through the exec member, which by default runs the dialog modally.
        exec(structure);
    } catch (const PevoError& e) {
        reportUnhandledError(m_ui, e.message());
    }
}

void TFBrowse::moveTo(int row)
{
    // Rows come in as the grid shows them; a row past those is fetched first.
    while (row >= wwQuery1->rowCount() && wwQuery1->canFetchMore())
        wwQuery1->fetchMore();
    // When kLastRow was asked for, the loop has fetched every row, so rowCount - 1 is the last
    // row; with no rows it is -1 and nothing is selected.
    if (row == kLastRow)
        row = wwQuery1->rowCount() - 1;
    // A row outside the model, such as -1 from Prior at row 0, leaves the current row as it is.
    if (row >= 0 && row < wwQuery1->rowCount()) {
        // Keeps the current column; with no current index column() is -1, and column 0 is taken.
        const int column = qMax(0, DBGrid->currentIndex().column());
        DBGrid->setCurrentIndex(wwQuery1->index(row, column));
        DBGrid->scrollTo(DBGrid->currentIndex());
    }
    updateNavigator();
}

// The rows stop where a damaged page is met; the grid would otherwise end there in silence.
void TFBrowse::tellUnreadRows()
{
    // Warns only with a table open, only once for each query, and only when nothing more can be
    // fetched and the query ended on an error. A query that ran to its end has no error and says
    // nothing.
    if (m_toldUnread || !m_table || wwQuery1->canFetchMore() || !wwQuery1->query().lastError().isValid())
        return;
    m_toldUnread = true;
    // Row %2 is the count of rows read, so 120 rows read give "damaged after row 120".
    m_ui.ShowMessageKind(QStringLiteral("Not every row of %1 could be read: the table file is damaged after row %2. "
                                        "The rows shown are those before the damage. Run Database Repair (Mendora) "
                                        "to rebuild the table with every row that can still be read. (%3)")
                             .arg(QDir::toNativeSeparators(m_table->path()))
                             .arg(wwQuery1->rowCount())
                             .arg(wwQuery1->query().lastError().text()),
                         MessageKind::Warning);
}

void TFBrowse::updateNavigator()
{
    // The row is -1 when no row is current.
    const int row = DBGrid->currentIndex().row();
    const bool rows = m_table && wwQuery1->rowCount() > 0;
    // True when a loaded row follows the current one or more rows can be fetched; with row -1 and
    // any rows loaded it is true.
    const bool more = row + 1 < wwQuery1->rowCount() || wwQuery1->canFetchMore();
    navFirst->setEnabled(rows && row > 0);
    navPrior->setEnabled(rows && row > 0);
    navNext->setEnabled(rows && more);
    navLast->setEnabled(rows && more);
    // Rows are read-only, so the editing buttons are disabled on every update.
    for (QToolButton* b : {navInsert, navDelete, navPost, navCancel})
        b->setEnabled(false);
    btnViewStructure->setEnabled(m_table != nullptr);
}

} // namespace pevo
