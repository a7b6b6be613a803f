#include "shell/DialogInteraction.h"

#include "shell/QMsg.h"

#include <QMessageBox>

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

bool DialogInteraction::AskToDestroy(const QString& text, const QString& kind, const QString& about)
{
    // The question's own text is fixed; what it is about goes into the title.
    const QString title = about.isEmpty() ? QStringLiteral("Pevo") : QStringLiteral("Pevo - ") + about;
    QMessageBox box(iconFor(kind), title, displayText(text), QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool DialogInteraction::AskOkCancel(const QString& text, const QString& kind)
{
    QMessageBox box(iconFor(kind), QStringLiteral("Pevo"), displayText(text), QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    return box.exec() == QMessageBox::Ok;
}

void DialogInteraction::QuikMsg(const QString& text, double seconds)
{
    TfQMsg::QuikMsg(text, seconds, m_parent);
}

} // namespace pevo
