// Cost of building the assessment report against its number of violations: the report rows read,
// laid out and written as PDF for 200 and for 2,000 violations. The cost per violation should not
// grow with the report.
//
//   pevo-bench-report [ROUNDS]
#include "paths/DataFolder.h"
#include "reportlayout/ReportPdf.h"
#include "reportlayout/TdmReport.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr double kTarget = 1.5; // per-violation cost at 2,000 against 200
// The break written into the text fields below: a newline followed by a carriage return, in that
// order.
const QString kBreak = QStringLiteral("\n\r");

// Adds one RepMain2 header row and `violations` RepViols2 rows under `key`; main calls it once per
// size on the same folder, so each size lives under its own key.
void makeRows(const QString& folder, const QString& key, int violations)
{
    pevo::TableStore store(folder);
    pevo::Dataset main(store, QStringLiteral("main"));
    main.setTableName(QStringLiteral("RepMain2"));
    main.open();
    main.append();
    main.setValue(QStringLiteral("Revkey"), key);
    main.setValue(QStringLiteral("HorSorBoth"), QStringLiteral("B"));
    main.setValue(QStringLiteral("Name"), QStringLiteral("BENCH CARRIER"));
    main.setValue(QStringLiteral("Casenum"), QStringLiteral("BE12345678CH1234"));
    main.setValue(QStringLiteral("SubjectText"), QStringLiteral("Gross Revenue Cap =  $100,000") + kBreak);
    main.setValue(QStringLiteral("CriteriaText"), QStringLiteral("SUBJECT CRITERIA AND POINTS"));
    main.post();

    // Only the violation rows go through this transaction; the header row above was already posted
    // on its own.
    pevo::TableStore::Transaction change(store, {QStringLiteral("RepViols2")});
    pevo::Dataset v(store, QStringLiteral("viols"));
    v.setTableName(QStringLiteral("RepViols2"));
    v.open();
    // Alternating groups fill both halves evenly: 200 violations give 100 in each group.
    const QString groups[] = {QStringLiteral("Brevan Violations"), QStringLiteral("HM Violations")};
    for (int i = 0; i < violations; ++i) {
        v.append();
        v.setValue(QStringLiteral("REVKEY"), key);
        v.setValue(QStringLiteral("ViolGroup"), groups[i % 2]);
        // VKEY is padded to six digits (V000042), while SECTION1_F is not (392.42), so section
        // numbers differ in length across rows.
        v.setValue(QStringLiteral("VKEY"), QStringLiteral("V%1").arg(i, 6, 10, QLatin1Char('0')));
        v.setValue(QStringLiteral("SECTION1_F"), QStringLiteral("392.%1").arg(i));
        v.setValue(QStringLiteral("RecFine"), QStringLiteral("$5,170"));
        v.setValue(QStringLiteral("DOCUMENTED"), QStringLiteral("3"));
        v.setValue(QStringLiteral("DocFine"), QStringLiteral("$15,510"));
        v.setValue(QStringLiteral("Special"), QStringLiteral("High (3 Discovered out of 12 Checked = 25%)"));
        v.setValue(QStringLiteral("DESCRIPTN"),
                   QStringLiteral("Failing to keep the records the rule requires for "
                                  "every driver used in the review period."));
        v.setValue(QStringLiteral("CIRCUMSTANCES"), QStringLiteral("No aggravating circumstances"));
        v.setValue(QStringLiteral("GRAVITY"), QStringLiteral("Moderate risk to safety"));
        v.setValue(QStringLiteral("MaxFine"), 11000.0);
        v.setValue(QStringLiteral("MinFine"), 1000.0);
        v.setValue(QStringLiteral("PevoMin"), 400.0);
        v.setValue(QStringLiteral("CriteriaScore"), QStringLiteral("37%"));
        v.setValue(QStringLiteral("InitFine"), 5170);
        // Each violation's text holds several breaks and a 20-space indent, so every row carries
        // multi-line text for the layout to place.
        v.setValue(QStringLiteral("CalculationText"),
                   kBreak + QStringLiteral("Calculated Fine = [(11000 - 1000) x 37% + 1000] x (1 + 10%) = 5170")
                       + kBreak + QString(20, QLatin1Char(' ')) + QStringLiteral("Penalty Range = 11000 - 1000 = 10000")
                       + kBreak);
        v.post();
    }
    change.commit();
}

// Median milliseconds of reading, laying out and writing the report of `key`.
double measure(const QString& folder, const QString& key, int rounds, int* pages)
{
    // The store is opened once, but the report rows are read again inside every round, so reading
    // is part of each timing.
    pevo::TableStore store(folder);
    QList<double> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        // Only the first part of the second argument is set; the other two stay empty.
        pevo::report::TdmReport rep(pevo::report::readReportRows(store, key),
                                    {QStringLiteral("Agency"), QString(), {}});
        rep.layout();
        // QFileInfo(folder).absolutePath() is the folder's parent, so the PDF lands beside Data in
        // the temporary directory and is overwritten each round.
        pevo::report::writeReportPdf(rep, QFileInfo(folder).absolutePath() + QStringLiteral("/bench.pdf"), folder);
        // The time covers reading, layout and PDF writing together; the page count kept is the
        // last round's.
        times << double(t.nsecsElapsed()) / 1e6;
        *pages = rep.pageCount();
    }
    // With 5 rounds the median is index 2, the third fastest; with an even count it takes the
    // upper of the two middle values.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Forces the offscreen platform only when none is set, so the benchmark runs without a display
    // while a chosen platform is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Rounds default to 5 and are at least 1, so measure always has a time to take the median of.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Data"));
    pevo::createDataFolder(folder);
    const int sizes[] = {200, 2000};
    double perViolation[2] = {0, 0};
    QTextStream out(stdout);
    for (int i = 0; i < 2; ++i) {
        const QString key = QStringLiteral("BENCH-%1").arg(sizes[i]);
        makeRows(folder, key, sizes[i]);
        int pages = 0;
        const double ms = measure(folder, key, rounds, &pages);
        // Cost per violation: 40 ms over 200 gives 0.2 ms, 500 ms over 2,000 gives 0.25 ms.
        perViolation[i] = ms / sizes[i];
        out << sizes[i] << " violations: " << pages << " pages, " << QString::number(ms, 'f', 1) << " ms, "
            << QString::number(perViolation[i], 'f', 3) << " ms per violation\n";
    }
    // With the numbers above, 0.25 / 0.2 = 1.25, within the 1.5 target.
    const double ratio = perViolation[1] / perViolation[0];
    out << "per-violation cost at 2,000 against 200: " << QString::number(ratio, 'f', 2)
        << (ratio <= kTarget ? " (target met)\n" : " (target missed)\n");
    // The exit code reports the target, so a script can fail on a missed one.
    return ratio <= kTarget ? 0 : 1;
}
