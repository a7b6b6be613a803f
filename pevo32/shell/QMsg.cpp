/*
 * Shows a timed alert window. prepare() puts the display form of the text into a centred bold
 * label, sizes the window to the widest line plus a margin, and sets a single-shot timer.
 * showModally() starts that timer and runs the modal loop, which the timeout ends by accepting.
 * QuikMsg chains the two on a dialog living on the stack, so its caller waits until the alert has
 * closed.
 */
#include "shell/QMsg.h"

#include "ui/UserInteraction.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace pevo {

namespace {
// Added to the widest line's width so the text keeps clear of the window's sides.
constexpr int kExtraWidth = 30;
// Keeps a one-line notice from getting a window shorter than 64 pixels.
constexpr int kMinimumHeight = 64;

// The widest line of the notice in the given font.
int textWidth(const QFont& font, const QString& text)
{
    const QFontMetrics fm(font);
    int width = 0;
    // Each line is measured on its own, because a notice of several lines is as wide as its widest
    // line.
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, fm.horizontalAdvance(line));
    return width;
}
} // namespace

TfQMsg::TfQMsg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fQMsg"));
    setWindowTitle(QStringLiteral("Alert"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The window's own font is the label's: bold, 10 points, so the width measured fits the text shown.
    QFont f = font();
    f.setPointSize(10);
    f.setBold(true);
    setFont(f);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lMsg"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->addWidget(m_label);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("tmrClose"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QDialog::accept);
    // Stopping the timer when the dialog finishes some other way, such as the close button, keeps
    // a pending timeout from firing afterwards.
    connect(this, &QDialog::finished, m_timer, &QTimer::stop);
}

void TfQMsg::prepare(const QString& text, double seconds)
{
    const QString shown = displayText(text);
    m_label->setText(shown);
    // Example: a widest line of 200 pixels gives a window 230 pixels wide.
    const int width = textWidth(font(), shown) + kExtraWidth;
    // Example: a label hint of 20 pixels gives 44, which is raised to 64.
    const int height = std::max(kMinimumHeight, m_label->sizeHint().height() + 24);
    setFixedSize(width, height);
    // Seconds become rounded milliseconds, e.g. 2.5 gives 2500.
    m_timer->setInterval(int(std::lround(seconds * 1000)));
    if (parentWidget()) {
        QRect r(QPoint(), size());
        // Centred on the parent's top-level window, not only on the widget passed in.
        r.moveCenter(parentWidget()->window()->geometry().center());
        move(r.topLeft());
    }
}

void TfQMsg::showModally()
{
    m_timer->start();
    exec();
}

void TfQMsg::QuikMsg(const QString& text, double seconds, QWidget* parent)
{
    TfQMsg alert(parent);
    alert.prepare(text, seconds);
    alert.showModally();
}

} // namespace pevo
