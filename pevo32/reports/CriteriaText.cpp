/*
 * Builds the criteria tables text from the data module's point lists. The three subject lists
 * always print; the safety violation lists print for every case type but "G", and the
 * household-goods lists print for "G", "X" and "A".
 */
#include "reports/CriteriaText.h"

#include "data/DataModule.h"
#include "reports/ReportRun.h"

namespace pevo {

QString BuildCriteriaText(TfdmPevo& dm, const QString& caseType)
{
    const QString& br = kReportLineBreak;
    // Every table but HHGCrit gets an empty criterion; the two HHGCrit lists share that table and
    // differ only by criterion.
    const auto points = [&dm](const char* table, const char* criterion = "") {
        return dm.BuildCriteriaPoints(QString::fromLatin1(table), QString::fromLatin1(criterion));
    };
    QString t = QStringLiteral("SUBJECT CRITERIA AND POINTS");
    t += br + QStringLiteral("History Points") + points("HistoryLU");
    t += br + br + QStringLiteral("Culpability Points") + points("CulpabilityLU");
    t += br + br + QStringLiteral("Other Matters Points") + points("OtherMattersLU");
    t += br + QStringLiteral("VIOLATION CRITERIA AND POINTS");
    if (caseType != QLatin1String("G")) {
        t += br + QStringLiteral("Gravity Points") + points("GravityLU") + br;
        t += br + QStringLiteral("Circumstances Points") + points("CircumstancesLU");
        t += br + br + QStringLiteral("Extent Points") + points("ExtentLU");
    }
    // Case types X and A get both kinds of list, with the household-goods lists following the
    // safety lists.
    if (caseType == QLatin1String("G") || caseType == QLatin1String("X") || caseType == QLatin1String("A")) {
        t += br + QStringLiteral("HHG Circumstances Points") + points("CircumstancesHHGLU");
        t += br + br + QStringLiteral("Harm to Shipper Points") + points("HHGCrit", "M");
        t += br + br + QStringLiteral("Compensation to Shipper Points") + points("HHGCrit", "P");
    }
    return t;
}

} // namespace pevo
