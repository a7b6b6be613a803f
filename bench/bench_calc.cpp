// Time of one fine calculation over an assessment of 200 violations, as a ratio to a plain
// SQLite pass that updates the same 200 rows in one transaction, both measured in this run.
#include "BenchAssessment.h"
#include "calc/FineCalculation.h"
#include "calc/OpenForCalculation.h"
#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "paths/DataFolder.h"
#include "schema/CaseFields.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

namespace P = pevo::fields::Pevo;

constexpr int kViolations = 200;
constexpr double kTarget = 3.0;
const QString kKey = QStringLiteral("BENCH-1");
constexpr int kHistory[2] = {10, 0};

// The same 200 rows and values, written by hand through one prepared statement.
double plainPass(const QString& file, const QList<QVariantList>& rows)
{
    const QString name = QStringLiteral("bench-plain");
    double ms = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(file));
        QSqlQuery q(db);
        // The settings the table layer uses, so both sides pay for the same durability.
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        QElapsedTimer t;
        t.start();
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral("UPDATE PevoViol SET EXTENT = ?, FINES = ?, InitFine = ?, MinFine = ?, MaxFine = ?, "
                                 "PevoMin = ?, DOCUMENTED = ?, Statutory = ?, ViolNotes = ? WHERE rowid = ?"));
        for (const QVariantList& r : rows) {
            for (const QVariant& v : r)
                q.addBindValue(v);
            if (!q.exec())
                qFatal("update: %s", qPrintable(q.lastError().text()));
        }
        if (!q.exec(QStringLiteral("COMMIT")))
            qFatal("commit: %s", qPrintable(q.lastError().text()));
        ms = t.nsecsElapsed() / 1e6;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ms;
}

QList<QVariantList> storedRows(const QString& file)
{
    const QString name = QStringLiteral("bench-read");
    QList<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT EXTENT, FINES, InitFine, MinFine, MaxFine, PevoMin, DOCUMENTED, Statutory, "
                              "ViolNotes, rowid FROM PevoViol ORDER BY rowid"));
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < 10; ++i)
                r << q.value(i);
            rows << r;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 21;
    if (argc > 1)
        rounds = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Data"));
    pevo::createDataFolder(folder);
    pevo::bench::makeAssessment(folder, kKey, kViolations);

    // The assessment open as the Fine page has it.
    pevo::TableStore store(folder);
    pevo::ProgramState state;
    pevo::bench::Silent ui;
    pevo::TfdmPevo dm(store, state, ui);
    dm.fdmPevoCreate();
    pevo::openForCalculation(dm, kKey);

    // Every round changes the subject's history score, so every penalty changes and every
    // violation is written: the recalculation after the user changed something, at its dearest.
    const auto setHistory = [&dm](int score) {
        dm.tPevo.edit();
        dm.tPevo.setValue(P::HISTORYS, score);
        dm.tPevo.post();
    };
    const QString violFile = store.filePath(QStringLiteral("PevoViol"));
    QList<QVariantList> rows[2];
    for (int k : {0, 1}) { // warm-up; also gives the values the plain pass writes
        setHistory(kHistory[k]);
        pevo::CalculateAssessmentFines(dm);
        rows[k] = storedRows(violFile);
        if (rows[k].size() != kViolations)
            qFatal("expected %d violations, found %d", kViolations, int(rows[k].size()));
    }
    if (rows[0] == rows[1])
        qFatal("the two history scores give the same penalties");
    // The plain pass works on its own copy of the table, so that it too changes every row each
    // round: SQLite skips writing a row whose new values equal the stored ones.
    const QString plainFile = dir.filePath(QStringLiteral("PevoViol-plain.DB"));
    if (!QFile::copy(violFile, plainFile))
        qFatal("cannot copy %s", qPrintable(violFile));

    QList<double> engine, plain;
    for (int i = 0; i < rounds; ++i) {
        const int k = i % 2;
        // Alternating keeps both sides under the same disk and cache conditions.
        plain << plainPass(plainFile, rows[k]);
        setHistory(kHistory[k]);
        QElapsedTimer t;
        t.start();
        pevo::CalculateAssessmentFines(dm);
        engine << t.nsecsElapsed() / 1e6;
    }
    const double e = median(engine), p = median(plain), ratio = e / p;
    QTextStream out(stdout);
    out << "Fine calculation, one assessment of " << kViolations << " violations, median of " << rounds << " rounds\n"
        << "  calculation:       " << QString::number(e, 'f', 2)
        << " ms (reduction ran: " << (state.results.FinesReduced || state.results.NotReducible ? "yes" : "no") << ")\n"
        << "  plain SQLite pass: " << QString::number(p, 'f', 2) << " ms (200 rows updated in one transaction)\n"
        << "  ratio:             " << QString::number(ratio, 'f', 2) << " (target at most "
        << QString::number(kTarget, 'f', 0) << ")  " << (ratio <= kTarget ? "met" : "MISSED") << '\n';
    return ratio <= kTarget ? 0 : 1;
}
