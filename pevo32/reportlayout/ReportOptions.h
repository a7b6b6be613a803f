#pragma once

#include <QDate>
#include <QString>

namespace pevo::report {

// What the installation and the moment add to the report rows.
struct ReportOptions {
    QString agencyName;
    QString webAddress;
    QDate printDate;
};

// Agency name and web address from the installation settings (settings.ini, keys
// ReportAgencyName and ReportWebAddress), with neutral defaults; today as the print date.
ReportOptions reportOptionsFromSettings();

} // namespace pevo::report
