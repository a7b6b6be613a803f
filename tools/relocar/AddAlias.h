#pragma once

#include <QString>

namespace pevo {

struct AliasReset {
    bool done = false;
    // Why the alias was not written; or, when it was, where an unreadable alias file was kept.
    QString message;
};

// Points `alias` at `folder` in the alias file, through the shared alias module, and reads it
// back: success is reported only when the programs will find the folder there. An alias file the
// programs cannot read is kept aside under a name of its own and a fresh one is written.
AliasReset ResetAlias(const QString& alias, const QString& folder);

} // namespace pevo
