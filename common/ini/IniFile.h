#pragma once

#include <QList>
#include <QString>

namespace pevo {

struct IniEntry {
    QString section;
    QString key;
    QString value;
};

// Every key=value line of an INI file in file order (inih: a key without a value is dropped,
// lines over 199 characters are cut). Returns false when the file cannot be read.
bool readIniFile(const QString& path, QList<IniEntry>* entries);

// Same for INI text read already; returns the number of the first line that is neither a
// section, a comment nor a key=value line, 0 when there is none.
int parseIniText(const QByteArray& text, QList<IniEntry>* entries);

// First value of section/key, compared without regard to case; `fallback` when absent.
QString iniValue(const QList<IniEntry>& entries, const QString& section, const QString& key,
                 const QString& fallback = QString());

// Writes one key in place, keeping the file's comments and order (minIni).
bool writeIniValue(const QString& path, const QString& section, const QString& key, const QString& value);

} // namespace pevo
