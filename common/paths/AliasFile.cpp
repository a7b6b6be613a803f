#include "paths/AliasFile.h"

#include "ini/IniFile.h"
#include "paths/ConfigDir.h"
#include "serverlink/ServerAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace pevo {

QString aliasFilePath() { return QDir(configDir()).filePath(QStringLiteral("aliases.ini")); }

QString readAlias(const QString& alias)
{
    QList<IniEntry> entries;
    if (!readIniFile(aliasFilePath(), &entries))
        return {};
    return iniValue(entries, QStringLiteral("Aliases"), alias).trimmed();
}

bool writeAlias(const QString& alias, const QString& folder)
{
    return writeIniValue(aliasFilePath(), QStringLiteral("Aliases"), alias, aliasTarget(folder));
}

QString aliasTarget(const QString& location)
{
    return isServerAddress(location) ? location.trimmed() : QDir(location).absolutePath();
}

QString relocarRemedy()
{
    return QStringLiteral("Use Relocar to point PEVODATA at the folder that holds the Pevo tables.");
}

namespace {

// What is wrong with the alias file's content; empty when it names a folder for `alias`.
QString contentProblem(const QByteArray& bytes, const QString& alias)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("it is saved as UTF-16, and it must be plain UTF-8 text");
    if (bytes.contains('\0'))
        return QStringLiteral(
            "it holds zero bytes, so it is not a text file (it may be saved as UTF-16 or be damaged)");
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    if (utf8.hasError())
        return QStringLiteral("it is not UTF-8 text (it may be damaged)");
    QList<IniEntry> entries;
    if (const int line = parseIniText(bytes, &entries); line > 0)
        return QStringLiteral("line %1 is neither a [section], a comment nor a NAME=folder line").arg(line);
    const QString value = iniValue(entries, QStringLiteral("Aliases"), alias, QStringLiteral("\n"));
    if (value == QLatin1String("\n"))
        return QStringLiteral("it holds no %1= line in an [Aliases] section").arg(alias);
    if (value.trimmed().isEmpty())
        return QStringLiteral("its %1= line names no folder").arg(alias);
    return {};
}

} // namespace

QString aliasFileProblem(const QString& alias)
{
    const QString path = aliasFilePath();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    QString why;
    if (info.isDir()) {
        why = QStringLiteral("it is a folder, not a file");
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            why = QStringLiteral("it cannot be read (%1)").arg(f.errorString());
        else
            why = contentProblem(f.readAll(), alias);
    }
    if (why.isEmpty())
        return {};
    return QStringLiteral("The alias file %1 cannot be used: %2.\nIt is left as it is. ")
               .arg(QDir::toNativeSeparators(path), why)
        + relocarRemedy();
}

} // namespace pevo
