#include "MorphelWindow.h"

#include "errors/PevoError.h"
#include "restructure/FieldSetUpgrade.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace pevo {

MorphelWindow::MorphelWindow(const QString& dataFolder, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_folder(dataFolder)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Morphel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    m_label = new QLabel(QStringLiteral("Modifying PEVO.DB"), this);
    QFont f = m_label->font();
    f.setPixelSize(16);
    f.setBold(true);
    m_label->setFont(f);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setWordWrap(true);
    m_failure->hide();
    layout->addWidget(m_failure);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->hide();
    layout->addWidget(m_close, 0, Qt::AlignRight);
    connect(m_close, &QPushButton::clicked, this, [this] {
        close();
        emit finished(m_exitCode);
    });
    setFixedSize(158, 38);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void MorphelWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_started) {
        m_started = true;
        // After this event, so the note is on screen while the tables change.
        QTimer::singleShot(0, this, &MorphelWindow::runUpgrade);
    }
}

void MorphelWindow::runUpgrade()
{
    try {
        upgradeFieldSet(m_folder);
    } catch (const PevoError& e) {
        showFailure(e.message());
        return;
    }
    close();
    emit finished(0);
}

void MorphelWindow::showFailure(const QString& message)
{
    m_exitCode = 1;
    m_started = true;
    QTextStream(stderr) << "morphel: " << message << '\n';
    m_label->setText(QStringLiteral("Modifying PEVO.DB failed"));
    m_failure->setText(message + QStringLiteral("\nNothing more was changed."));
    m_failure->show();
    m_close->show();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedWidth(460);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_close->setDefault(true);
    m_close->setFocus();
    activateWindow();
}

} // namespace pevo
