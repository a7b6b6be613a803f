/*
 * Shows the UserInteraction messages as modal QMessageBox windows titled "Pevo", each with its
 * MessageKind's icon and its text passed through displayText. Every box, and the timed alert too,
 * is parented to owner(), so it comes up over the window the user is working in. Button results
 * are turned into a bool or a SaveChoice; only Yes, Ok or Save count as the positive answer.
 */
#include "shell/DialogInteraction.h"

#include "shell/QMsg.h"

#include <QApplication>
#include <QMessageBox>

namespace pevo {

namespace {
QMessageBox::Icon iconFor(MessageKind kind)
{
    // Confirmation, and any value not listed, falls through to the question icon.
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        break;
    }
    return QMessageBox::Question;
}
} // namespace

QWidget* DialogInteraction::owner() const
{
    // A message comes up over the window the user is working in (a dialog, the criteria editor),
    // never raising the main window over it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // An active window is used only if it is visible; otherwise the parent set by setParent is
    // used, and it may be null.
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return m_parent;
}

void DialogInteraction::ShowMessageKind(const QString& text, MessageKind kind)
{
    QMessageBox box(iconFor(kind), QStringLiteral("Pevo"), displayText(text), QMessageBox::Ok, owner());
    box.exec();
}

bool DialogInteraction::AskMessageKind(const QString& text, MessageKind kind)
{
    QMessageBox box(iconFor(kind), QStringLiteral("Pevo"), displayText(text), QMessageBox::Yes | QMessageBox::No,
                    owner());
    // Any result but Yes, closing the box included, reads as false.
    return box.exec() == QMessageBox::Yes;
}

bool DialogInteraction::AskToDestroy(const QString& text, MessageKind kind, const QString& about)
{
    // The question's own text is fixed; what it is about goes into the title.
    const QString title = about.isEmpty() ? QStringLiteral("Pevo") : QStringLiteral("Pevo - ") + about;
    QMessageBox box(iconFor(kind), title, displayText(text), QMessageBox::Yes | QMessageBox::No, owner());
    // No is both the default and the escape button, so neither Enter nor Esc says Yes to
    // destroying.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool DialogInteraction::AskOkCancel(const QString& text, MessageKind kind)
{
    QMessageBox box(iconFor(kind), QStringLiteral("Pevo"), displayText(text), QMessageBox::Ok | QMessageBox::Cancel,
                    owner());
    return box.exec() == QMessageBox::Ok;
}

SaveChoice DialogInteraction::AskSaveChanges(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Pevo"), displayText(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner());
    // Enter saves and Esc cancels; any other result, such as closing the box, falls to Cancel
    // below.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

// The timed alert comes up over the same owner as the message boxes.
void DialogInteraction::QuikMsg(const QString& text, double seconds) { TfQMsg::QuikMsg(text, seconds, owner()); }

} // namespace pevo
