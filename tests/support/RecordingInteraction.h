#pragma once

#include "ui/UserInteraction.h"

#include <QList>
#include <QStringList>

namespace pevo::test {

// Records every message; answers questions from a script (Yes when the script is empty).
class RecordingInteraction : public UserInteraction {
public:
    struct Message {
        QString kind; // the kind letter given, or "Q" for a timed alert
        QString text;
        double seconds = 0;
        bool noByDefault = false; // asked with No as the default answer
        QString about;            // what the question was said to concern
    };
    void ShowMessageKind(const QString& text, MessageKind kind) override;
    bool AskMessageKind(const QString& text, MessageKind kind) override;
    bool AskToDestroy(const QString& text, MessageKind kind, const QString& about) override;
    SaveChoice AskSaveChanges(const QString& text) override;
    void QuikMsg(const QString& text, double seconds) override;

    QList<Message> messages;
    QList<bool> answers;
    QList<SaveChoice> saveChoices; // Save when empty
    QStringList texts() const;
    QStringList kindsAndTexts() const; // "kind:text" each, for failure reports
    void clear() { messages.clear(); }

private:
    bool ask(const Message& question);
};

} // namespace pevo::test
