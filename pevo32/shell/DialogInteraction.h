#pragma once

#include "ui/UserInteraction.h"

class QWidget;

namespace pevo {

// Messages as plain dialogs. The message helpers and the timed alert of the shell replace it.
class DialogInteraction : public UserInteraction {
public:
    void setParent(QWidget* parent) { m_parent = parent; }
    void ShowMessageKind(const QString& text, const QString& kind) override;
    bool AskMessageKind(const QString& text, const QString& kind) override;
    void QuikMsg(const QString& text, double seconds) override;

private:
    QWidget* m_parent = nullptr;
};

} // namespace pevo
