#include "errors/ErrorLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace pevo {

QString errorLogPath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("errors.log")); }

void appendErrorLog(const QString& folder, const QString& program, const QString& message)
{
    QDir().mkpath(folder);
    QFile f(errorLogPath(folder));
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return; // the dialog has already told the user; a log that cannot be written must not raise again
    QTextStream out(&f);
    QString oneLine = message;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    out << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << program << ": " << oneLine << '\n';
}

} // namespace pevo
