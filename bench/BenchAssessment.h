#pragma once

#include "ui/UserInteraction.h"

#include <QString>

namespace pevo::bench {

// Answers no question and shows nothing: benchmarks run unattended.
class Silent : public UserInteraction {
public:
    void ShowMessageKind(const QString&, MessageKind) override { }
    bool AskMessageKind(const QString&, MessageKind) override { return false; }
    void QuikMsg(const QString&, double) override { }
};

// A carrier whose total is far above the least cap, with `violations` graded violations of mixed
// types (fatal, Section 222, zero-penalty and 177.804 ones among them), so every step of the
// calculation runs, the reduction included.
void makeAssessment(const QString& folder, const QString& key, int violations);

} // namespace pevo::bench
