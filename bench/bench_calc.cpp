// Time of one fine calculation over an assessment of 200 violations, as a ratio to a plain
// SQLite pass that updates the same 200 rows in one transaction, both measured in this run.
#include "calc/CaseFlagsFromRecord.h"
#include "calc/FineCalculation.h"
#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "paths/DataFolder.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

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

constexpr int kViolations = 200;
constexpr double kTarget = 3.0;
const QString kKey = QStringLiteral("BENCH-1");
constexpr int kHistory[2] = {10, 0};

class Silent : public pevo::UserInteraction {
public:
    void ShowMessageKind(const QString&, const QString&) override {}
    bool AskMessageKind(const QString&, const QString&) override { return false; }
    void QuikMsg(const QString&, double) override {}
};

// An assessment whose total is far above the least cap, so the reduction step runs too.
void makeAssessment(const QString& folder)
{
    pevo::TableStore store(folder);
    pevo::Dataset pevo(store, QStringLiteral("pevo"));
    pevo.setTableName(QStringLiteral("Pevo"));
    pevo.open();
    pevo.append();
    pevo.setValue(QStringLiteral("REVKEY"), kKey);
    pevo.setValue(QStringLiteral("NAME"), QStringLiteral("BENCHMARK CARRIER"));
    pevo.setValue(QStringLiteral("REVTYPE"), QStringLiteral("C"));
    pevo.setValue(QStringLiteral("CASETYPE"), QStringLiteral("B"));
    pevo.setValue(QStringLiteral("HISTORYS"), 10);
    pevo.setValue(QStringLiteral("REVENUE"), 2'000'000.0);
    pevo.setValue(QStringLiteral("SBREFA"), false);
    pevo.setValue(QStringLiteral("RESERVED4"), QStringLiteral("0"));
    pevo.post();

    const QStringList types{QStringLiteral("NDRV"), QStringLiteral("NVEH"), QStringLiteral("NHOS"), QStringLiteral("RKCL"),
                            QStringLiteral("NINS"), QStringLiteral("HPKG"), QStringLiteral("HTRN"), QStringLiteral("OMCS")};
    pevo::Dataset viol(store, QStringLiteral("viol"));
    viol.setTableName(QStringLiteral("PevoViol"));
    viol.open();
    pevo::TableStore::Transaction tx(store, {QStringLiteral("PevoViol")});
    for (int i = 0; i < kViolations; ++i) {
        viol.append();
        viol.setValue(QStringLiteral("REVKEY"), kKey);
        viol.setValue(QStringLiteral("VKEY"), QStringLiteral("39%1").arg(i, 4, 10, QLatin1Char('0')));
        viol.setValue(QStringLiteral("VIOLTYPE"), types[i % types.size()]);
        viol.setValue(QStringLiteral("CIRCUMSTANCES"), i % 20);
        viol.setValue(QStringLiteral("Gravity"), (i % 7) * 10);
        viol.setValue(QStringLiteral("Gravity_Fatal"), i % 23 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
        viol.setValue(QStringLiteral("222"), i % 31 == 0);
        viol.setValue(QStringLiteral("Zero"), i % 37 == 0);
        viol.setValue(QStringLiteral("VIOLDSCV"), 1 + i % 9);
        viol.setValue(QStringLiteral("VIOLCHKD"), 20);
        viol.setValue(QStringLiteral("DOCUMENTED"), 1 + i % 3);
        viol.setValue(QStringLiteral("SECTION1_F"), i % 11 == 0 ? QStringLiteral("177.804") : QStringLiteral("390.5"));
        viol.setValue(QStringLiteral("FINES"), -1);
        viol.post();
    }
    tx.commit();
}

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
    makeAssessment(folder);

    // The assessment open as the Fine page has it.
    pevo::TableStore store(folder);
    pevo::ProgramState state;
    Silent ui;
    pevo::TfdmPevo dm(store, state, ui);
    dm.fdmPevoCreate();
    pevo::openForCalculation(dm, kKey);

    // Every round changes the subject's history score, so every penalty changes and every
    // violation is written: the recalculation after the user changed something, at its dearest.
    const auto setHistory = [&dm](int score) {
        dm.tPevo.edit();
        dm.tPevo.setValue(QStringLiteral("HISTORYS"), score);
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
        << "  calculation:       " << QString::number(e, 'f', 2) << " ms (reduction ran: "
        << (state.results.FinesReduced || state.results.NotReducible ? "yes" : "no") << ")\n"
        << "  plain SQLite pass: " << QString::number(p, 'f', 2) << " ms (200 rows updated in one transaction)\n"
        << "  ratio:             " << QString::number(ratio, 'f', 2) << " (target at most "
        << QString::number(kTarget, 'f', 0) << ")  " << (ratio <= kTarget ? "met" : "MISSED") << '\n';
    return ratio <= kTarget ? 0 : 1;
}
