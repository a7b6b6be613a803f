#include "shell/AppSettings.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace pevo {

namespace {
// Hints come up after 100 ms (the window makes them go after 4 s).
class ShellStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 100;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
} // namespace

void applyApplicationSettings(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Pevo"));
    // No display name: with one, the desktop would add " — Pevo" to every window's caption.
    app.setStyle(new ShellStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
}

} // namespace pevo
