#include "RecordingInteraction.h"

namespace pevo::test {

void RecordingInteraction::ShowMessageKind(const QString& text, MessageKind kind)
{
    messages.append({kindLetter(kind), text, 0, false, {}});
}

bool RecordingInteraction::AskMessageKind(const QString& text, MessageKind kind)
{
    return ask({QStringLiteral("ask:") + kindLetter(kind), text, 0, false, {}});
}

bool RecordingInteraction::AskToDestroy(const QString& text, MessageKind kind, const QString& about)
{
    return ask({QStringLiteral("ask:") + kindLetter(kind), text, 0, true, about});
}

bool RecordingInteraction::ask(const Message& question)
{
    messages.append(question);
    return answers.isEmpty() ? true : answers.takeFirst();
}

SaveChoice RecordingInteraction::AskSaveChanges(const QString& text)
{
    messages.append({QStringLiteral("ask:S"), text, 0, false, {}});
    return saveChoices.isEmpty() ? SaveChoice::Save : saveChoices.takeFirst();
}

void RecordingInteraction::QuikMsg(const QString& text, double seconds)
{
    messages.append({QStringLiteral("Q"), text, seconds, false, {}});
}

QStringList RecordingInteraction::texts() const
{
    QStringList t;
    for (const Message& m : messages)
        t << m.text;
    return t;
}

QStringList RecordingInteraction::kindsAndTexts() const
{
    QStringList t;
    for (const Message& m : messages)
        t << m.kind + QLatin1Char(':') + m.text;
    return t;
}

} // namespace pevo::test
