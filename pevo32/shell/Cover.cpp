/*
 * Paints the cover's background, faint ring, title, subtitle and rule, all scaled to the widget's
 * current size, and keeps its child labels pinned to the bottom corners. addLabel makes a label
 * owned by the cover and styled to sit over the painted background; resizeEvent then places every
 * label by its object name. A label added after the last resize is placed only when the next
 * resize comes.
 */
#include "shell/Cover.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace pevo {

void Cover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs corner to corner, from top-left to bottom-right, so it stretches with the
    // widget.
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1d, 0x35, 0x57));
    g.setColorAt(1, QColor(0x2f, 0x6f, 0x8f));
    p.fillRect(rect(), g);

    // A faint ring behind the title, as a quiet emblem.
    const QPointF c(width() / 2.0, height() * 0.42);
    p.setPen(QPen(QColor(255, 255, 255, 28), 18));
    p.setBrush(Qt::NoBrush);
    // The radius is 28% of the shorter side: an 800 by 600 cover gives 168 px, centred 252 px
    // down.
    const qreal r = std::min(width(), height()) * 0.28;
    p.drawEllipse(c, r, r);

    QFont title(QStringLiteral("Liberation Serif"));
    // The title grows with the height but never goes below 48 px: 600 px tall gives 600 / 7 = 85
    // px.
    title.setPixelSize(std::max(48, height() / 7));
    title.setBold(true);
    title.setLetterSpacing(QFont::PercentageSpacing, 108);
    p.setFont(title);
    p.setPen(Qt::white);
    // The box is 1.3 font sizes tall and ends 0.3 of a size below the ring's centre, so the
    // bottom-aligned title sits just over that centre.
    const QRectF titleRect(0, c.y() - title.pixelSize(), width(), title.pixelSize() * 1.3);
    p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Pevo"));

    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(std::max(14, height() / 36));
    p.setFont(sub);
    p.setPen(QColor(0xd6, 0xe4, 0xf0));
    const QRectF subRect(0, titleRect.bottom() + 6, width(), sub.pixelSize() * 1.6);
    p.drawText(subRect, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Civil Penalty Assessment"));
    p.setPen(QPen(QColor(0xe0, 0xa8, 0x2e), 2));
    // The rule is 30% of the width, but never more than 220 px.
    const qreal lineW = std::min<qreal>(220, width() * 0.3);
    p.drawLine(QPointF(c.x() - lineW / 2, subRect.bottom() + 8), QPointF(c.x() + lineW / 2, subRect.bottom() + 8));
}

void Cover::resizeEvent(QResizeEvent*)
{
    for (QObject* o : children())
        if (auto* l = qobject_cast<QLabel*>(o)) {
            l->adjustSize();
            // Each label is sized to its text first, so its height and width are right before it
            // is placed 12 px above the bottom edge.
            const int y = height() - l->height() - 12;
            if (l->objectName() == QLatin1String("lVersion"))
                l->move(width() - l->width() - 16, y);
            else
                l->move(16, y);
        }
}

QLabel* Cover::addLabel(const QString& name, const QString& text)
{
    // The cover is the label's parent, so resizeEvent finds it among the children and it goes when
    // the cover goes.
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPointSize(10);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #dfe9f3; background: transparent;"));
    return l;
}

} // namespace pevo
