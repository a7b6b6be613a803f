/*
 * Hooks a line edit's inputRejected signal so that a refused key beeps and shows the `takes` text
 * as a tooltip just under the field.
 */
#include "pages/RefusedKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>

namespace pevo {

void showRefusedKeys(QLineEdit* edit, const QString& takes)
{
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, takes] {
        QApplication::beep();
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), takes, edit);
    });
}

} // namespace pevo
