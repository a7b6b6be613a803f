/*
 * Draws the narrow page panel of the main window: five page buttons stacked to fill the height,
 * above a small move button at the bottom. resizeEvent places the buttons using layoutPageButtons.
 * setCurrent marks one button through a dynamic property. Each PageButton paints itself and reads
 * that property, so the current page is drawn pressed and bold even when its button is disabled.
 */
#include "shell/PagePanel.h"

#include "shell/ShellIcons.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>

namespace pevo {

namespace {

constexpr int kPanelWidth = 84;
constexpr int kMoveButtonHeight = 23;
// Name of the dynamic property that setCurrent sets on each button and paintEvent reads back.
constexpr char kCurrent[] = "currentPage";

// A page button: picture and caption kept together in the middle of however tall the button is.
class PageButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        const bool current = property(kCurrent).toBool();
        if (current) {
            // The page on screen: a pressed, lit button rather than a greyed one.
            opt.state |= QStyle::State_Enabled | QStyle::State_On | QStyle::State_Sunken;
            p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(0xd4, 0xe3, 0xf7));
            p.setPen(QColor(0x6f, 0x94, 0xc8));
            p.drawRect(rect().adjusted(1, 1, -2, -2));
        } else if (opt.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On)) {
            p.drawPrimitive(QStyle::PE_PanelButtonTool, opt);
        }
        // The current page is drawn in full colour even when its button is disabled.
        const bool lit = isEnabled() || current;
        const QSize icon = iconSize();
        const int textHeight = fontMetrics().height();
        const int block = icon.height() + 4 + textHeight;
        // Centres the icon, a 4-pixel gap and one text line. For example, a 100-pixel button with
        // a 32-pixel icon and a 16-pixel line gives a 52-pixel block starting at 24.
        const int top = (height() - block) / 2;
        const QIcon::Mode mode = lit ? QIcon::Normal : QIcon::Disabled;
        p.drawPixmap((width() - icon.width()) / 2, top, this->icon().pixmap(icon, devicePixelRatio(), mode));
        QFont f = font();
        f.setBold(current);
        p.setFont(f);
        QPalette pal = palette();
        if (current)
            pal.setCurrentColorGroup(QPalette::Active);
        p.drawItemText(QRect(0, top + icon.height() + 4, width(), textHeight), Qt::AlignHCenter | Qt::AlignVCenter, pal,
                       lit, text(), QPalette::ButtonText);
    }
};

} // namespace

PanelButtonLayout layoutPageButtons(int panelHeight, int moveButtonHeight, int firstTop)
{
    PanelButtonLayout l;
    // The space above the move button, never negative, is split into five equal parts, and the
    // remainder goes to the last button. For example, 300 and 23 give 277: parts of 55, with the
    // last one 57.
    const int h = std::max(0, panelHeight - moveButtonHeight);
    const int a = h / 5;
    for (int i = 0; i < 5; ++i) {
        l.top[i] = firstTop + i * a;
        l.height[i] = a;
    }
    l.height[4] += h - 5 * a;
    return l;
}

PagePanel::PagePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gbPages"));
    setFixedWidth(kPanelWidth);
    // Index i of m_buttons is page i as setCurrent counts it.
    static const char* const names[5] = {"RztbtnSubject", "RztbtnList", "RztbtnCriteria", "RztbtnFine",
                                         "RzToolButton4"};
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = new PageButton(this);
        m_buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        m_buttons[i]->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_buttons[i]->setIconSize(QSize(32, 32));
        m_buttons[i]->setAutoRaise(true);
    }
    m_move = new QToolButton(this);
    m_move->setObjectName(QStringLiteral("RzBtnMove"));
    m_move->setToolTip(QStringLiteral("Move this panel to the other side"));
    m_move->setStatusTip(m_move->toolTip());
    m_move->setAutoRaise(true);
    m_move->setIconSize(QSize(16, 16));
    // The panel starts on the left, so the arrow first points right.
    setOnRight(false);
}

void PagePanel::setOnRight(bool right)
{
    // The arrow points to the edge the panel would move to.
    m_move->setIcon(shellIcon(right ? ShellIcon::MoveLeft : ShellIcon::MoveRight));
}

void PagePanel::setCurrent(int page)
{
    // A page outside 0 to 4 leaves every button unmarked.
    m_current = page;
    for (int i = 0; i < 5; ++i) {
        m_buttons[i]->setProperty(kCurrent, i == page);
        // A repaint is requested explicitly, since the painted look depends on the property.
        m_buttons[i]->update();
    }
}

void PagePanel::resizeEvent(QResizeEvent*)
{
    const PanelButtonLayout l = layoutPageButtons(height(), kMoveButtonHeight, 0);
    for (int i = 0; i < 5; ++i)
        m_buttons[i]->setGeometry(2, l.top[i], width() - 4, l.height[i]);
    m_move->setGeometry(2, height() - kMoveButtonHeight, width() - 4, kMoveButtonHeight);
}

void PagePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xe9, 0xee, 0xf4));
    p.setPen(QColor(0xc3, 0xcc, 0xd8));
    // Border lines are drawn on both the right and the left edge.
    p.drawLine(rect().topRight(), rect().bottomRight());
    p.drawLine(rect().topLeft(), rect().bottomLeft());
}

} // namespace pevo
