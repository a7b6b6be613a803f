/*
 * Draws the shell's toolbar and menu icons with QPainter instead of loading image files. draw()
 * paints each icon in a 24 x 24 coordinate space, and render() scales that space to the pixmap
 * size, so one drawing serves 16, 24, 32 and 48 pixels; for the disabled state it also fades the
 * drawing. shellIcon() gathers the eight pixmaps into one QIcon, which then supplies the nearest
 * size and state. The helpers share one palette and a pen with round caps.
 */
#include "shell/ShellIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace pevo {

namespace {

const QColor kInk(0x2f, 0x4a, 0x6d); // slate blue outline
const QColor kPaper(0xfb, 0xfc, 0xfe);
const QColor kAccent(0x3d, 0x8b, 0xd9); // blue fill
const QColor kGreen(0x3c, 0x9d, 0x5d);
const QColor kRed(0xc8, 0x3c, 0x3c);
const QColor kGold(0xe0, 0xa8, 0x2e);

// Round caps and joins keep short strokes and corners soft at small sizes; the default width of
// 1.6 units becomes about 1.07 pixels at 16 pixels.
QPen pen(const QColor& c, qreal w = 1.6) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A sheet with its top-right corner folded. The fold is 30% of the width, e.g. 4.2 units on a page
// 14 wide; its two inner edges are drawn after the outline so they lie on top.
void page(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(pen(kInk));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// A folder at fixed coordinates with a tab along the top left; the line at y 10 marks the edge of
// the front flap.
void folder(QPainter& p, const QColor& fill)
{
    QPainterPath path;
    path.moveTo(3, 8);
    path.lineTo(3, 5);
    path.lineTo(9, 5);
    path.lineTo(11, 7);
    path.lineTo(21, 7);
    path.lineTo(21, 19);
    path.lineTo(3, 19);
    path.closeSubpath();
    p.setPen(pen(kInk));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawLine(QPointF(3, 10), QPointF(21, 10));
}

// A line with a head of two strokes. u is the unit direction and n its perpendicular, so each
// stroke of the head ends 4.5 units back along the line and 4 units to one side.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c)
{
    p.setPen(pen(c, 2.2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    p.drawLine(to, to - u * 4.5 + n * 4.0);
    p.drawLine(to, to - u * 4.5 - n * 4.0);
}

// A disk body with label and shutter areas painted over it in paper colour.
void disk(QPainter& p)
{
    p.setPen(pen(kInk));
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(7, 4, 10, 6));
    p.drawRect(QRectF(7, 13, 10, 7));
}

// count horizontal strokes step apart from top; e.g. lines(p, 9, 17, 2, 2, 15) draws at y 17 and y
// 19 from x 9 to x 15.
void lines(QPainter& p, qreal left, qreal top, int count, qreal step, qreal right)
{
    p.setPen(pen(kInk, 1.4));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

// Every coordinate is in the 24-unit grid; a ShellIcon value with no case here leaves its pixmap
// transparent.
void draw(QPainter& p, ShellIcon which)
{
    switch (which) {
    case ShellIcon::New:
        // A plus sign overlaps the page's lower right corner.
        page(p, QRectF(5, 3, 14, 18));
        p.setPen(pen(kGreen, 2.4));
        p.drawLine(QPointF(16, 14), QPointF(16, 22));
        p.drawLine(QPointF(12, 18), QPointF(20, 18));
        break;
    case ShellIcon::Import:
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(3, 13, 18, 8), 2, 2);
        // The arrow points down into the tray.
        arrow(p, QPointF(12, 2), QPointF(12, 16), kAccent);
        break;
    case ShellIcon::Open:
        folder(p, kGold);
        break;
    case ShellIcon::Close:
        // A greyed folder crossed in red.
        folder(p, QColor(0xd9, 0xd4, 0xc4));
        p.setPen(pen(kRed, 2.2));
        p.drawLine(QPointF(9, 12), QPointF(15, 18));
        p.drawLine(QPointF(15, 12), QPointF(9, 18));
        break;
    case ShellIcon::Delete:
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        p.drawRect(QRectF(6, 7, 12, 14));
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.setPen(pen(kRed, 1.6));
        // A bin with three red slats.
        for (qreal x : {9.5, 12.0, 14.5})
            p.drawLine(QPointF(x, 10), QPointF(x, 18));
        break;
    case ShellIcon::Print:
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        // Paper going in, the printer body, and paper coming out with two printed lines.
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(QColor(0x9a, 0xa7, 0xb8));
        p.drawRoundedRect(QRectF(3, 9, 18, 9), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 14, 10, 7));
        lines(p, 9, 17, 2, 2, 15);
        break;
    case ShellIcon::Backup:
        disk(p);
        // The arrow points up into the disk.
        arrow(p, QPointF(12, 22), QPointF(12, 13), kGreen);
        break;
    case ShellIcon::Archive:
        p.setPen(pen(kInk));
        p.setBrush(QColor(0xc9, 0xa2, 0x6b));
        p.drawRect(QRectF(4, 9, 16, 12));
        p.drawRect(QRectF(3, 5, 18, 4));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(9, 12, 6, 3), 1, 1);
        break;
    case ShellIcon::Restore: {
        p.setPen(pen(kAccent, 2.4));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree. The arc starts at the top and sweeps 270
        // degrees anticlockwise, leaving the top-right quarter open; the two strokes from (12, 5)
        // form the arrowhead at the arc's start.
        p.drawArc(QRectF(5, 5, 14, 14), 90 * 16, 270 * 16);
        p.setPen(pen(kAccent, 2.2));
        p.drawLine(QPointF(12, 5), QPointF(16, 2));
        p.drawLine(QPointF(12, 5), QPointF(16, 8.5));
        break;
    }
    case ShellIcon::Locate:
        p.setPen(pen(kInk, 2.2));
        p.setBrush(QColor(0xdd, 0xec, 0xfa));
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.setPen(pen(kInk, 3.2));
        p.drawLine(QPointF(14, 14), QPointF(21, 21));
        break;
    case ShellIcon::Repair: {
        p.setPen(pen(kInk, 1.4));
        p.setBrush(QColor(0x9a, 0xa7, 0xb8));
        QPainterPath w;
        // The wrench head is a disc with a slot cut from its top; the handle is a rounded bar
        // rotated 45 degrees about (9, 15).
        w.addEllipse(QRectF(12, 2, 10, 10));
        QPainterPath notch;
        notch.addRect(QRectF(16, 0, 3, 7));
        p.drawPath(w.subtracted(notch));
        p.save();
        p.translate(9, 15);
        p.rotate(45);
        p.drawRoundedRect(QRectF(-2.2, -10, 4.4, 16), 2, 2);
        p.restore();
        break;
    }
    case ShellIcon::Help:
        p.setPen(pen(kInk));
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.setPen(pen(Qt::white, 2.2));
        p.setFont(QFont(QStringLiteral("Sans Serif"), 11, QFont::Bold));
        p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case ShellIcon::Subject:
        p.setPen(pen(kInk));
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(8, 3, 8, 8));
        // The chord from 0 to 180 degrees is the upper half of the circle and forms the shoulders
        // under the head.
        p.drawChord(QRectF(4, 13, 16, 16), 0, 180 * 16);
        break;
    case ShellIcon::List:
        page(p, QRectF(4, 3, 16, 18));
        for (int i = 0; i < 4; ++i) {
            p.setPen(pen(kAccent, 2));
            // Four bullet dots, 3.5 units apart, matching the four lines drawn beside them.
            p.drawPoint(QPointF(7.5, 8 + i * 3.5));
        }
        lines(p, 10, 8, 4, 3.5, 17);
        break;
    case ShellIcon::Criteria:
        page(p, QRectF(4, 3, 16, 18));
        p.setPen(pen(kGreen, 2));
        for (int i = 0; i < 3; ++i) {
            const qreal y = 9 + i * 4.5;
            // Three ticks, 4.5 units apart, in line with the three lines drawn beside them.
            p.drawLine(QPointF(6.5, y), QPointF(8, y + 1.5));
            p.drawLine(QPointF(8, y + 1.5), QPointF(10.5, y - 1.5));
        }
        lines(p, 12, 9, 3, 4.5, 17);
        break;
    case ShellIcon::Fine:
        p.setPen(pen(kInk));
        p.setBrush(QColor(0xe8, 0xf4, 0xe9));
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.setPen(pen(kGreen));
        p.setFont(QFont(QStringLiteral("Sans Serif"), 11, QFont::Bold));
        p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, QStringLiteral("$"));
        break;
    case ShellIcon::Memo:
        p.setPen(pen(kInk));
        p.setBrush(QColor(0xff, 0xf3, 0xb0));
        p.drawRect(QRectF(4, 4, 16, 16));
        lines(p, 7, 9, 3, 3.5, 17);
        break;
    case ShellIcon::MoveLeft:
        arrow(p, QPointF(19, 12), QPointF(5, 12), kInk);
        break;
    case ShellIcon::MoveRight:
        arrow(p, QPointF(5, 12), QPointF(19, 12), kInk);
        break;
    case ShellIcon::Program:
        p.setPen(pen(kInk));
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(2, 2, 20, 20), 4, 4);
        p.setPen(pen(Qt::white));
        p.setFont(QFont(QStringLiteral("Sans Serif"), 12, QFont::Bold));
        p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("P"));
        break;
    }
}

QPixmap render(ShellIcon which, int size, bool disabled)
{
    QPixmap pm(size, size);
    // A transparent fill so that only the drawing shows.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Maps the 24-unit drawing onto the pixmap; e.g. 48 pixels gives a factor of 2, so a 1.6-unit
    // line is 3.2 pixels wide.
    p.scale(size / 24.0, size / 24.0);
    if (disabled)
        p.setOpacity(0.35);
    draw(p, which);
    return pm;
}

} // namespace

QIcon shellIcon(ShellIcon which)
{
    QIcon icon;
    // Both states at four sizes give eight pixmaps, from which QIcon picks the best match for the
    // size and mode asked.
    for (int size : {16, 24, 32, 48}) {
        icon.addPixmap(render(which, size, false), QIcon::Normal);
        icon.addPixmap(render(which, size, true), QIcon::Disabled);
    }
    return icon;
}

} // namespace pevo
