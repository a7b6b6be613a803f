// Cost against the stored history: the same work in a data folder of N assessments and in one of
// 10, each measured in a fresh child process, printed side by side as the ratio big/small.
//
//   pevo-bench-scale [N] [--rounds R] [--keep DIR]
//
// --keep reuses (or makes once) the two folders under DIR, since making 100,000 assessments
// takes a while. The child mode `--measure FOLDER` is what the parent runs for each folder.
#include "BenchAssessment.h"
#include "calc/FineCalculation.h"
#include "calc/OpenForCalculation.h"
#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "lifecycle/Lifecycle.h"
#include "paths/DataFolder.h"
#include "schema/CaseFields.h"
#include "shell/PevoMain.h"
#include "shell/ReviewConnection.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

namespace P = pevo::fields::Pevo;
namespace V = pevo::fields::PevoViol;
namespace O = pevo::fields::OverFlows;

// History keys begin with A or Z, so in sort order they fall on both sides of this key.
const QString kKey = QStringLiteral("BENCH-1");
// Each history copy takes 1 to 12 of these 20 violations.
constexpr int kViolations = 20;
// The big folder is clamped in main to at least one more than this.
constexpr int kSmall = 10;
// Every measure's big/small ratio must stay at or under this.
constexpr double kTarget = 1.5;

// Exits with 1, so a child that fails shows the parent a nonzero exit code.
[[noreturn]] void fail(const QString& what)
{
    QTextStream(stderr) << what << '\n';
    std::exit(1);
}

// The measured assessment and the OverFlows row every assessment has.
void makeTemplate(const QString& folder)
{
    pevo::bench::makeAssessment(folder, kKey, kViolations);
    pevo::TableStore store(folder);
    // The OverFlows row gets only its key; every other field keeps its default.
    pevo::Dataset over(store, QStringLiteral("over"));
    over.setTableName(QStringLiteral("OverFlows"));
    over.open();
    over.append();
    over.setValue(O::Revkey, kKey);
    over.post();
}

// Columns of a table file that a copy of a row takes over (an autoincrement key is left to SQLite).
QStringList copiedColumns(QSqlDatabase& db, const QString& schema, const QString& table)
{
    // table_info rows give the name in column 1, the declared type in column 2 and the primary-key
    // position in column 5; an INTEGER primary-key column is skipped so SQLite assigns it.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table)))
        fail(q.lastError().text());
    QStringList cols;
    while (q.next())
        if (!(q.value(5).toInt() > 0
              && q.value(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0))
            cols << QLatin1Char('"') + q.value(1).toString() + QLatin1Char('"');
    return cols;
}

// The history: copies of the measured assessment with 1 to 12 of its violations each (about 6.5
// on average, as in an office's real folder), keys on both sides of the measured one.
void addHistory(const QString& folder, int count)
{
    // A named connection, closed and removed after the block so that no QSqlDatabase copy outlives
    // removeDatabase.
    const QString name = QStringLiteral("bench-history");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // The PevoViol file is the main schema; Pevo and OverFlows are attached under their own
        // table names, which become their schema names.
        db.setDatabaseName(pevo::TableStore(folder).filePath(QStringLiteral("PevoViol")));
        if (!db.open())
            fail(db.lastError().text());
        QSqlQuery q(db);
        const auto run = [&q](const QString& sql) {
            if (!q.exec(sql))
                fail(sql + QStringLiteral(": ") + q.lastError().text());
        };
        for (const QString& t : {QStringLiteral("Pevo"), QStringLiteral("OverFlows")})
            run(QStringLiteral("ATTACH DATABASE '%1' AS %2").arg(pevo::TableStore(folder).filePath(t), t));
        const QStringList pevoCols = copiedColumns(db, QStringLiteral("Pevo"), QStringLiteral("Pevo"));
        const QStringList violCols = copiedColumns(db, QStringLiteral("main"), QStringLiteral("PevoViol"));
        const QStringList overCols = copiedColumns(db, QStringLiteral("OverFlows"), QStringLiteral("OverFlows"));
        // The template rows are copied from small temporary tables, so each copy costs the same.
        for (const QString& t : {QStringLiteral("Pevo"), QStringLiteral("OverFlows"), QStringLiteral("PevoViol")}) {
            q.prepare(QStringLiteral("CREATE TEMP TABLE tmpl_%1 AS SELECT * FROM %1 WHERE REVKEY = ?").arg(t));
            q.addBindValue(kKey);
            if (!q.exec())
                fail(q.lastError().text());
        }
        // Replaces the key column in the select list with a placeholder, so every copy takes all
        // template fields but the key: ("A","REVKEY","B") becomes SELECT "A",?,"B" FROM tmpl_Pevo.
        const auto copySql = [](const QString& into, const QStringList& cols, const QString& keyCol,
                                const QString& tail) {
            QStringList picked = cols;
            picked.replace(cols.indexOf(QLatin1Char('"') + keyCol + QLatin1Char('"')), QStringLiteral("?"));
            return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM tmpl_%1 %4")
                .arg(into, cols.join(QLatin1Char(',')), picked.join(QLatin1Char(',')), tail);
        };
        // All copies go into one transaction, so the history is written in a single commit.
        run(QStringLiteral("BEGIN"));
        QSqlQuery pevoCopy(db), violCopy(db), overCopy(db);
        pevoCopy.prepare(copySql(QStringLiteral("Pevo"), pevoCols, P::REVKEY, QString()));
        overCopy.prepare(copySql(QStringLiteral("OverFlows"), overCols, O::Revkey, QString()));
        violCopy.prepare(
            copySql(QStringLiteral("PevoViol"), violCols, V::REVKEY, QStringLiteral("ORDER BY VKEY LIMIT ?")));
        for (int i = 0; i < count; ++i) {
            // Keys are A or Z plus the index padded to seven digits: i = 0 gives A0000000, i = 1
            // gives Z0000001.
            const QString key =
                QStringLiteral("%1%2").arg(i % 2 ? QLatin1Char('Z') : QLatin1Char('A')).arg(i, 7, 10, QLatin1Char('0'));
            for (QSqlQuery* c : {&pevoCopy, &overCopy}) {
                c->bindValue(0, key);
                if (!c->exec())
                    fail(c->lastError().text());
            }
            violCopy.bindValue(0, key);
            // Because 7 and 12 share no factor, every 12 consecutive indexes give each count from
            // 1 to 12 once (i = 0, 1, 2 give 1, 8, 3), averaging 6.5.
            violCopy.bindValue(1, 1 + (i * 7) % 12);
            if (!violCopy.exec())
                fail(violCopy.lastError().text());
        }
        run(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A data folder of `assessments` assessments, the measured one among them; reused when complete.
QString dataFolder(const QString& parent, int assessments)
{
    // Each folder has a Data-N.complete marker beside it, written only after the folder is fully
    // built.
    const QString folder = QDir(parent).filePath(QStringLiteral("Data-%1").arg(assessments));
    const QString done = folder + QStringLiteral(".complete");
    if (QFile::exists(done))
        return folder;
    // Without the marker, whatever is left of an interrupted build is deleted and rebuilt from
    // scratch.
    QDir(folder).removeRecursively();
    pevo::createDataFolder(folder);
    makeTemplate(folder);
    // The template plus assessments − 1 copies make exactly `assessments` assessments.
    addHistory(folder, assessments - 1);
    QFile(done).open(QIODevice::WriteOnly);
    return folder;
}

// Reads the VmHWM line of /proc/self/status, the process's peak resident size in kB: "VmHWM:
// 123456 kB" gives 123456; 0 when no such line is found.
qint64 peakKilobytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Restarting after each reading lets consecutive calls time consecutive phases.
double msSince(QElapsedTimer& t)
{
    const double ms = t.nsecsElapsed() / 1e6;
    t.restart();
    return ms;
}

// Child: start-up to the main window's state, opening the measured assessment as the Open command
// and the violation pages do, one recalculation after a change, and the process's peak memory.
int measure(int argc, char** argv, const QString& folder)
{
    // The child always runs offscreen, whatever the caller set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QJsonObject out;
    QElapsedTimer t;
    t.start();
    pevo::TableStore store(folder);
    pevo::ProgramState state;
    pevo::bench::Silent ui;
    pevo::TfdmPevo dm(store, state, ui);
    dm.fdmPevoCreate();
    pevo::NoReviewConnection review;
    pevo::TfPevo window(&dm, state, ui);
    window.setReviewConnection(&review);
    window.show();
    // Start-up time covers the store, data module, window and one pass of events.
    QCoreApplication::processEvents();
    out[QStringLiteral("startup")] = msSince(t);

    pevo::Lifecycle life(dm);
    life.OpenAssessment(kKey);
    dm.tPevoViol.setFilter({{V::REVKEY, kKey}});
    if (!dm.tPevoViol.isOpen())
        dm.tPevoViol.open();
    // The filter selects only the measured key, so history copies under other keys must not change
    // this count.
    if (dm.tPevoViol.recordCount() != kViolations)
        fail(QStringLiteral("expected %1 violations, found %2").arg(kViolations).arg(dm.tPevoViol.recordCount()));
    out[QStringLiteral("open")] = msSince(t);

    pevo::openForCalculation(dm, kKey);
    dm.tPevo.edit();
    // Flipping whatever is stored, 10 to 0 and anything else to 10, makes the input differ from
    // the stored one, so the recalculation has work to do.
    dm.tPevo.setValue(P::HISTORYS, dm.tPevo.integer(P::HISTORYS) == 10 ? 0 : 10);
    dm.tPevo.post();
    // Restarting here keeps opening and the edit out of the calculation time.
    t.restart();
    pevo::CalculateAssessmentFines(dm);
    out[QStringLiteral("calc")] = msSince(t);
    // Stored in kB; main divides by 1024 for the MB it prints.
    out[QStringLiteral("memory")] = double(peakKilobytes());
    // One compact JSON line; the parent parses only the last line of stdout, so earlier output is
    // ignored.
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Compact) << '\n';
    return 0;
}

// Children run on a program home of their own, never the user's.
void useHome(QProcess& p, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PEVO_HOME"), home);
    env.insert(QStringLiteral("PEVO_CONFIG_DIR"), home + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
}

// Runs this same executable in child mode and waits without a timeout; a crash or nonzero exit
// ends the benchmark with the child's stderr.
QJsonObject runChild(const QString& folder, const QString& home)
{
    QProcess p;
    useHome(p, home);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), folder});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        fail(QStringLiteral("measuring %1 failed: %2").arg(folder, QString::fromLocal8Bit(p.readAllStandardError())));
    return QJsonDocument::fromJson(p.readAllStandardOutput().trimmed().split('\n').last()).object();
}

// Wall time of `pevo-cli calc` of the measured assessment, as an administrator's script runs it.
double cliCalc(const QString& folder, const QString& home)
{
    // The timing includes starting pevo-cli and its exit, not only the calculation.
    QProcess p;
    useHome(p, home);
    QElapsedTimer t;
    t.start();
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pevo-cli")),
            {QStringLiteral("calc"), kKey, QStringLiteral("--data"), folder});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        fail(QStringLiteral("pevo-cli calc in %1 failed: %2")
                 .arg(folder, QString::fromLocal8Bit(p.readAllStandardError())));
    return t.nsecsElapsed() / 1e6;
}

// With 3 rounds this is the middle value; with an even count, the upper of the two middle ones.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Child mode is checked before any application object exists, since measure builds its own
    // QApplication and a process may have only one.
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--measure") == 0)
            return measure(argc, argv, QString::fromLocal8Bit(argv[i + 1]));

    QCoreApplication app(argc, argv);
    int big = 20'000, rounds = 3;
    QString keep;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        // Any argument that is neither option is taken as N, raised to at least kSmall + 1; a
        // non-number reads as 0 and becomes 11.
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else
            big = std::max(kSmall + 1, args[i].toInt());
    }
    // The temporary directory is always made, because it holds the program home even when --keep
    // places the folders elsewhere.
    QTemporaryDir tmp;
    const QString parent = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(parent);
    QTextStream out(stdout);
    out << "Making the data folders (" << big << " and " << kSmall << " assessments)...\n";
    out.flush();
    const QString folders[2] = {dataFolder(parent, big), dataFolder(parent, kSmall)};
    const QString home = tmp.filePath(QStringLiteral("home"));
    QDir().mkpath(home);

    const QStringList measures{QStringLiteral("startup"), QStringLiteral("open"), QStringLiteral("calc"),
                               QStringLiteral("cli"), QStringLiteral("memory")};
    QHash<QString, QList<double>> values[2];
    // Each round measures the big folder then the small one, each child in a fresh process.
    for (int r = 0; r < rounds; ++r)
        for (int f : {0, 1}) { // alternating keeps both under the same load
            const QJsonObject o = runChild(folders[f], home);
            for (const QString& m : measures)
                if (m != QLatin1String("cli"))
                    values[f][m] << o.value(m).toDouble();
            values[f][QStringLiteral("cli")] << cliCalc(folders[f], home);
        }

    const QHash<QString, QString> labels{{QStringLiteral("startup"), QStringLiteral("start-up to the main window  ")},
                                         {QStringLiteral("open"), QStringLiteral("open one assessment (20 viol.)")},
                                         {QStringLiteral("calc"), QStringLiteral("recalculate it               ")},
                                         {QStringLiteral("cli"), QStringLiteral("pevo-cli calc (whole process)")},
                                         {QStringLiteral("memory"), QStringLiteral("peak memory of the window    ")}};
    out << "Median of " << rounds << " rounds, each in a fresh process\n"
        << "                                  " << QString::number(big).rightJustified(10) << "  "
        << QString::number(kSmall).rightJustified(10) << "   ratio\n";
    bool met = true;
    for (const QString& m : measures) {
        const double b = median(values[0][m]), s = median(values[1][m]);
        // When the small median is 0, the ratio is taken as 0 and counts as within the target.
        const double ratio = s > 0 ? b / s : 0;
        met = met && ratio <= kTarget;
        const QString unit = m == QLatin1String("memory") ? QStringLiteral(" MB") : QStringLiteral(" ms");
        // Memory medians are in kB, so they are scaled to MB; times print unchanged.
        const double scale = m == QLatin1String("memory") ? 1.0 / 1024 : 1.0;
        out << "  " << labels[m] << "  " << (QString::number(b * scale, 'f', 1) + unit).rightJustified(10) << "  "
            << (QString::number(s * scale, 'f', 1) + unit).rightJustified(10) << "   " << QString::number(ratio, 'f', 2)
            << (ratio <= kTarget ? "" : "  MISSED") << '\n';
    }
    out << "Target: every ratio at most " << kTarget << ": " << (met ? "met" : "MISSED") << '\n';
    return met ? 0 : 1;
}
