#include "ui/UserInteraction.h"

namespace pevo {

QString kindLetter(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("W");
    case MessageKind::Error:
        return QStringLiteral("E");
    case MessageKind::Information:
        return QStringLiteral("I");
    case MessageKind::Confirmation:
        break;
    }
    return QStringLiteral("C");
}

QString displayText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace pevo
