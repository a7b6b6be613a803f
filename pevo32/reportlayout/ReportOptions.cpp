#include "reportlayout/ReportOptions.h"

#include "paths/UserSettings.h"

namespace pevo::report {

namespace {
const QString kAgency = QStringLiteral("ReportAgencyName");
const QString kWeb = QStringLiteral("ReportWebAddress");
} // namespace

ReportOptions reportOptionsFromSettings()
{
    ReportOptions o;
    o.agencyName = userSetting(kAgency, QString()).trimmed();
    o.webAddress = userSetting(kWeb, QString()).trimmed();
    o.printDate = QDate::currentDate();
    return o;
}

bool saveReportDetails(const QString& agencyName, const QString& webAddress)
{
    return setUserSetting(kAgency, agencyName.trimmed()) && setUserSetting(kWeb, webAddress.trimmed());
}

} // namespace pevo::report
