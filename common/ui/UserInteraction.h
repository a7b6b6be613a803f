#pragma once

#include <QString>

namespace pevo {

// What a message is, and so which icon its box shows.
enum class MessageKind { Warning, Error, Information, Confirmation };

// The answer when unsaved text is about to be dropped.
enum class SaveChoice { Save, Discard, Cancel };

// The kind's letter as messages are recorded: "W", "E", "I" or "C".
QString kindLetter(MessageKind kind);

// Every message of the system goes through this interface. The programs pass real dialogs;
// tests pass a recorder that answers as scripted and never waits.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;
    // A message with OK.
    virtual void ShowMessageKind(const QString& text, MessageKind kind) = 0;
    // Yes/No question of the given kind; true for Yes.
    virtual bool AskMessageKind(const QString& text, MessageKind kind) = 0;
    // A Yes/No question whose Yes loses data: No is the default answer. `about` names what the
    // question concerns (e.g. the assessment) beside the question, whose text stays as given.
    virtual bool AskToDestroy(const QString& text, MessageKind kind, const QString& about)
    {
        (void)about;
        return AskMessageKind(text, kind);
    }
    // A notice the user may accept (OK) or decline (Cancel); true for OK. Asked as Yes/No by
    // implementations without a box of their own.
    virtual bool AskOkCancel(const QString& text, MessageKind kind) { return AskMessageKind(text, kind); }
    // Unsaved text is about to be dropped: keep it (Save), drop it (Discard) or go back to it
    // (Cancel). Asked as Yes (Save) / No (Cancel) by implementations without a box of their own.
    virtual SaveChoice AskSaveChanges(const QString& text)
    {
        return AskMessageKind(text, MessageKind::Confirmation) ? SaveChoice::Save : SaveChoice::Cancel;
    }
    // Timed alert: the text shown for the given seconds; returns after it closed.
    virtual void QuikMsg(const QString& text, double seconds) = 0;
};

// Texts are written with LF CR between lines; shown, the pair is one line break.
QString displayText(const QString& text);

} // namespace pevo
