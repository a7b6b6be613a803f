// Backup and restore of many assessments against plain file tools. A data folder of N assessments
// of 20 violations each is backed up whole into a fresh set and packed (BackupRun, as
// `pevo-cli backup DEST KEY... --zip` runs it), archived into another, then restored from that
// set (RestoreRun, as `pevo-cli restore`). The reference is `cp -r` of the data folder's
// tables, `zip -r` of the copy and `sync`: what moving the same bytes costs without any check.
//
//   pevo-bench-backup [N]     N assessments (1,000 when not given)
//
// Target: backup and restore each take at most 3 times the reference (archive is shown beside).
#include "BenchAssessment.h"
#include "backup/BackupRun.h"
#include "backup/BraConfig.h"
#include "backup/RestoreRun.h"
#include "paths/DataFolder.h"
#include "tables/TableFile.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr double kTarget = 3.0;
const QStringList kTables{QStringLiteral("Pevo.DB"),      QStringLiteral("PevoViol.DB"),
                          QStringLiteral("OverFlows.db"), QStringLiteral("TolvoViols.DB"),
                          QStringLiteral("RepMain2.DB"),  QStringLiteral("RepViols2.DB")};

[[noreturn]] void fail(const QString& what)
{
    QTextStream(stderr) << what << '\n';
    std::exit(1);
}

// Messages are counted, not shown: a benchmark has nobody to answer.
class QuietInteraction : public pevo::UserInteraction {
public:
    void ShowMessageKind(const QString& text, pevo::MessageKind kind) override
    {
        if (kind == pevo::MessageKind::Error)
            fail(text);
    }
    bool AskMessageKind(const QString&, pevo::MessageKind) override { return true; }
    bool AskToDestroy(const QString&, pevo::MessageKind, const QString&) override { return true; }
    void QuikMsg(const QString&, double) override { }
};

// The template subject's rows of each table copied under N keys, every field but the autoinc ones.
void multiply(const QString& folder, int n)
{
    for (const QString& file : kTables) {
        pevo::TableFile t(QDir(folder).filePath(file));
        const QString table = t.tableName(QFileInfo(file).completeBaseName());
        QStringList columns;
        QStringList values;
        for (const pevo::FieldDef& f : pevo::declaredFields(t.database(), QStringLiteral("main"), table)) {
            if (f.type == pevo::FieldType::AutoInc)
                continue;
            columns << pevo::quoted(f.name);
            values << (f.name.compare(QLatin1String("REVKEY"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("'K' || n.i")
                           : QStringLiteral("s.") + pevo::quoted(f.name));
        }
        t.run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO %2 (%3) SELECT %4 FROM n, %2 AS s WHERE s.\"REVKEY\" = 'TEMPLATE' "
                             "ORDER BY n.i, s.rowid")
                  .arg(n)
                  .arg(pevo::quoted(table), columns.join(QLatin1String(", ")), values.join(QLatin1String(", "))));
        t.run(QStringLiteral("DELETE FROM %1 WHERE \"REVKEY\" = 'TEMPLATE'").arg(pevo::quoted(table)));
    }
}

qint64 reference(const QString& data, const QString& work)
{
    QStringList files;
    for (const QString& f : kTables)
        files << QDir(data).filePath(f);
    const QString copy = QDir(work).filePath(QStringLiteral("ref"));
    QDir().mkpath(copy);
    QElapsedTimer t;
    t.start();
    if (QProcess::execute(QStringLiteral("cp"), QStringList{QStringLiteral("-r")} + files + QStringList{copy}) != 0
        || QProcess::execute(QStringLiteral("sh"),
                             {QStringLiteral("-c"), QStringLiteral("cd '%1' && zip -qr ref.zip ref").arg(work)})
            != 0
        || QProcess::execute(QStringLiteral("sync"), {}) != 0)
        fail(QStringLiteral("The reference (cp, zip, sync) failed; install zip."));
    return t.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    if (n < 1)
        fail(QStringLiteral("usage: pevo-bench-backup [N]"));
    QTemporaryDir work;
    const QString home = work.filePath(QStringLiteral("home"));
    const QString data = work.filePath(QStringLiteral("Data"));
    const QString set = work.filePath(QStringLiteral("set"));
    QDir().mkpath(home);
    QDir().mkpath(set);
    QFile::copy(QStringLiteral(PEVO_SOURCE_DIR "/data/BRA.ini"), QDir(home).filePath(QStringLiteral("BRA.ini")));
    QFile::copy(QStringLiteral(PEVO_SOURCE_DIR "/data/Ver.Txt"), QDir(home).filePath(QStringLiteral("Ver.Txt")));
    pevo::createDataFolder(data);
    pevo::bench::makeAssessment(data, QStringLiteral("TEMPLATE"), 20);
    multiply(data, n);
    QStringList keys;
    for (int i = 1; i <= n; ++i)
        keys << QStringLiteral("K%1").arg(i);

    const qint64 ref = reference(data, work.path());
    QuietInteraction ui;
    pevo::BraConfig config = pevo::readBraConfig(home);
    config.restoreDir = data;
    const auto timed = [&](pevo::BraMode mode, const QString& destination) {
        QDir().mkpath(destination);
        pevo::TableStore store(data);
        pevo::BackupRun run(config, mode, store, home, ui);
        run.destination = destination;
        QElapsedTimer t;
        t.start();
        if (run.Run(keys) != n)
            fail(QStringLiteral("The run did not take every subject."));
        return t.elapsed();
    };
    const qint64 backup = timed(pevo::BraMode::Backup, work.filePath(QStringLiteral("backup")));
    const qint64 archive = timed(pevo::BraMode::Archive, set);
    qint64 restore = 0;
    {
        pevo::TableStore store(data);
        pevo::RestoreRun run(config, store, ui, home);
        const auto listing = run.listing(set, true);
        QElapsedTimer t;
        t.start();
        if (run.RestoreSelected(set, listing, keys).restored.size() != n)
            fail(QStringLiteral("The restore did not bring every subject back."));
        restore = t.elapsed();
    }
    QTextStream out(stdout);
    out << n << " assessments of 20 violations\n"
        << "reference (cp -r, zip -r, sync): " << ref << " ms\n"
        << "backup with zip:                 " << backup << " ms (" << double(backup) / double(ref) << " x)\n"
        << "archive with zip:                " << archive << " ms (" << double(archive) / double(ref) << " x)\n"
        << "restore:                         " << restore << " ms (" << double(restore) / double(ref) << " x)\n";
    const bool met = backup <= kTarget * double(ref) && restore <= kTarget * double(ref);
    out << (met ? "target met" : "target missed") << " (at most " << kTarget << " x each)\n";
    return met ? 0 : 1;
}
