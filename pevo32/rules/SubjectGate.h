#pragma once

// The Subject gate: whether the Subject page holds what every other page needs.

#include "rules/Notice.h"

#include <QList>
#include <QString>

namespace pevo {

// What the Subject page shows, as the Subject gate needs it.
struct SubjectEntries {
    QString name;
    int caseTypeIndex = -1; // choice in the case-type group, -1 for none; 5 is Individual
    QString reviewType;     // text of the chosen review type, empty when none is chosen
    QString reviewDate;
    QString caseNumber;
    QString grossRevenue;
    bool grossRevenueUnknown = false;
    QString norvikNumber;
    QString ctfNumber;
    bool historyChosen = false;
    bool otherMattersChosen = false;
    bool culpabilityChosen = false;
};
constexpr int kIndividualCaseTypeIndex = 5;

struct GateOutcome {
    bool complete = false;
    QList<Notice> notices; // shown in this order
};
GateOutcome evaluateSubjectGate(const SubjectEntries& e, bool assessmentClosing);

} // namespace pevo
