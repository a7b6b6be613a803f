#include "backupwindows/Restore.h"

#include "backup/OpenBackupFolder.h"
#include "backup/RestoreRun.h"
#include "backupwindows/GetPath2.h"
#include "backupwindows/ListingModel.h"
#include "backupwindows/ListingNavigator.h"
#include "backupwindows/ListingSearch.h"
#include "backupwindows/SelectMenu.h"
#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "ui/UserInteraction.h"
#include "ui/WaitCursor.h"
#include "util/ShownDate.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace pevo {

namespace {

constexpr int kUnpackSteps = 1000;

const QString kChangePathHint = QStringLiteral("Select folder containing Backed up or Archived tables.");

QGroupBox* choice(QWidget* parent, const char* name, const QStringList& items, QButtonGroup** group)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i));
        (*group)->addButton(b, i);
        layout->addWidget(b);
    }
    (*group)->button(0)->setChecked(true);
    return box;
}

} // namespace

TfRestore::TfRestore(TableStore& live, UserInteraction& ui, const QString& programFolder, QWidget* parent)
    : QDialog(parent), m_live(live), m_ui(ui), m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("fRestore"));
    setWindowTitle(QStringLiteral("Restore"));
    setModal(true);
    resize(560, 560);

    auto* menuBar = new QMenuBar(this);
    m_model = new ListingModel(this);
    dbgRestore = new QTableView(this);
    dbgRestore->setObjectName(QStringLiteral("dbgRestore"));
    dbgRestore->setModel(m_model);
    dbgRestore->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgRestore->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgRestore->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgRestore->setTabKeyNavigation(false);
    dbgRestore->verticalHeader()->hide();
    dbgRestore->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    dbgRestore->setColumnWidth(1, 100);
    dbgRestore->setColumnWidth(2, 70);
    new ListingSearch(dbgRestore);
    m_select = std::make_unique<SelectMenu>(menuBar, dbgRestore);
    connect(dbgRestore, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && bbBRARs->isEnabled())
            bbBRARsClick();
    });

    BraPanel = new QLabel(QStringLiteral("No Files Available for Restore in Selected Path"), this);
    BraPanel->setObjectName(QStringLiteral("BraPanel"));
    BraPanel->setAlignment(Qt::AlignCenter);
    BraPanel->setFrameShape(QFrame::Panel);
    BraPanel->setWordWrap(true);
    m_listArea = new QStackedWidget(this);
    m_listArea->addWidget(dbgRestore);
    m_listArea->addWidget(BraPanel);

    auto* navigator = new ListingNavigator(dbgRestore, this);
    m_delete = navigator->addButton("nvDelete", QStringLiteral("Delete"), QStringLiteral("Delete record"));
    connect(m_delete, &QToolButton::clicked, this, &TfRestore::deleteFocusedRow);

    rgRestore =
        choice(this, "rgRestore", {QStringLiteral("Restore from Backup"), QStringLiteral("Restore from Archive")},
               &m_restoreGroup);
    rgDisplay = choice(this, "rgDisplay", {QStringLiteral("Restore Only"), QStringLiteral("Restore or Delete")},
                       &m_displayGroup);
    rgDisplay->setToolTip(QStringLiteral("Change display order"));
    rgDisplay->hide();
    connect(m_restoreGroup, &QButtonGroup::idClicked, this, [this] { SwitchBackupKind(); });
    connect(m_displayGroup, &QButtonGroup::idClicked, this, [this] { LoadListing(m_folder); });

    ePath = new QLabel(this);
    ePath->setObjectName(QStringLiteral("ePath"));
    ePath->setTextFormat(Qt::PlainText);
    QFont bold = ePath->font();
    bold.setBold(true);
    ePath->setFont(bold);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbRestore"));
    m_progress->setValue(0);

    bbBRARs = new QPushButton(QStringLiteral("Restore"), this);
    bbBRARs->setObjectName(QStringLiteral("bbBRARs"));
    bbBRARs->setToolTip(QStringLiteral("Begin Restoring selected subject(s)."));
    bbChangePath = new QPushButton(QStringLiteral("Restore from..."), this);
    bbChangePath->setObjectName(QStringLiteral("bbChangePath"));
    bbClose = new QPushButton(QStringLiteral("Close"), this);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    bbClose->setToolTip(QStringLiteral("Exit and return to main program."));
    for (QPushButton* b : {bbBRARs, bbChangePath, bbClose})
        b->setAutoDefault(false);
    connect(bbBRARs, &QPushButton::clicked, this, &TfRestore::bbBRARsClick);
    connect(bbChangePath, &QPushButton::clicked, this, &TfRestore::bbChangePathClick);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* choices = new QHBoxLayout;
    choices->addWidget(rgRestore);
    choices->addWidget(rgDisplay);
    choices->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ePath, 1);
    buttons->addWidget(bbBRARs);
    buttons->addWidget(bbChangePath);
    buttons->addWidget(bbClose);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_listArea, 1);
    layout->addWidget(navigator);
    layout->addLayout(choices);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setHint();
}

TfRestore::~TfRestore() = default;

void TfRestore::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

bool TfRestore::panelShown() const { return m_listArea->currentWidget() == BraPanel; }

bool TfRestore::archiveChosen() const { return m_restoreGroup->checkedId() == 1; }

bool TfRestore::restoreOrDelete() const { return m_displayGroup->checkedId() == 1; }

bool TfRestore::orderedListing() const { return !restoreOrDelete() && m_run && m_run->orderOffered(); }

void TfRestore::setListedFolder(const QString& folder)
{
    m_folder = folder.trimmed();
    ePath->setText(QDir::toNativeSeparators(m_folder));
}

void TfRestore::showPanel(bool shown)
{
    BraPanel->setMinimumHeight(shown ? 378 : 0);
    m_listArea->setCurrentWidget(shown ? static_cast<QWidget*>(BraPanel) : dbgRestore);
}

void TfRestore::enableChoices(bool on)
{
    rgRestore->setEnabled(on);
    rgDisplay->setEnabled(on);
}

void TfRestore::setHint() { bbChangePath->setToolTip(kChangePathHint); }

void TfRestore::FormShow()
{
    try {
        m_config = readBraConfig(m_programFolder);
        m_run = std::make_unique<RestoreRun>(m_config, m_live, m_ui, m_programFolder);
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind(e.message(), MessageKind::Error);
        showPanel(true);
        enableChoices(false);
        bbChangePath->setEnabled(false);
        UpdateRestoreControls();
        return;
    }
    ShowInitialListing();
    try {
        WaitCursor wait;
        m_run->prepare();
    } catch (const PevoError& e) {
        // Restoring still goes subject by subject; only the undo of a failed run is lost.
        m_ui.ShowMessageKind(e.message(), MessageKind::Warning);
    }
    if (m_model->rowCount() > 0)
        dbgRestore->setCurrentIndex(m_model->index(0, 0));
}

void TfRestore::ShowInitialListing()
{
    QString backup = m_config.backupDir;
    if (!QFileInfo(backup.trimmed()).isDir())
        backup = m_config.backupDir = QDir(m_programFolder).filePath(QStringLiteral("Backup"));
    setListedFolder(backup);
    const bool inBackup = holdsMainTable(backup, m_config);
    const bool inArchive = holdsMainTable(m_config.archiveDir, m_config);
    if (!inBackup && !inArchive) {
        showPanel(true);
        enableChoices(false);
        UpdateRestoreControls();
        return;
    }
    if (!m_run->orderOffered())
        m_displayGroup->button(1)->setChecked(true);
    // An archive-only set is listed at once.
    m_restoreGroup->button(!inBackup && inArchive ? 1 : 0)->setChecked(true);
    SwitchBackupKind();
    setHint();
}

// Reads the listed folder's rows; false (with the panel shown) when there are none.
bool TfRestore::openListing()
{
    m_rows.clear();
    if (m_run && holdsMainTable(m_folder, m_config)) {
        try {
            m_rows = m_run->listing(m_folder, orderedListing());
        } catch (const PevoError& e) {
            m_ui.ShowMessageKind(e.message(), MessageKind::Error);
        }
    }
    m_model->setRows(m_rows);
    const bool any = !m_rows.isEmpty();
    showPanel(!any);
    enableChoices(any);
    bbBRARs->setEnabled(any);
    if (any)
        dbgRestore->setCurrentIndex(m_model->index(0, 0));
    return any;
}

void TfRestore::closeListing()
{
    m_rows.clear();
    m_model->setRows(m_rows);
}

void TfRestore::LoadListing(const QString& folder)
{
    closeListing();
    setListedFolder(folder);
    openListing();
    dbgRestore->viewport()->update();
    UpdateRestoreControls();
}

void TfRestore::UpdateRestoreControls()
{
    const bool listed = !panelShown();
    m_select->setEnabled(listed);
    bbBRARs->setEnabled(listed);
    bbBRARs->setFocusPolicy(listed ? Qt::StrongFocus : Qt::NoFocus);
    rgDisplay->setVisible(listed && m_run && m_run->orderOffered());
    m_delete->setEnabled(listed && restoreOrDelete());
    setHint();
}

void TfRestore::SwitchBackupKind()
{
    closeListing();
    setListedFolder(archiveChosen() ? m_config.archiveDir : m_config.backupDir);
    openListing();
    UpdateRestoreControls();
}

void TfRestore::bbChangePathClick()
{
    if (!pickFolder)
        return;
    bbChangePath->setEnabled(false);
    const QString caption = archiveChosen() ? QStringLiteral("Select Folder containing Archived files")
                                            : QStringLiteral("Select Folder containing Backup files");
    const QString chosen = pickFolder(caption, QStringLiteral("*.db;*.pevo"));
    if (!chosen.isEmpty()) {
        setListedFolder(chosen);
        bool known = holdsMainTable(chosen, m_config);
        for (const QString& zip : {m_config.backupZipName, m_config.archiveZipName})
            known = known || (!zip.isEmpty() && !findFileNoCase(chosen.trimmed(), zip).isEmpty());
        if (known) {
            OpenBackupFolder();
        } else {
            closeListing();
            showPanel(true);
            enableChoices(false);
            UpdateRestoreControls();
        }
    }
    bbChangePath->setEnabled(true);
}

void TfRestore::OpenBackupFolder()
{
    bbBRARs->setEnabled(false);
    bbClose->setEnabled(false);
    QString folder;
    {
        WaitCursor wait;
        // Shown only when a zip is unpacked for long enough to wait for.
        QProgressDialog unpacking(
            QStringLiteral("Unpacking the backup zip in %1...").arg(QDir::toNativeSeparators(m_folder)),
            QStringLiteral("Cancel"), 0, kUnpackSteps, this);
        unpacking.setObjectName(QStringLiteral("pdUnpack"));
        unpacking.setWindowTitle(QStringLiteral("Restore"));
        unpacking.setWindowModality(Qt::WindowModal);
        unpacking.setMinimumDuration(500);
        folder = pevo::OpenBackupFolder(
            m_config, m_folder, m_ui,
            [&unpacking] {
                QCoreApplication::processEvents();
                return unpacking.wasCanceled();
            },
            [&unpacking](qint64 done, qint64 total) {
                unpacking.setValue(total > 0 ? int(done * kUnpackSteps / total) : 0);
            });
    }
    bbClose->setEnabled(true);
    if (folder.isEmpty()) {
        // Nothing to list: back to the configured folder of the chosen kind, shown empty.
        closeListing();
        setListedFolder(archiveChosen() ? m_config.archiveDir : m_config.backupDir);
        showPanel(true);
        enableChoices(false);
        UpdateRestoreControls();
        return;
    }
    LoadListing(folder);
    if (bbBRARs->isEnabled() && bbBRARs->isVisible())
        bbBRARs->setFocus();
}

void TfRestore::bbBRARsClick()
{
    QStringList keys; // in listing order
    const QModelIndexList chosen = dbgRestore->selectionModel()->selectedRows();
    for (int row = 0; row < m_rows.size(); ++row)
        for (const QModelIndex& i : chosen)
            if (i.row() == row)
                keys << m_rows[row].key;
    if (keys.isEmpty() || !m_run)
        return;
    m_progress->setRange(0, int(keys.size()));
    m_progress->setValue(0);
    {
        WaitCursor wait;
        m_run->RestoreSelected(m_folder, m_rows, keys, [this](int done, int total) {
            m_progress->setRange(0, total);
            m_progress->setValue(done);
            m_progress->repaint();
        });
    }
    LoadListing(m_folder);
}

void TfRestore::deleteFocusedRow()
{
    const int row = dbgRestore->currentIndex().row();
    if (!m_delete->isEnabled() || row < 0 || row >= m_rows.size())
        return;
    const ListingRow& copy = m_rows[row];
    if (!m_ui.AskMessageKind(QStringLiteral("Delete the copy of %1 (key %2) of %3 %4 from the backup set in %5? It "
                                            "cannot be restored afterwards.")
                                 .arg(copy.display, copy.key, shownDate(QDate::fromString(copy.dateBack, Qt::ISODate)),
                                      copy.timeBack, QDir::toNativeSeparators(m_folder)),
                             MessageKind::Confirmation))
        return;
    try {
        deleteListingRow(m_folder, m_config, copy);
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind(e.message(), MessageKind::Error);
    }
    LoadListing(m_folder);
    if (m_model->rowCount() > 0)
        dbgRestore->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), 0));
}

void showRestoreWindow(TableStore& store, UserInteraction& ui, const QString& programHome, QWidget* parent)
{
    TfRestore w(store, ui, programHome, parent);
    w.setMode(QStringLiteral("Restore"));
    w.pickFolder = [&w](const QString& caption, const QString& fileFilter) {
        TfGetPath2 picker(&w);
        picker.setWindowTitle(caption);
        picker.setFileFilter(fileFilter);
        return picker.pick() ? picker.selectedFolder() : QString();
    };
    w.exec();
}

} // namespace pevo
