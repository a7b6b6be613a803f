#include "BackupFixture.h"

#include "paths/ProgramHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace pevo::test {

BackupHome::BackupHome()
{
    ensureProgramHome();
    config = readBraConfig(home.home());
    QDir().mkpath(set());
}

QString BackupHome::live(const QString& file) const { return QDir(home.dataFolder()).filePath(file); }

QString BackupHome::inSet(const QString& file) const { return QDir(set()).filePath(file); }

void BackupHome::addSubject(const QString& key, bool children)
{
    execOnFile(live("Pevo.DB"),
               QStringLiteral("INSERT INTO Pevo (REVKEY, NAME, NOTE) VALUES ('%1', 'Name %1', '007')").arg(key));
    if (!children)
        return;
    for (int i = 1; i <= 3; ++i)
        execOnFile(live("PevoViol.DB"),
                   QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY, DESCRIPTN) VALUES ('%1', 'V%2', 'text %2')")
                       .arg(key)
                       .arg(i));
    execOnFile(live("OverFlows.db"), QStringLiteral("INSERT INTO OverFlows (Revkey, R7A) VALUES ('%1', 'o')").arg(key));
    execOnFile(live("TolvoViols.DB"),
               QStringLiteral("INSERT INTO TolvoViols (REVKEY, VKEY) VALUES ('%1', 'T')").arg(key));
    execOnFile(live("RepMain2.DB"), QStringLiteral("INSERT INTO RepMain2 (Revkey) VALUES ('%1')").arg(key));
    execOnFile(live("RepViols2.DB"),
               QStringLiteral("INSERT INTO RepViols2 (REVKEY, VKEY) VALUES ('%1', 'R')").arg(key));
}

int BackupHome::rows(const QString& file, const QString& key)
{
    if (!QFileInfo::exists(file))
        return 0;
    const QString table = QFileInfo(file).completeBaseName();
    return scalarOnFile(file,
                        key.isEmpty()
                            ? QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)
                            : QStringLiteral("SELECT count(*) FROM \"%1\" WHERE REVKEY = '%2'").arg(table, key))
        .toInt();
}

SmallVolume::SmallVolume(const QString& size)
{
    m_mounted = QProcess::execute(QStringLiteral("mount"),
                                  {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                   QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()})
        == 0;
}

SmallVolume::~SmallVolume()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace pevo::test
