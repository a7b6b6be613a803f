#pragma once

#include "shell/PevoMain.h"

namespace pevo::test {

// Stand-ins for the windows of Print, Import, Backup, Archive and Restore, which are built
// elsewhere: with them the main window's enabling rules reach those commands as they reach the
// others. Install before the window is first shown.
inline void standInCommandWindows(TfPevo& w)
{
    for (std::function<void()>* hook :
         {&w.commands.Print, &w.commands.Import, &w.commands.Backup, &w.commands.Archive, &w.commands.Restore})
        if (!*hook)
            *hook = [] {};
}

} // namespace pevo::test
