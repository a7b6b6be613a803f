#pragma once

#include "ui/UserInteraction.h"

class QWidget;

namespace pevo {

// The message helpers as real dialogs: message boxes of the kind's icon and the timed alert.
class DialogInteraction : public UserInteraction {
public:
    void setParent(QWidget* parent) { m_parent = parent; }
    void ShowMessageKind(const QString& text, MessageKind kind) override;
    bool AskMessageKind(const QString& text, MessageKind kind) override;
    bool AskToDestroy(const QString& text, MessageKind kind, const QString& about) override;
    bool AskOkCancel(const QString& text, MessageKind kind) override;
    SaveChoice AskSaveChanges(const QString& text) override;
    void QuikMsg(const QString& text, double seconds) override;
    // The window a message is shown over: the active one, else the parent given.
    QWidget* owner() const;

private:
    QWidget* m_parent = nullptr;
};

} // namespace pevo
