#include "ResetBDE.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace pevo {

TForm1::TForm1(UserInteraction& ui, QWidget* parent) : QWidget(parent), m_rules(ui)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Reset Path to Pevo Data Location"));
    const QString sep = QDir::separator();

    auto* currentCaption = new QLabel(QStringLiteral("Current Pevo Data Location:"), this);
    lcurrentPath = new QLabel(this);
    lcurrentPath->setObjectName(QStringLiteral("lcurrentPath"));
    lcurrentPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lcurrentPath->setWordWrap(true);
    QFont bold = lcurrentPath->font();
    bold.setBold(true);
    lcurrentPath->setFont(bold);

    auto* group = new QGroupBox(QStringLiteral("Set data path to where the other instance of Pevo is installed"), this);
    auto* note = new QLabel(QStringLiteral("(Note: Path must end with \"%1Data\")").arg(sep), group);
    auto* example = new QLabel(QStringLiteral("Example:"), group);
    auto* exampleChange = new QLabel(QStringLiteral("Change to..."), group);
    auto* examplePath =
        new QLabel(QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Zolapps/Test/Data")), group);
    examplePath->setObjectName(QStringLiteral("lExamplePath"));
    examplePath->setWordWrap(true);
    auto* groupLayout = new QGridLayout(group);
    groupLayout->addWidget(note, 0, 0, 1, 3);
    groupLayout->addWidget(example, 1, 0);
    groupLayout->addWidget(exampleChange, 1, 1);
    groupLayout->addWidget(examplePath, 1, 2);
    groupLayout->setColumnStretch(2, 1);

    auto* changeTo = new QLabel(QStringLiteral("Change to..."), this);
    lPreviousPath = new QLineEdit(this);
    lPreviousPath->setObjectName(QStringLiteral("lPreviousPath"));
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BitBtn1->setToolTip(QStringLiteral("Choose the folder in a folder tree"));
    connect(BitBtn1, &QToolButton::clicked, this, &TForm1::BitBtn1Click);
    changeTo->setBuddy(lPreviousPath);

    ResetButtonP = new QPushButton(QStringLiteral("Change"), this);
    ResetButtonP->setObjectName(QStringLiteral("ResetButtonP"));
    ResetButtonP->setDefault(true);
    connect(ResetButtonP, &QPushButton::clicked, this, &TForm1::ResetButtonPClick);
    connect(lPreviousPath, &QLineEdit::returnPressed, this, &TForm1::ResetButtonPClick);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    auto* defaultLine = new QLabel(QStringLiteral("DEFAULT INSTALLATION PATH FOR DATA IS %1")
                                       .arg(QDir::toNativeSeparators(Relocation::defaultFolder())),
                                   this);
    defaultLine->setWordWrap(true);

    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    RzShellTree1 = new QTreeView(this);
    RzShellTree1->setObjectName(QStringLiteral("RzShellTree1"));
    RzShellTree1->setModel(m_folders);
    RzShellTree1->setRootIndex(m_folders->setRootPath(QDir::rootPath()));
    for (int c = 1; c < m_folders->columnCount(); ++c)
        RzShellTree1->hideColumn(c);
    RzShellTree1->setHeaderHidden(true);
    connect(RzShellTree1, &QTreeView::doubleClicked, this, &TForm1::btnSelectClick);
    btnSelect = new QPushButton(QStringLiteral("Select"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    connect(btnSelect, &QPushButton::clicked, this, &TForm1::btnSelectClick);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &TForm1::btnCancelClick);

    auto* current = new QHBoxLayout;
    current->addWidget(currentCaption);
    current->addWidget(lcurrentPath, 1);
    auto* edit = new QHBoxLayout;
    edit->addWidget(changeTo);
    edit->addWidget(lPreviousPath, 1);
    edit->addWidget(BitBtn1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ResetButtonP);
    buttons->addWidget(CloseButton);
    auto* treeButtons = new QHBoxLayout;
    treeButtons->addStretch();
    treeButtons->addWidget(btnSelect);
    treeButtons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(current);
    layout->addWidget(group);
    layout->addLayout(edit);
    layout->addLayout(buttons);
    layout->addWidget(defaultLine);
    layout->addWidget(RzShellTree1, 1);
    layout->addLayout(treeButtons);
    showTree(false);
}

void TForm1::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    m_rules.FormShow();
    showRules();
    lPreviousPath->setFocus(Qt::OtherFocusReason);
}

void TForm1::showRules()
{
    lcurrentPath->setText(QDir::toNativeSeparators(m_rules.currentFolder()));
    lPreviousPath->setText(m_rules.editText);
}

void TForm1::ResetButtonPClick()
{
    m_rules.editText = lPreviousPath->text();
    m_rules.ResetButtonPClick();
    showRules();
}

QString TForm1::treeStart() const
{
    // The suggestion put into the edit is not the user's choice; a folder typed there is.
    const QString typed =
        lPreviousPath->isModified() ? QDir::fromNativeSeparators(lPreviousPath->text().trimmed()) : QString();
    QString start = !typed.isEmpty() && QFileInfo(typed).isDir() ? typed : m_rules.currentFolder();
    if (start.isEmpty())
        start = QDir::homePath();
    // A folder that is gone opens the tree at the nearest folder above it that is there.
    QDir dir(QDir::cleanPath(QDir(start).absolutePath()));
    while (!dir.exists() && dir.cdUp()) { }
    return dir.absolutePath();
}

void TForm1::BitBtn1Click()
{
    const QModelIndex at = m_folders->index(treeStart());
    if (at.isValid()) {
        RzShellTree1->setCurrentIndex(at);
        RzShellTree1->expand(at);
    }
    showTree(true);
    if (at.isValid())
        RzShellTree1->scrollTo(at, QAbstractItemView::PositionAtCenter);
}

void TForm1::btnSelectClick()
{
    const QModelIndex at = RzShellTree1->currentIndex();
    if (at.isValid()) {
        m_rules.btnSelectClick(m_folders->filePath(at));
        showRules();
    }
    showTree(false);
}

void TForm1::btnCancelClick() { showTree(false); }

void TForm1::showTree(bool shown)
{
    RzShellTree1->setVisible(shown);
    btnSelect->setVisible(shown);
    btnCancel->setVisible(shown);
    fitToScreen(shown ? 560 : 0);
}

void TForm1::fitToScreen(int wantedHeight)
{
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect room = on ? on->availableGeometry() : QRect(0, 0, 1024, 768);
    // The frame the window manager adds stays on the screen too.
    const int frame = 40;
    const int w = std::min(std::max(560, minimumSizeHint().width()), room.width() - frame);
    const int h = std::min(std::max(wantedHeight, minimumSizeHint().height()), room.height() - frame);
    resize(w, h);
    QRect placed = frameGeometry();
    placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width())));
    placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height())));
    move(placed.topLeft());
}

} // namespace pevo
