/*
 * Shows the subjects of the live main table, through the tSource dataset, in a read-only grid and
 * hands the unique-key values of the selected rows to a BackupRun in Backup or Archive mode. Run
 * needs the order FormShow, exec, FormClose: FormShow reads the configuration, picks the
 * destination by mode, takes the safety copy and opens the list, and FormClose closes it. While a
 * run goes, m_running blocks a second start and reject, and the run's progress callback reads the
 * m_cancel flag that Cancel sets.
 */
#include "backupwindows/Bra.h"

#include "backup/BackupRun.h"
#include "backup/DestinationChecks.h"
#include "backup/SafetyCopy.h"
#include "backupwindows/GetPath2.h"
#include "backupwindows/ListingNavigator.h"
#include "backupwindows/ListingSearch.h"
#include "backupwindows/SelectMenu.h"
#include "errors/PevoError.h"
#include "tables/DatasetModel.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"
#include "ui/WaitCursor.h"
#include "util/Finally.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace pevo {

namespace {

// autoDefault is off so that a button taking focus in this dialog does not become its default and
// fire on Enter.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The grid is read-only, with whole-row, multiple selection, and its model shows four fields of
// tSource, a Dataset over the live store. Cancel starts disabled and is turned on only while
// bbBRABuClick runs.
TfBra::TfBra(TableStore& live, UserInteraction& ui, const QString& programHome, QWidget* parent)
    : QDialog(parent), m_live(live), m_ui(ui), m_home(programHome), m_source(live, QStringLiteral("tSource"))
{
    setObjectName(QStringLiteral("fBra"));
    setWindowTitle(QStringLiteral("Backup to..."));
    resize(560, 480);

    dbgBra = new QTableView(this);
    dbgBra->setObjectName(QStringLiteral("dbgBra"));
    m_model = new DatasetModel(m_source,
                               {{QStringLiteral("NAME"), QStringLiteral("Name")},
                                {QStringLiteral("REVDATE"), QStringLiteral("Review Date")},
                                {QStringLiteral("REVKEY"), QStringLiteral("Key")},
                                {QStringLiteral("PROSCNUMB"), QStringLiteral("Case #")}},
                               this);
    dbgBra->setModel(m_model);
    dbgBra->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgBra->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgBra->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgBra->verticalHeader()->hide();
    dbgBra->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    new ListingSearch(dbgBra);
    auto* navigator = new ListingNavigator(dbgBra, this);
    // A double-click takes the same path as Backup, whose own guard ignores it during a run or
    // while Backup is disabled.
    connect(dbgBra, &QTableView::doubleClicked, this, [this] { bbBRABuClick(); });

    bbBRABu = button(this, "bbBRABu", QStringLiteral("Backup"), QString());
    bbChangePath = button(this, "bbChangePath", QStringLiteral("Backup to..."), QString());
    bbClose = button(this, "bbClose", QStringLiteral("Close"), QStringLiteral("Exit and return to main program."));
    bbCancel = button(this, "bbCancel", QStringLiteral("Cancel"), QStringLiteral("Stop after the subject in progress"));
    bbCancel->setEnabled(false);
    connect(bbBRABu, &QPushButton::clicked, this, [this] { bbBRABuClick(); });
    connect(bbChangePath, &QPushButton::clicked, this, [this] { bbChangePathClick(); });
    connect(bbClose, &QPushButton::clicked, this, [this] { bbCloseClick(); });
    // Cancel only raises the flag; the run sees it when it next calls the progress callback, which
    // then returns false.
    connect(bbCancel, &QPushButton::clicked, this, [this] { m_cancel = true; });

    pbBra = new QProgressBar(this);
    pbBra->setObjectName(QStringLiteral("pbBra"));
    pbBra->setValue(0);
    ePath = new QLabel(this);
    ePath->setObjectName(QStringLiteral("ePath"));
    QFont bold = ePath->font();
    bold.setBold(true);
    ePath->setFont(bold);

    auto* menuBar = new QMenuBar(this);
    const SelectMenu select(menuBar, dbgBra);
    SelectAll1 = select.selectAll;
    DeselectAll1 = select.deselectAll;
    InvertSelection1 = select.invert;

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ePath, 1);
    buttons->addWidget(bbChangePath);
    buttons->addWidget(bbBRABu);
    buttons->addWidget(bbCancel);
    buttons->addWidget(bbClose);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(dbgBra, 1);
    layout->addWidget(navigator);
    layout->addWidget(pbBra);
    layout->addLayout(buttons);
}

int TfBra::Run()
{
    FormShow();
    const int result = exec(*this);
    FormClose();
    return result;
}

void TfBra::FormShow()
{
    // archiveMode looks only at the first letter, so any mode starting with A gets the Archive
    // captions.
    if (archiveMode()) {
        setWindowTitle(QStringLiteral("Archive"));
        bbChangePath->setToolTip(QStringLiteral("Select folder for archive"));
        bbBRABu->setToolTip(QStringLiteral("Begin archive of selected subject(s)"));
    } else {
        setWindowTitle(QStringLiteral("BackUp"));
        bbChangePath->setToolTip(QStringLiteral("Select folder for backup"));
        bbBRABu->setToolTip(QStringLiteral("Begin backup of selected subject(s)."));
    }
    // Without a configuration, Backup and Backup-to are disabled and the list is never opened, so
    // the window can only be closed.
    try {
        m_config = readBraConfig(m_home);
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind(e.message(), MessageKind::Error);
        bbBRABu->setEnabled(false);
        bbChangePath->setEnabled(false);
        return;
    }
    EnsureProgramSubfolder(m_home, QFileInfo(m_config.archiveDir).fileName());
    EnsureProgramSubfolder(m_home, QFileInfo(m_config.backupDir).fileName());
    m_destination = archiveMode() ? m_config.archiveDir : m_config.backupDir;
    showDestination();
    {
        const WaitCursor wait;
        try {
            // The live tables are detached before the safety copy of their folder is taken; if
            // either step throws, the error is shown, safetyCopy() reports false and the window
            // still opens.
            m_live.detachAll();
            m_safetyCopy = TakeSafetyCopy(m_config, m_home, m_live.folder());
        } catch (const PevoError& e) {
            m_safetyCopy = false;
            m_ui.ShowMessageKind(QStringLiteral("The safety copy of the tables could not be made: %1").arg(e.message()),
                                 MessageKind::Error);
        }
    }
    openSource();
    // Backup and Backup-to are on only when the list opened and has rows; with selectAll in the
    // configuration, every row starts selected.
    const bool any = m_source.isOpen() && !m_source.isEmpty();
    bbChangePath->setEnabled(any);
    bbBRABu->setEnabled(any);
    dbgBra->setFocus();
    if (any && m_config.selectAll)
        dbgBra->selectAll();
}

// Called by FormShow and again after each run. The table name is the main file's complete base
// name, e.g. data/SUBJECT.DB gives SUBJECT. Errors are shown, not thrown, so the caller goes on
// with the set possibly closed.
void TfBra::openSource()
{
    m_source.close();
    m_source.setTableName(QFileInfo(m_config.mainFile()).completeBaseName());
    try {
        m_source.open();
        // The first index entry orders the list when it names a field of the table.
        if (!m_config.indexList.isEmpty() && m_source.hasField(m_config.indexList.first())) {
            // The set is closed while its index fields change, then opened again, ordered by that
            // field.
            m_source.close();
            m_source.setIndexFields({m_config.indexList.first()});
            m_source.open();
        }
        m_source.first();
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind(e.message(), MessageKind::Error);
    }
}

void TfBra::FormClose() { m_source.close(); }

void TfBra::showDestination() { ePath->setText(QDir::toNativeSeparators(m_destination.trimmed())); }

// Rows are sorted so the keys follow the grid's order, not the order of clicking: selecting row 5
// then row 2 gives the keys of rows 2 and 5. With the set closed or no uniqueKey field, key is -1
// and the list comes back empty.
QStringList TfBra::selectedKeys() const
{
    QList<int> rows;
    for (const QModelIndex& i : dbgBra->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    const int key = m_source.isOpen() ? m_source.findField(m_config.uniqueKey) : -1;
    QStringList keys;
    for (int row : rows)
        if (key >= 0)
            keys << m_source.valueAt(row, key).toString();
    return keys;
}

void TfBra::bbBRABuClick()
{
    // The guard matters because the progress callback processes events, so a click or a
    // double-click can reach here while a run is going.
    if (m_running || !bbBRABu->isEnabled())
        return;
    const QStringList keys = selectedKeys();
    if (keys.isEmpty()) {
        m_ui.ShowMessageKind(QStringLiteral("No subject is selected. Select the subjects to %1 in the list first.")
                                 .arg(m_mode.toUpper() == QLatin1String("ARCHIVE") ? QStringLiteral("archive")
                                                                                   : QStringLiteral("back up")),
                             MessageKind::Information);
        return;
    }
    bbChangePath->setEnabled(false);
    bbBRABu->setEnabled(false);
    bbClose->setEnabled(false);
    // closeAgain turns Close back on when this method leaves, by any of its returns.
    Finally closeAgain{[this] { bbClose->setEnabled(true); }};
    const QString mode = m_mode.toUpper();
    const bool archive = mode == QLatin1String("ARCHIVE");
    // Only BACKUP (e.g. "BackUp") goes on without a question. ARCHIVE goes on only after the user
    // confirms; any other mode, or a refusal, returns with both buttons enabled again.
    if (mode != QLatin1String("BACKUP")
        && (!archive
            || !m_ui.AskMessageKind(QStringLiteral("Subject and any associated violations will be saved to the\n\r"
                                                   "selected location and then deleted from this application.  "
                                                   "Continue?"),
                                    MessageKind::Confirmation))) {
        bbChangePath->setEnabled(true);
        bbBRABu->setEnabled(true);
        return;
    }
    // The bar of an earlier run does not stand for this one.
    pbBra->setMaximum(keys.size());
    pbBra->setValue(0);
    BackupRun run(m_config, archive ? BraMode::Archive : BraMode::Backup, m_live, m_home, m_ui);
    run.destination = m_destination;
    if (now)
        run.now = now;
    if (freeSpace)
        run.freeSpace = freeSpace;
    // processEvents keeps the window painting and lets a Cancel click set m_cancel; returning
    // false tells the run to stop.
    run.progress = [this](int done, int total) {
        pbBra->setMaximum(total);
        pbBra->setValue(done);
        QCoreApplication::processEvents();
        return !m_cancel;
    };
    // m_cancel is reset so that a Cancel pressed in an earlier run does not stop this one.
    m_running = true;
    m_cancel = false;
    bbCancel->setEnabled(true);
    // The list is closed for the run and reopened by after, so it then shows the tables as the run
    // left them, with no rows selected.
    m_source.close();
    int n = 0;
    {
        const WaitCursor wait;
        Finally after{[this] {
            m_running = false;
            bbCancel->setEnabled(false);
            openSource();
            dbgBra->clearSelection();
        }};
        n = run.Run(keys);
    }
    // When Run returns 0, Backup and Backup-to stay off and only Close is left; if the reopened
    // table is empty, Backup stays off too.
    if (n != 0) { // written, or failed and recovered: the user may try again
        bbBRABu->setEnabled(!m_source.isEmpty());
        bbChangePath->setEnabled(true);
    }
}

// Backup-to is off while the picker is open. The picker has its file list disabled and opens at
// the current destination or, failing that, at the program home.
void TfBra::bbChangePathClick()
{
    bbChangePath->setEnabled(false);
    TfGetPath2 picker(this);
    picker.setFileFilter(QStringLiteral("*.*"));
    picker.setFileListEnabled(false);
    picker.setWindowTitle(archiveMode() ? QStringLiteral("Select Folder for Archive files")
                                        : QStringLiteral("Select Folder for Backup files"));
    // It opens where the last destination is, never at the root of the disk.
    picker.openAt(m_destination, m_home);
    if (pickerExec)
        picker.exec = pickerExec;
    if (picker.pick())
        m_destination = picker.selectedFolder();
    // Ok or Cancel, the destination becomes the mode's folder for the next time.
    (archiveMode() ? m_config.archiveDir : m_config.backupDir) = m_destination;
    // A destination on a removable drive is kept for this window only and is not written to the
    // settings; a failed write is shown, and the new destination is still used.
    if (!onRemovableDrive(m_destination)) {
        try {
            writeBraFolder(m_home, archiveMode() ? QStringLiteral("ARCHIVEDIR") : QStringLiteral("BACKUPDIR"),
                           m_destination);
        } catch (const PevoError& e) {
            m_ui.ShowMessageKind(e.message(), MessageKind::Error);
        }
    }
    showDestination();
    bbBRABu->setFocus();
    bbChangePath->setEnabled(true);
}

// A failure to close the list is shown, but the window is accepted anyway.
void TfBra::bbCloseClick()
{
    try {
        m_source.close();
    } catch (const PevoError&) {
        m_ui.ShowMessageKind(QStringLiteral("Error closing tables"), MessageKind::Error);
    }
    accept();
}

// Escape and the window's close box both reach reject, so neither can end the window during a run.
void TfBra::reject()
{
    if (!m_running) // a run is stopped by Cancel, between subjects
        QDialog::reject();
}

} // namespace pevo
