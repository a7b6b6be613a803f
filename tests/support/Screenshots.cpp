#include "Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace pevo::test {

bool saveScreenshot(QWidget* widget, const QString& fileName)
{
    // Pending layout changes first, so the picture shows what the user would see.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Drawn every time, so a widget that cannot be drawn fails the test with or without pictures.
    const QPixmap picture = widget->grab();
    if (picture.isNull())
        return false;
    const QString dir = qEnvironmentVariable("PEVO_SCREENSHOT_DIR");
    return dir.isEmpty() || (QDir().mkpath(dir) && picture.save(QDir(dir).filePath(fileName)));
}

} // namespace pevo::test
