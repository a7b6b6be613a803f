#include "ParadoxFixture.h"

#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace pevo::test {

QJsonObject paradoxField(const QString& name, const QString& type, int size)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("type"), type}, {QStringLiteral("size"), size}};
}

QJsonArray paradoxRows(std::initializer_list<QJsonArray> rows)
{
    QJsonArray all;
    for (const QJsonArray& r : rows)
        all.append(r);
    return all;
}

QString writeParadoxTable(const QString& folder, const QString& table, const QJsonArray& fields, const QJsonArray& rows,
                          int codePage, bool withBlobFile)
{
    const QString description = QDir(folder).filePath(table + QStringLiteral(".json"));
    QFile f(description);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(description));
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("codepage"), codePage},
                                      {QStringLiteral("fields"), fields},
                                      {QStringLiteral("rows"), rows}})
                .toJson(QJsonDocument::Compact));
    f.close();
    const QString db = QDir(folder).filePath(table + QStringLiteral(".DB"));
    QStringList args{description, db};
    if (withBlobFile)
        args << QDir(folder).filePath(table + QStringLiteral(".MB"));
    const ProgramRun run = runProgram(QStringLiteral(PARADOX_FIXTURE_WRITER), args);
    QFile::remove(description);
    if (run.exitCode != 0)
        qFatal("the fixture writer failed on %s: %s", qPrintable(table), qPrintable(run.err));
    return db;
}

void patchFile(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset) || f.write(bytes) != bytes.size())
        qFatal("cannot patch %s", qPrintable(path));
}

} // namespace pevo::test
