#include "pages/WrapCombo.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace pevo {

namespace {
constexpr int kLines = 2;
}

WrapCombo::WrapCombo(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(24);
}

QSize WrapCombo::sizeHint() const
{
    QSize s = QComboBox::sizeHint();
    s.setHeight(s.height() + (kLines - 1) * fontMetrics().lineSpacing());
    return s;
}

QSize WrapCombo::minimumSizeHint() const
{
    QSize s = QComboBox::minimumSizeHint();
    s.setHeight(sizeHint().height());
    return s;
}

void WrapCombo::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QString text = opt.currentText;
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(field.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
}

} // namespace pevo
