#include "reportlayout/ReportOptions.h"

#include "paths/UserSettings.h"

namespace pevo::report {

ReportOptions reportOptionsFromSettings()
{
    ReportOptions o;
    o.agencyName = userSetting(QStringLiteral("ReportAgencyName"), QStringLiteral("Pevo Penalty Assessment"));
    o.webAddress = userSetting(QStringLiteral("ReportWebAddress"), QStringLiteral("https://example.gov/penalties"));
    o.printDate = QDate::currentDate();
    return o;
}

} // namespace pevo::report
