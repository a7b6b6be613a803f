#include "rules/SubjectGate.h"

namespace pevo {

namespace {
bool filled(const QString& s) { return !s.trimmed().isEmpty(); }
} // namespace

GateOutcome evaluateSubjectGate(const SubjectEntries& e, bool assessmentClosing)
{
    GateOutcome out;
    QString message = QStringLiteral("You must complete all blue labeled items");
    if (!filled(e.name))
        message = QStringLiteral("Name must be completed before continuing");
    const bool reviewTypeChosen = !e.reviewType.isEmpty();
    if (e.caseTypeIndex != kIndividualCaseTypeIndex) {
        if (!reviewTypeChosen) {
            out.notices << Notice{QStringLiteral("You must first select a review type"), 2};
            return out;
        }
        const bool step1 = filled(e.reviewDate) && filled(e.caseNumber)
            && (e.grossRevenue.trimmed().size() >= 2 || e.grossRevenueUnknown);
        const bool step3 = e.historyChosen && e.otherMattersChosen && e.culpabilityChosen && e.caseTypeIndex >= 0;
        const bool ctfr = e.reviewType == QLatin1String("Investigation/CTFR") || e.reviewType == QLatin1String("CTFR");
        out.complete = step1 && filled(e.norvikNumber) && (!ctfr || filled(e.ctfNumber)) && step3;
    } else {
        out.complete = filled(e.reviewDate) && filled(e.caseNumber) && (filled(e.grossRevenue) || e.grossRevenueUnknown)
            && filled(e.norvikNumber) && e.historyChosen;
    }
    if (!out.complete && !assessmentClosing && reviewTypeChosen)
        out.notices << Notice{message, 2.5};
    return out;
}

} // namespace pevo
