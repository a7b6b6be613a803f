#pragma once

#include <QString>
#include <functional>

namespace pevo {

class UserInteraction;

// What Relocar decides, without its window: the folder PEVODATA points at, the folder the user
// names, and the change of the alias with its checks and messages. The window and
// "relocar --set" both run it.
class Relocation {
public:
    enum class Outcome { Changed, NotDataFolder, NotWritten };

    explicit Relocation(UserInteraction& ui) : m_ui(ui) { }

    // The folder PEVODATA points at now (lcurrentPath).
    QString currentFolder() const { return m_current; }
    // The folder in the edit (lPreviousPath).
    QString editText;
    // Tells a running Pevo32 that PEVODATA changed; true when one was running and was told.
    std::function<bool()> tellRunningPevo;

    // On showing: reads the alias; suggests the default folder when the alias points elsewhere.
    void FormShow();
    // "Change": a folder not named "Data" gets it appended; a data folder becomes PEVODATA's.
    Outcome ResetButtonPClick();
    // "Select" in the folder tree: the edit takes the folder when it is a data folder.
    void btnSelectClick(const QString& folder);

    // The program home's data folder, where a default installation keeps the tables.
    static QString defaultFolder();

private:
    UserInteraction& m_ui;
    QString m_current;
};

} // namespace pevo
