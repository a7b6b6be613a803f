#include "shell/DialogInteraction.h"

#include <QMessageBox>
#include <QTimer>

namespace pevo {

namespace {
QMessageBox::Icon iconFor(const QString& kind)
{
    switch (kind.isEmpty() ? 0 : int(kind.at(0).toUpper().unicode())) {
    case 'W': return QMessageBox::Warning;
    case 'E': return QMessageBox::Critical;
    case 'I': return QMessageBox::Information;
    default: return QMessageBox::Question;
    }
}
} // namespace

void DialogInteraction::ShowMessageKind(const QString& text, const QString& kind)
{
    QMessageBox box(iconFor(kind), QStringLiteral("Pevo"), displayText(text), QMessageBox::Ok, m_parent);
    box.exec();
}

bool DialogInteraction::AskMessageKind(const QString& text, const QString& kind)
{
    QMessageBox box(iconFor(kind), QStringLiteral("Pevo"), displayText(text), QMessageBox::Yes | QMessageBox::No, m_parent);
    return box.exec() == QMessageBox::Yes;
}

void DialogInteraction::QuikMsg(const QString& text, double seconds)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Alert"), displayText(text), QMessageBox::NoButton, m_parent);
    QTimer::singleShot(int(seconds * 1000), &box, &QMessageBox::accept);
    box.exec();
}

} // namespace pevo
