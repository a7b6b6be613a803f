#include "serverlink/ServerAddress.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <memory>

namespace pevo {

namespace {

const QLatin1String kSchemes[] = {QLatin1String("postgresql://"), QLatin1String("postgres://")};

struct OptionsFree {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};

} // namespace

QString ServerAddress::setting(const QString& keyword) const
{
    for (const auto& [k, v] : settings)
        if (k == keyword)
            return v;
    return {};
}

bool isServerAddress(const QString& text)
{
    const QString t = text.trimmed();
    for (const QLatin1String& scheme : kSchemes)
        if (t.startsWith(scheme))
            return true;
    return false;
}

QString shownDataLocation(const QString& text)
{
    if (!isServerAddress(text))
        return text;
    QString t = text.trimmed();
    const qsizetype start = t.indexOf(QLatin1String("://")) + 3;
    qsizetype end = t.indexOf(QRegularExpression(QStringLiteral("[/?]")), start);
    if (end < 0)
        end = t.size();
    // user:secret@host: the part after the colon of the user information goes.
    if (const qsizetype at = t.lastIndexOf(QLatin1Char('@'), end - 1); at >= start) {
        if (const qsizetype colon = t.indexOf(QLatin1Char(':'), start); colon >= 0 && colon < at) {
            t.remove(colon, at - colon);
            end -= at - colon;
        }
    }
    // ...?password=secret&...: the parameter goes.
    if (const qsizetype q = t.indexOf(QLatin1Char('?'), end); q >= 0) {
        QStringList kept;
        for (const QString& p : t.mid(q + 1).split(QLatin1Char('&')))
            if (!p.startsWith(QLatin1String("password="), Qt::CaseInsensitive)
                && p.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0)
                kept << p;
        t = t.left(q) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&')));
    }
    return t;
}

std::optional<ServerAddress> parseServerAddress(const QString& text, QString* problem)
{
    problem->clear();
    const QString uri = text.trimmed();
    const QString shown = shownDataLocation(uri);
    if (!isServerAddress(uri)) {
        *problem = QStringLiteral("%1 is not a server connection: it must start with postgresql:// or postgres://.")
                       .arg(shown);
        return std::nullopt;
    }
    const auto unreadable = [&] {
        *problem = QStringLiteral("The server connection %1 cannot be read; write it as "
                                  "postgresql://host[:port]/database[?setting=value&...].")
                       .arg(shown);
        return std::nullopt;
    };
    char* error = nullptr;
    const std::unique_ptr<PQconninfoOption, OptionsFree> options(PQconninfoParse(uri.toUtf8().constData(), &error));
    if (!options) {
        // libpq's words may repeat parts of the text, so only that it failed is told.
        PQfreemem(error);
        return unreadable();
    }
    ServerAddress address{uri, {}};
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString keyword = QString::fromUtf8(o->keyword);
        if (keyword == QLatin1String("password")) {
            *problem = QStringLiteral("The server connection %1 holds a password. Remove it: the password goes in the "
                                      "user's password file (~/.pgpass) or a service file, never in the connection.")
                           .arg(shown);
            return std::nullopt;
        }
        address.settings.append({keyword, QString::fromUtf8(o->val)});
    }
    // libpq reads a port only on connecting; a wrong one is told here, with the other mistakes.
    static const QRegularExpression ports(QStringLiteral("^\\d*(,\\d*)*$"));
    if (!ports.match(address.setting(QStringLiteral("port"))).hasMatch())
        return unreadable();
    return address;
}

} // namespace pevo
