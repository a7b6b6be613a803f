#include "RecordingInteraction.h"

namespace pevo::test {

void RecordingInteraction::ShowMessageKind(const QString& text, const QString& kind) { messages.append({kind, text, 0}); }

bool RecordingInteraction::AskMessageKind(const QString& text, const QString& kind)
{
    messages.append({QStringLiteral("ask:") + kind, text, 0});
    return answers.isEmpty() ? true : answers.takeFirst();
}

void RecordingInteraction::QuikMsg(const QString& text, double seconds) { messages.append({QStringLiteral("Q"), text, seconds}); }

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
