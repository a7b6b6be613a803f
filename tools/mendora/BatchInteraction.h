#pragma once

#include "ui/UserInteraction.h"

#include <QTextStream>

namespace pevo {

// "mendora --batch" has nobody to answer: every notice and message is printed, questions get No.
class BatchInteraction : public UserInteraction {
public:
    void ShowMessageKind(const QString& text, MessageKind kind) override
    {
        m_out << kindLetter(kind) << ": " << displayText(text) << Qt::endl;
    }
    bool AskMessageKind(const QString& text, MessageKind kind) override
    {
        ShowMessageKind(text, kind);
        return false;
    }
    void QuikMsg(const QString& text, double) override { m_out << displayText(text) << Qt::endl; }

private:
    QTextStream m_out{stdout};
};

} // namespace pevo
