#include "dbRebuild.h"

#include "errors/PevoError.h"
#include "tablerepair/RebuildPass.h"
#include "tablerepair/TableUtil.h"
#include "ui/UserInteraction.h"
#include "ui/WaitCursor.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace pevo {

TfdbRebuild::TfdbRebuild(const QString& dataFolder, const QString& problem, UserInteraction& ui, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint),
      m_folder(dataFolder), m_problem(problem), m_ui(ui)
{
    setObjectName(QStringLiteral("fdbRebuild"));
    setWindowTitle(QStringLiteral("Rebuild Tables"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Table:"), this), 0, 0);
    TableLocEdit = new QLineEdit(this);
    TableLocEdit->setObjectName(QStringLiteral("TableLocEdit"));
    TableLocEdit->setReadOnly(true);
    TableLocEdit->setMinimumWidth(360);
    grid->addWidget(TableLocEdit, 0, 1);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 100);
    Progress->setValue(0);
    grid->addWidget(Progress, 1, 0, 1, 2);
    messageLB = new QLabel(this);
    messageLB->setObjectName(QStringLiteral("messageLB"));
    messageLB->setWordWrap(true);
    grid->addWidget(messageLB, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    rebuildBtn = new QPushButton(QStringLiteral("Rebuild"), this);
    rebuildBtn->setObjectName(QStringLiteral("rebuildBtn"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(rebuildBtn);
    buttons->addWidget(btnClose);
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(rebuildBtn, &QPushButton::clicked, this, &TfdbRebuild::rebuildBtnClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    btnClose->setToolTip(
        QStringLiteral("While the pass runs, Close cancels it; a table being rebuilt stays as it was."));

    if (m_problem.isEmpty()) {
        try {
            m_util = std::make_unique<TBDEUtil>();
        } catch (const PevoError& e) {
            m_problem = e.message();
        }
    }
    if (!m_problem.isEmpty()) {
        rebuildBtn->setEnabled(false);
        messageLB->setText(displayText(m_problem));
    }
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfdbRebuild::~TfdbRebuild() = default;

void TfdbRebuild::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    if (m_problem.isEmpty()) {
        rebuildBtn->setFocus();
    } else {
        btnClose->setFocus();
        m_ui.ShowMessageKind(m_problem, MessageKind::Error);
    }
}

void TfdbRebuild::closeEvent(QCloseEvent* e)
{
    if (m_running) {
        // The pass stops at its next question and the window closes then.
        m_cancel = true;
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TfdbRebuild::rebuildBtnClick()
{
    if (!m_util)
        return;
    const WaitCursor wait;
    rebuildBtn->setEnabled(false);
    messageLB->clear();
    m_running = true;
    m_cancel = false;
    const RebuildDisplay display{[this](const QString& path) {
                                     TableLocEdit->setText(QDir::toNativeSeparators(path));
                                     TableLocEdit->repaint();
                                 },
                                 [this](int value) {
                                     Progress->setValue(qBound(0, value, 100));
                                     Progress->repaint();
                                 },
                                 [this](const QString& text) {
                                     messageLB->setText(text);
                                     messageLB->repaint();
                                 },
                                 [this] {
                                     // Close stays live while the pass runs: it cancels the pass.
                                     QCoreApplication::processEvents();
                                     return m_cancel;
                                 }};
    const RebuildOutcome outcome = rebuildTables(m_folder, *m_util, m_ui, display);
    m_running = false;
    if (m_cancel) {
        close();
        return;
    }
    if (outcome.refused) {
        // Nothing was touched: once the other program is closed the user may try again.
        rebuildBtn->setEnabled(true);
        messageLB->setText(QStringLiteral("Nothing was changed."));
    }
    btnClose->setFocus();
}

} // namespace pevo
