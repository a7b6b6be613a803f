#pragma once

#include <QString>
#include <functional>

namespace pevo {

class TBDEUtil;
class UserInteraction;

// What the window, or a run without one, shows while the pass goes on.
struct RebuildDisplay {
    std::function<void(const QString& tablePath)> showTable;
    // The running value may pass 100 or stay below it before the end sets 100.
    std::function<void(int value)> setProgress;
    std::function<void(const QString& text)> setStatus;
    // Asked between tables and while a table is read; yes stops the pass, the table as it was.
    std::function<bool()> cancelled = {};
};

struct RebuildOutcome {
    bool refused = false; // another program holds the data folder: nothing was touched
    int unsalvaged = 0;   // tables of the system left damaged or unread
    qint64 rowsLost = 0;  // rows the rebuilt tables could not get back
    bool cancelled = false;
};

// One pass over the data folder: verifies every table file in name order, rebuilds each one found damaged and packs PevoViol.DB
// and TolvoViols.DB when they are sound. Every table file is held exclusively for the pass; when
// another program holds one, the pass refuses before anything is changed. Ends with progress 100
// and a status "Done: ..." telling what was checked and rebuilt, unless refused.
RebuildOutcome rebuildTables(const QString& dataFolder, TBDEUtil& util, UserInteraction& ui,
                             const RebuildDisplay& display);

} // namespace pevo
