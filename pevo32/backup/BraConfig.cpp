#include "backup/BraConfig.h"

#include "errors/PevoError.h"
#include "ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pevo {

namespace {

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool startsAs(const QString& key, const char* prefix)
{
    return key.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

void takeGeneral(BraConfig& c, const IniEntry& e, const QString& home)
{
    if (same(e.key, "ALIAS"))
        c.alias = e.value;
    else if (same(e.key, "RESTOREDIR"))
        c.restoreDir = braFolder(e.value, home);
    else if (same(e.key, "BACKUPDIR"))
        c.backupDir = braFolder(e.value, home);
    else if (same(e.key, "ARCHIVEDIR"))
        c.archiveDir = braFolder(e.value, home);
    else if (same(e.key, "VERSION"))
        c.version = e.value;
    else if (same(e.key, "BACKUPZIPNAME"))
        c.backupZipName = e.value.trimmed();
    else if (same(e.key, "ARCHIVEZIPNAME"))
        c.archiveZipName = e.value.trimmed();
    // The colour keys are accepted and change nothing here.
}

void takeGrid(BraConfig& c, const IniEntry& e)
{
    if (same(e.key, "SELECTALL"))
        c.selectAll = same(e.value.trimmed(), "YES");
    else if (same(e.key, "RESTOREFIELDSDISPLAYNUMBER"))
        c.restoreFieldsDisplayNumber = e.value.trimmed().toInt();
    else if (startsAs(e.key, "DISPLAYFIELD") || startsAs(e.key, "DISPLAYWIDTH") || startsAs(e.key, "DISPLAYTITLE"))
        c.displayList << e.value;
}

void takeMain(BraConfig& c, const IniEntry& e)
{
    if (same(e.key, "TABLE"))
        c.table = e.value.trimmed();
    else if (same(e.key, "UNIQUEKEY"))
        c.uniqueKey = e.value.trimmed();
    else if (startsAs(e.key, "INDEXNAME") || startsAs(e.key, "INDEXFIELD") || startsAs(e.key, "INDEXSORTDISPLAY"))
        c.indexList << e.value;
}

} // namespace

QString tableFileName(const QString& name)
{
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".DB") : name;
}

QString BraConfig::mainFile() const { return tableFileName(table); }

QStringList BraConfig::tableFiles() const
{
    QStringList files{mainFile()};
    for (const QString& c : childTables)
        files << tableFileName(c);
    return files;
}

QString braIniPath(const QString& programHome) { return QDir(programHome).filePath(QStringLiteral("BRA.ini")); }

QString braFolder(const QString& value, const QString& programHome)
{
    const QString v = value.trimmed();
    if (QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return QDir::cleanPath(QDir(programHome).filePath(v));
}

BraConfig parseBraConfig(const QByteArray& text, const QString& programHome)
{
    QList<IniEntry> entries;
    parseIniText(text, &entries);
    BraConfig c;
    for (const IniEntry& e : entries) {
        if (same(e.section, "GENERAL"))
            takeGeneral(c, e, programHome);
        else if (same(e.section, "GRID"))
            takeGrid(c, e);
        else if (same(e.section, "MAINDB"))
            takeMain(c, e);
        else if (same(e.section, "CHILDDBS") && !e.value.trimmed().isEmpty())
            c.childTables << e.value.trimmed();
    }
    if (c.table.isEmpty())
        c.table = QStringLiteral("Pevo");
    if (c.uniqueKey.isEmpty())
        c.uniqueKey = QStringLiteral("REVKEY");
    return c;
}

BraConfig readBraConfig(const QString& programHome)
{
    const QString path = braIniPath(programHome);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw PevoError(QStringLiteral("The backup settings %1 cannot be read (%2). Make sure the file exists and "
                                       "your user may read it.")
                            .arg(QDir::toNativeSeparators(path), f.errorString()));
    return parseBraConfig(f.readAll(), programHome);
}

void writeBraFolder(const QString& programHome, const QString& key, const QString& folder)
{
    const QString path = braIniPath(programHome);
    if (!writeIniValue(path, QStringLiteral("General"), key, folder))
        throw PevoError(QStringLiteral("The backup settings %1 cannot be written, so the folder %2 is not kept for "
                                       "the next time. Give your user write access to the file.")
                            .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder)));
}

} // namespace pevo
