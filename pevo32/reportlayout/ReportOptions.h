#pragma once

#include <QDate>
#include <QString>

namespace pevo::report {

// What the installation and the moment add to the report rows.
struct ReportOptions {
    QString agencyName; // empty: the footer shows the program's name
    QString webAddress; // empty: the sentence naming the web site is left out
    QDate printDate;
};

// Agency name and web address from the user's settings (settings.ini, keys ReportAgencyName and
// ReportWebAddress; Preferences > Report Details sets them), empty when not set; today as the
// print date.
ReportOptions reportOptionsFromSettings();
// Stores both, trimmed. Returns false when the settings file cannot be written.
bool saveReportDetails(const QString& agencyName, const QString& webAddress);

} // namespace pevo::report
