#include "ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ini.h>
#include <minIni.h>

namespace pevo {

namespace {

int collect(void* user, const char* section, const char* name, const char* value)
{
    static_cast<QList<IniEntry>*>(user)->append(
        {QString::fromUtf8(section), QString::fromUtf8(name), QString::fromUtf8(value)});
    return 1;
}

} // namespace

bool readIniFile(const QString& path, QList<IniEntry>* entries)
{
    entries->clear();
    return ini_parse(QFile::encodeName(path).constData(), collect, entries) >= 0;
}

int parseIniText(const QByteArray& text, QList<IniEntry>* entries)
{
    entries->clear();
    return ini_parse_string(text.constData(), collect, entries);
}

QString iniValue(const QList<IniEntry>& entries, const QString& section, const QString& key, const QString& fallback)
{
    for (const IniEntry& e : entries)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return fallback;
}

bool writeIniValue(const QString& path, const QString& section, const QString& key, const QString& value)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ini_puts(section.toUtf8().constData(), key.toUtf8().constData(), value.toUtf8().constData(),
                    QFile::encodeName(path).constData())
        != 0;
}

} // namespace pevo
