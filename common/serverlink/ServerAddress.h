#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace pevo {

// A PostgreSQL database named in libpq's URI form (postgresql://host[:port]/dbname?...), the
// other home the data can have beside a data folder.
struct ServerAddress {
    QString uri;                                   // as given; it never holds a password
    QList<std::pair<QString, QString>> settings;   // libpq's keywords with the values the URI sets
    QString setting(const QString& keyword) const; // empty when the URI does not set it
};

// Whether the text names a server rather than a folder: it starts with "postgresql://" or
// "postgres://", the prefixes libpq reads as a URI. Anything else is a folder.
bool isServerAddress(const QString& text);

// The address the text names; nullopt with *problem set when libpq cannot read it or it carries a
// password (passwords come from libpq's password file or service file, never from here).
std::optional<ServerAddress> parseServerAddress(const QString& text, QString* problem);

// The text to show or log: a server address without any password; other text as it is.
QString shownDataLocation(const QString& text);

} // namespace pevo
