#pragma once

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

namespace pevo {

// A date as every list and picker shows it (MM/DD/YYYY, whatever the system's locale); empty for
// no date.
inline QString shownDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString(); }

// A date as the report prints it: the locale's short form, with the year always in four digits
// (12/14/2026, 14.12.2026); empty for no date.
inline QString reportDate(const QDate& d, const QLocale& locale = QLocale())
{
    if (!d.isValid())
        return {};
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return locale.toString(d, format);
}

} // namespace pevo
