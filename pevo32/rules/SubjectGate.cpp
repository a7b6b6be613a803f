#include "rules/SubjectGate.h"

#include <QStringList>

namespace pevo {

namespace {
bool filled(const QString& s) { return !s.trimmed().isEmpty(); }
} // namespace

// The required items still empty, named as their labels read, in the page's order.
QStringList missingItems(const SubjectEntries& e)
{
    const bool individual = e.caseTypeIndex == kIndividualCaseTypeIndex;
    const bool ctfr = e.reviewType == QLatin1String("Investigation/CTFR") || e.reviewType == QLatin1String("CTFR");
    const bool revenue =
        e.grossRevenueUnknown || (individual ? filled(e.grossRevenue) : e.grossRevenue.trimmed().size() >= 2);
    QStringList missing;
    const auto need = [&missing](bool there, const char* label) {
        if (!there)
            missing << QString::fromLatin1(label);
    };
    need(filled(e.name), "Name");
    need(filled(e.reviewDate), "Review Date");
    need(filled(e.caseNumber), "Case #");
    need(revenue, "Gross Revenue (or Gross Revenue is unknown)");
    need(filled(e.norvikNumber), "Norvik#");
    need(individual || !ctfr || filled(e.ctfNumber), "CTF #");
    need(e.caseTypeIndex >= 0, "a case type (Step 2)");
    need(e.historyChosen, "History (past 6 years)");
    need(individual || e.otherMattersChosen, "Other Matters");
    need(individual || e.culpabilityChosen, "Culpability");
    return missing;
}

GateOutcome evaluateSubjectGate(const SubjectEntries& e, bool assessmentClosing)
{
    GateOutcome out;
    QString message = QStringLiteral("You must complete all blue labeled items");
    if (!filled(e.name))
        message = QStringLiteral("Name must be completed before continuing");
    // The user is told which items are missing, and the warning stays until read.
    message += QStringLiteral("\n\rStill to fill in: %1.").arg(missingItems(e).join(QStringLiteral(", ")));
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
        out.notices << Notice{message, 0};
    return out;
}

} // namespace pevo
