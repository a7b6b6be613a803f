#include "Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace pevo::test {

bool saveScreenshot(QWidget* widget, const QString& fileName)
{
    const QString dir = qEnvironmentVariable("PEVO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    const QPixmap picture = widget->grab();
    return !picture.isNull() && QDir().mkpath(dir) && picture.save(QDir(dir).filePath(fileName));
}

} // namespace pevo::test
