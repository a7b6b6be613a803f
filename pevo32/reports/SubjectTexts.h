#pragma once

#include <QString>

namespace pevo {

class ReportLookups;

// "Single Incident: " and the SINType text of the assessment's single-incident kind.
QString SingleIncidentText(ReportLookups& lookups, int sinType);

// The review type as the report names it (CaseType2); empty for a type not offered.
// `singleIncident` is the text a single-incident review ("R") gets.
QString reviewTypeText(const QString& revType, const QString& singleIncident);

// The Gross Revenue Cap line of the subject text, between line breaks: "Not Applicable" when the
// revenue is unknown, else the larger of the revenue share and the least cap.
QString grossRevenueCapLine(bool revenueUnknown, double adjustedRevenue, double leastCap);

// The subject calculation text: the cap line, the reduction texts and the proposed total.
QString subjectText(const QString& capLine, const QString& reducibleText, const QString& reductionText,
                    double proposedTotal);

} // namespace pevo
