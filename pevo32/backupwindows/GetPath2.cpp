/*
 * Picks a folder with two file-system models: one lists only folders, for the tree under the base
 * folder m_base; the other lists the matching files of the selected folder m_selected.
 * setBaseFolder re-roots the tree, refills the path box with the base and its ancestors, and
 * selects the base. A move in the tree goes through treeMoved to selectFolder, which updates the
 * box and the file list, and signal blockers keep these updates from calling each other again. Ok
 * resolves the box's text, may create that folder, and stores it as the result.
 */
#include "backupwindows/GetPath2.h"

#include "paths/UserSettings.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace pevo {

TfGetPath2::TfGetPath2(QWidget* parent)
    : QDialog(parent), m_folderModel(new QFileSystemModel(this)), m_fileModel(new QFileSystemModel(this)),
      m_tree(new QTreeView(this)), m_files(new QListView(this)), m_combo(new QComboBox(this)),
      m_up(new QPushButton(tr("Up one level"), this)), m_newFolder(new QPushButton(tr("Create new folder"), this)),
      m_ok(new QPushButton(tr("Ok"), this)), m_cancel(new QPushButton(tr("Cancel"), this))
{
    setObjectName(QStringLiteral("TfGetPath2"));
    setWindowTitle(tr("Select folder containing file TolvoIBData.gdb"));
    // AllDirs keeps folders visible whatever name filter is set; the dot entries are left out.
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_fileModel->setFilter(QDir::Files);
    // Files that do not match the masks are hidden instead of shown greyed.
    m_fileModel->setNameFilterDisables(false);
    m_tree->setObjectName(QStringLiteral("RzShellTree1"));
    m_tree->setModel(m_folderModel);
    for (int c = 1; c < m_folderModel->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->header()->hide();
    m_files->setObjectName(QStringLiteral("RzShellList1"));
    m_files->setModel(m_fileModel);
    m_combo->setObjectName(QStringLiteral("RzShellCombo1"));
    m_combo->setEditable(true);
    m_up->setObjectName(QStringLiteral("btnUp"));
    m_newFolder->setObjectName(QStringLiteral("btnNewFolder"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    m_ok->setToolTip(tr("Use selected folder"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setToolTip(tr("Ignore selection."));

    auto* top = new QHBoxLayout;
    top->addWidget(m_combo, 1);
    top->addWidget(m_up);
    top->addWidget(m_newFolder);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_tree, 1);
    lists->addWidget(m_files, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { treeMoved(); });
    connect(m_combo, &QComboBox::activated, this, [this] { setBaseFolder(m_combo->currentText()); });
    connect(m_up, &QPushButton::clicked, this, [this] { upOneLevel(); });
    connect(m_newFolder, &QPushButton::clicked, this, [this] { newFolderClicked(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    setBaseFolder(zolappsStartFolder());
}

void TfGetPath2::setFileFilter(const QString& masks)
{
    // Empty parts are dropped: "*.db;;*.pevo" gives two masks.
    m_fileModel->setNameFilters(masks.split(QLatin1Char(';'), Qt::SkipEmptyParts));
}

void TfGetPath2::setFileListEnabled(bool on) { m_files->setEnabled(on); }

// The path is trimmed, made absolute against the working folder and cleaned. A path that is not an
// existing folder is ignored, keeping the old base and selection.
void TfGetPath2::setBaseFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder.trimmed()).absolutePath());
    if (!QFileInfo(clean).isDir())
        return;
    m_base = clean;
    m_folderModel->setRootPath(clean);
    m_tree->setRootIndex(m_folderModel->index(clean));
    fillCombo();
    selectFolder(clean);
}

void TfGetPath2::fillCombo()
{
    // The base folder and each folder above it, as a path combo shows them.
    QSignalBlocker block(m_combo);
    m_combo->clear();
    // One item per level up to the root, where cdUp fails: /data/backup gives /data/backup, /data
    // and /, in native separators.
    for (QDir d(m_base);;) {
        m_combo->addItem(QDir::toNativeSeparators(d.absolutePath()));
        if (!d.cdUp())
            break;
    }
    m_combo->setCurrentIndex(0);
}

void TfGetPath2::selectFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    m_selected = clean;
    {
        QSignalBlocker block(m_combo);
        m_combo->setEditText(QDir::toNativeSeparators(clean));
    }
    const QModelIndex index = m_folderModel->index(clean);
    if (index.isValid()) {
        // The tree's selection signals are blocked so that setting the current row does not call
        // treeMoved, and so selectFolder, again.
        QSignalBlocker block(m_tree->selectionModel());
        m_tree->setCurrentIndex(index);
    }
    m_fileModel->setRootPath(clean);
    m_files->setRootIndex(m_fileModel->index(clean));
}

void TfGetPath2::treeMoved()
{
    const QModelIndex index = m_tree->currentIndex();
    if (index.isValid())
        selectFolder(m_folderModel->filePath(index));
}

// Example: /data/backup/pevo gives the base /data/backup with pevo selected, so the chosen folder
// shows as a row of the tree; at the root cdUp fails and the folder itself is the base. An empty
// or missing folder falls back to fallback, which is itself ignored when it is not a folder.
void TfGetPath2::openAt(const QString& folder, const QString& fallback)
{
    const QString clean = QDir::cleanPath(QDir(folder.trimmed()).absolutePath());
    if (folder.trimmed().isEmpty() || !QFileInfo(clean).isDir()) {
        setBaseFolder(fallback);
        return;
    }
    QDir parent(clean);
    setBaseFolder(parent.cdUp() ? parent.absolutePath() : clean);
    selectFolder(clean);
}

void TfGetPath2::okClicked()
{
    // The question and the warnings go through the warn and askYesNo seams when they are set, else
    // through message boxes.
    const auto warning = [this](const QString& text) {
        if (warn)
            warn(this, text);
        else
            QMessageBox::warning(this, windowTitle(), text);
    };
    const QString typed = QDir::fromNativeSeparators(m_combo->currentText().trimmed());
    if (typed.isEmpty()) {
        warning(tr("Type a folder's path, or choose a folder in the tree."));
        return;
    }
    // A relative path is taken from the folder the tree shows.
    const QString path = QDir::cleanPath(QDir(m_base).absoluteFilePath(typed));
    const QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        warning(tr("%1 is a file, not a folder. Choose a folder.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!info.exists()) {
        const QString question = tr("The folder %1 does not exist. Create it?").arg(QDir::toNativeSeparators(path));
        const bool create = askYesNo ? askYesNo(this, question)
                                     : QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
        if (!create)
            return;
        // mkpath also makes any missing parent folders; on failure the picker stays open.
        if (!QDir().mkpath(path)) {
            warning(tr("The folder %1 cannot be created. Choose a folder you may write in.")
                        .arg(QDir::toNativeSeparators(path)));
            return;
        }
    }
    // The result is the resolved typed path, which may differ from the folder selected in the
    // tree.
    m_selected = path;
    accept();
}

// At the root, cdUp fails and nothing changes.
void TfGetPath2::upOneLevel()
{
    QDir d(m_base);
    if (d.cdUp())
        setBaseFolder(d.absolutePath());
}

// The folder is made under m_selected, not under the base. mkpath also succeeds when the folder
// already exists, so an existing name just selects that folder.
bool TfGetPath2::createNewFolder(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return false;
    const QString target = QDir(m_selected).filePath(n);
    if (n.contains(QLatin1Char('/')) || !QDir(m_selected).mkpath(n)) {
        QMessageBox::warning(this, windowTitle(),
                             tr("The folder %1 cannot be created. Choose a name without \"/\" in a folder you may "
                                "write.")
                                 .arg(QDir::toNativeSeparators(target)));
        return false;
    }
    selectFolder(target);
    return true;
}

// A cancelled input dialog gives an empty name, which createNewFolder refuses without a message.
void TfGetPath2::newFolderClicked()
{
    const QString name =
        askFolderName ? askFolderName(this) : QInputDialog::getText(this, tr("Create new folder"), tr("Folder name:"));
    createNewFolder(name);
}

bool TfGetPath2::pick() { return exec(*this) == QDialog::Accepted; }

// The tree takes focus each time the picker shows, so the arrow keys move the selection at once.
void TfGetPath2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_tree->setFocus();
}

} // namespace pevo
