#pragma once

#include <QIcon>
#include <QPixmap>

namespace pevo {

enum class ShellIcon {
    New,
    Import,
    Open,
    Close,
    Delete,
    Print,
    Backup,
    Archive,
    Restore,
    Locate,
    Repair,
    Help,
    Subject,
    List,
    Criteria,
    Fine,
    Memo,
    MoveLeft,
    MoveRight,
    Program
};

// Small glyphs drawn in code, so they stay sharp at any size and need no image files.
QIcon shellIcon(ShellIcon which);

} // namespace pevo
