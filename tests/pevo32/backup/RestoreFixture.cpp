#include "RestoreFixture.h"

#include "TableRows.h"
#include "backup/BackupRun.h"
#include "paths/ProgramHome.h"
#include "tables/TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace pevo::test {

RestoreFixture::RestoreFixture(bool indexList)
{
    ensureProgramHome();
    if (!indexList) {
        QFile ini(braIniPath(home.home()));
        if (!ini.open(QIODevice::ReadOnly))
            qFatal("cannot read BRA.ini");
        QByteArray kept;
        for (const QByteArray& line : ini.readAll().split('\n'))
            if (!line.toUpper().startsWith("INDEX"))
                kept += line + '\n';
        ini.close();
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(kept) != kept.size())
            qFatal("cannot write BRA.ini");
    }
    QDir().mkpath(backupDir());
    QDir().mkpath(archiveDir());
    store = std::make_unique<TableStore>(live());
}

const QStringList& setTables()
{
    static const QStringList tables{"Pevo.DB",       "PevoViol.DB", "OverFlows.db",
                                    "TolvoViols.DB", "RepMain2.DB", "RepViols2.DB"};
    return tables;
}

void addSubject(TableStore& live, const QString& key, const QString& name, int violations)
{
    addRow(live, QStringLiteral("Pevo"),
           {{"REVKEY", key},
            {"NAME", name},
            {"REVDATE", QDate(2026, 3, 4)},
            {"NOTE", QStringLiteral("007 note of %1\nsecond line").arg(key)},
            {"REVENUE", 1234567.25},
            {"ASSESSED", 4500.5},
            {"GrUnknown", true},
            {"RESERVED1", 42}});
    for (int i = 0; i < violations; ++i)
        addRow(live, QStringLiteral("PevoViol"),
               {{"REVKEY", key},
                {"VKEY", QStringLiteral("%1-V%2").arg(key).arg(i)},
                {"SECTION1_F", QStringLiteral("390.%1").arg(i)},
                {"DESCRIPTN", QStringLiteral("violation %1 of %2").arg(i).arg(name)},
                {"FINES", 100.25 * (i + 1)},
                {"EXTENT", i}});
    addRow(live, QStringLiteral("OverFlows"), {{"Revkey", key}, {"R7A", name}, {"R10D", QDate(2025, 1, 2)}});
    addRow(live, QStringLiteral("RepMain2"), {{"REVKEY", key}, {"NAME", name}});
    addRow(live, QStringLiteral("RepViols2"), {{"REVKEY", key}, {"VKEY", key + QStringLiteral("-R")}});
    addRow(live, QStringLiteral("TolvoViols"), {{"REVKEY", key}, {"VKEY", key + QStringLiteral("-T")}});
}

QStringList tableRows(const QString& file, const QStringList& leftOut, const QString& key)
{
    TableFile f(file, TableFile::Access::ReadOnly);
    const QString table = f.tableName(QFileInfo(file).completeBaseName());
    QStringList quotedColumns;
    for (const QString& c : f.columns(table))
        if (!leftOut.contains(c, Qt::CaseInsensitive))
            quotedColumns << QStringLiteral("quote(%1)").arg(quoted(c));
    const QString where = key.isEmpty() ? QString() : QStringLiteral("WHERE REVKEY = ?");
    QSqlQuery q = f.run(QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY rowid")
                            .arg(quotedColumns.join(QStringLiteral("||'|'||")), quoted(table), where),
                        key.isEmpty() ? QVariantList() : QVariantList{key});
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    return rows;
}

BraConfig RestoreFixture::config() const { return readBraConfig(home.home()); }

void RestoreFixture::archive(const QString& setFolder, const QStringList& keys, const QDateTime& when, bool zip)
{
    RecordingInteraction quiet; // the arranging run's notices are not the test's
    BackupRun run(config(), BraMode::Archive, *store, home.home(), quiet);
    run.destination = setFolder;
    run.compress = zip;
    run.now = [when] { return when; };
    run.freeSpace = [](const QString&) { return qint64(1) << 40; };
    if (run.Run(keys) != keys.size())
        qFatal("the arranging archive run failed: %s", qPrintable(quiet.kindsAndTexts().join(QLatin1Char(' '))));
    store->detachAll();
}

void RestoreFixture::backUp(const QString& setFolder, const QString& key, const QString& name, int violations,
                            const QString& time, const QString& date)
{
    addSubject(*store, key, name, violations);
    archive(setFolder, {key},
            QDateTime(QDate::fromString(date, Qt::ISODate), QTime::fromString(time, QStringLiteral("HH:mm"))));
}

} // namespace pevo::test
