// pevo-cli report: the same report written headless, and its refusals.
#include "CalcFixture.h"
#include "CliRun.h"
#include "ReportFixture.h"
#include "TableRows.h"
#include "TestHome.h"

#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

// Registering these types lets Subject and QList<Violation> be QTest data columns, which
// everyViolationPrintedWhole_data needs.
Q_DECLARE_METATYPE(pevo::test::Subject)
Q_DECLARE_METATYPE(QList<pevo::test::Violation>)

namespace {

// The amounts printed after `label` on the pages, in page order.
QStringList printedAmounts(const QStringList& pages, const QString& label)
{
    // Matches the escaped label, then whitespace, then one token of non-space characters on every
    // page in turn. "Total Penalty Proposed:   $4,250" gives "$4,250". An amount containing a
    // space would be cut at that space.
    QStringList amounts;
    const QRegularExpression after(QRegularExpression::escape(label) + QStringLiteral("\\s+(\\S+)"));
    for (const QString& page : pages)
        for (const QRegularExpressionMatch& m : after.globalMatch(page))
            amounts << m.captured(1);
    return amounts;
}

qint64 dollars(const QString& amount)
{
    // Drops the dollar sign and reads the rest with US English grouping, so "$2,500" gives 2500.
    // QLocale::toLongLong returns 0 when the text is not a number.
    return QLocale(QLocale::English, QLocale::UnitedStates).toLongLong(QString(amount).remove(QLatin1Char('$')));
}

} // namespace

class TstCliReport : public QObject {
    Q_OBJECT
private slots:
    // Seeds Pevo with K1 and a stale report subject row, then checks four things. The command
    // names the PDF in native separators, page one carries the carrier name, no page holds the
    // stale row, and the footer counts every page.
    void writesTheReport()
    {
        TestHome home;
        {
            TableStore store(home.dataFolder());
            addRow(store, QStringLiteral("Pevo"),
                   {{QStringLiteral("REVKEY"), QStringLiteral("K1")},
                    {QStringLiteral("NAME"), QStringLiteral("HARBOR LINE TRUCKING")}});
            // Rows of an earlier print, replaced by the preparation the command runs first.
            addReportSubject(store, QStringLiteral("K1"), {{QStringLiteral("Name"), QStringLiteral("OLD ROW")}});
        }
        const QString pdf = home.path(QStringLiteral("out.pdf"));
        const CliResult r = runCli({QStringLiteral("report"), QStringLiteral("K1"), QStringLiteral("--pdf"), pdf,
                                    QStringLiteral("--data"), home.dataFolder()},
                                   home.configDir());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QString::fromUtf8(r.out).contains(QDir::toNativeSeparators(pdf)));
        const QStringList pages = pdfPages(pdf);
        QVERIFY(!pages.isEmpty());
        QVERIFY(pages[0].contains(QLatin1String("HARBOR LINE TRUCKING")));
        // The pages are joined with form feeds so that one search covers all of them.
        QVERIFY(!pages.join(u'\f').contains(QLatin1String("OLD ROW")));
        QVERIFY(pages[0].contains(QStringLiteral("Page 1 of %1").arg(pages.size())));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("folder"); // relative to the test home; "Data" is the real one
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown key") << "NOPE"
                                     << "home/Data"
                                     << "out.pdf"
                                     << "NOPE";
        QTest::newRow("no data folder") << "K1"
                                        << "missing"
                                        << "out.pdf"
                                        << "missing";
        QTest::newRow("unwritable target") << "K1"
                                           << "home/Data"
                                           << "no-such-folder/out.pdf"
                                           << "no-such-folder";
    }
    // Every refusal exits with 2, names the key, folder or target it balked at, writes no PDF and
    // leaves the data folder's fingerprint unchanged.
    void refusals()
    {
        QFETCH(QString, key);
        QFETCH(QString, folder);
        QFETCH(QString, pdf);
        QFETCH(QString, named);
        TestHome home;
        {
            TableStore store(home.dataFolder());
            for (const char* k : {"K1", "K2"})
                addRow(store, QStringLiteral("Pevo"),
                       {{QStringLiteral("REVKEY"), QString::fromLatin1(k)},
                        {QStringLiteral("NAME"), QStringLiteral("CARRIER")}});
            // Only K1 gets report subject rows; K2 has just a Pevo row.
            addReportSubject(store, QStringLiteral("K1"));
        }
        const QByteArray before = fingerprint(home.dataFolder());
        const CliResult r = runCli({QStringLiteral("report"), key, QStringLiteral("--pdf"), home.path(pdf),
                                    QStringLiteral("--data"), home.path(folder)},
                                   home.configDir());
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(named), qPrintable(r.err));
        QVERIFY(!QFile::exists(home.path(pdf)));
        QCOMPARE(fingerprint(home.dataFolder()), before);
    }

    // Every violation has its own row and block, each amount is printed whole, and the violation
    // totals add up to the total (which is rounded down to tens).
    void everyViolationPrintedWhole_data()
    {
        QTest::addColumn<Subject>("subject");
        QTest::addColumn<QList<Violation>>("violations");
        QTest::addColumn<QStringList>("violationTotals");
        QTest::addColumn<QString>("total");
        // TR01 1,000..2,000: 25 points give 1,250 per count, 75 points 1,750.
        QTest::newRow("section cited twice")
            << Subject{}
            << QList<Violation>{{.type = "TR01", .gravity = 20, .documented = 2, .vkey = "390.001"},
                                {.type = "TR01", .gravity = 70, .documented = 1, .vkey = "390.001"}}
            << QStringList{"$2,500", "$1,750"} << "$4,250";
        // The largest revenue, and 9,999 counts of the highest fatal HM amount (doubled by 177.804):
        // the subject's points lift every count to the top of its range.
        QTest::newRow("largest amounts")
            << Subject{.history = 50, .revenue = 65'000'000'000.0}
            << QList<Violation>{{.type = "HSHP",
                                 .circumstances = 20,
                                 .gravity = 60,
                                 .documented = 9999,
                                 .section1 = "177.804",
                                 .fatal = true},
                                {.type = "HTNK", .circumstances = 20, .gravity = 60, .documented = 9999, .fatal = true}}
            << QStringList{"$4,184,561,502", "$2,092,280,751"} << "$6,276,842,250";
    }
    // First checks the JSON rows of report-data: per-violation DocFine in order, the total and the
    // revenue. Then checks that the printed PDF shows the same amounts.
    void everyViolationPrintedWhole()
    {
        QFETCH(Subject, subject);
        QFETCH(QList<Violation>, violations);
        QFETCH(QStringList, violationTotals);
        QFETCH(QString, total);
        CalcFolder folder;
        folder.addAssessment(QStringLiteral("K1"), subject, violations);

        const CliResult data =
            runCli({QStringLiteral("report-data"), QStringLiteral("K1"), QStringLiteral("--data"), folder.folder()},
                   folder.home.configDir());
        QVERIFY2(data.exitCode == 0, qPrintable(data.err));
        const QJsonObject rows = QJsonDocument::fromJson(data.out).object();
        // The RepViols2 rows are compared by index with the expected totals, so they must come out
        // in the order the violations were added.
        const QJsonArray viols = rows.value(QStringLiteral("RepViols2")).toArray();
        QCOMPARE(viols.size(), violationTotals.size());
        for (qsizetype i = 0; i < viols.size(); ++i)
            QCOMPARE(viols[i].toObject().value(QStringLiteral("DocFine")).toString(), violationTotals[i]);
        const QJsonObject main = rows.value(QStringLiteral("RepMain2")).toObject();
        // Trimmed because the stored total can carry leading spaces, as in " $3,150".
        QCOMPARE(main.value(QStringLiteral("AssPenalty_S")).toString().trimmed(), total);
        // English currency text with no decimals: a revenue of 65,000,000,000 becomes
        // "$65,000,000,000".
        const QString revenueText = QLocale(QLocale::English).toCurrencyString(subject.revenue, QStringLiteral("$"), 0);
        QCOMPARE(main.value(QStringLiteral("G_Revenue")).toString(), revenueText);

        const QString pdf = folder.home.path(QStringLiteral("out.pdf"));
        const CliResult r = runCli({QStringLiteral("report"), QStringLiteral("K1"), QStringLiteral("--pdf"), pdf,
                                    QStringLiteral("--data"), folder.folder()},
                                   folder.home.configDir());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(printedAmounts(pages, QStringLiteral("Total penalty for this violation:")), violationTotals);
        QCOMPARE(printedAmounts(pages, QStringLiteral("Total Penalty Proposed:")), QStringList{total});
        QCOMPARE(printedAmounts(pages, QStringLiteral("Gross Revenue:")), QStringList{revenueText});
        // qint64 because the sums pass 32 bits: 4,184,561,502 + 2,092,280,751 = 6,276,842,253.
        qint64 sum = 0;
        for (const QString& t : violationTotals)
            sum += dollars(t);
        // Rounding down to tens: 6,276,842,253 − 3 = 6,276,842,250, and 2,500 + 1,750 = 4,250
        // stays 4,250.
        QCOMPARE(dollars(total), sum - sum % 10);
    }

    // Where the PDF goes: never over a table file, and a link is replaced, not followed.
    void targets_data()
    {
        QTest::addColumn<QString>("target"); // {data} is the data folder, else relative to the test home
        QTest::addColumn<QString>("before"); // "", "table", "pdf" or "link" to a text file
        QTest::addColumn<int>("exitCode");
        // Any target inside the data folder is refused, even a new file, and so is a table file
        // elsewhere. A link, a new file and an earlier PDF are written over.
        QTest::newRow("Pevo.DB of the data folder") << "{data}/Pevo.DB"
                                                    << "table" << 2;
        QTest::newRow("new file in the data folder") << "{data}/report.pdf"
                                                     << "" << 2;
        QTest::newRow("table file elsewhere") << "copy.db"
                                              << "table" << 2;
        QTest::newRow("link to a text file") << "link.pdf"
                                             << "link" << 0;
        QTest::newRow("new file") << "new.pdf"
                                  << "" << 0;
        QTest::newRow("earlier report") << "old.pdf"
                                        << "pdf" << 0;
    }
    void targets()
    {
        QFETCH(QString, target);
        QFETCH(QString, before);
        QFETCH(int, exitCode);
        TestHome home;
        {
            TableStore store(home.dataFolder());
            addRow(store, QStringLiteral("Pevo"),
                   {{QStringLiteral("REVKEY"), QStringLiteral("K1")},
                    {QStringLiteral("NAME"), QStringLiteral("HARBOR LINE TRUCKING")}});
        }
        // "{data}" is swapped for the data folder; any other target is taken relative to the test
        // home.
        const QString pdf = target.startsWith(QLatin1String("{data}"))
            ? QString(target).replace(QLatin1String("{data}"), home.dataFolder())
            : home.path(target);
        const QString kept = home.path(QStringLiteral("kept.txt"));
        // A failing QVERIFY here returns only from the lambda, but the test is still marked
        // failed.
        const auto put = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        };
        // For the Pevo.DB row the target already exists, so the copy of PevoViol.DB is made only
        // for copy.db.
        if (before == QLatin1String("table") && !QFile::exists(pdf))
            QVERIFY(QFile::copy(QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB")), pdf));
        if (before == QLatin1String("pdf"))
            put(pdf, "%PDF-1.4 an earlier report");
        if (before == QLatin1String("link")) {
            put(kept, "not a report");
            // The target becomes a link to kept.txt, so following it would overwrite that text
            // file.
            QVERIFY(QFile::link(kept, pdf));
        }
        // Both snapshots are taken after the setup, so they describe the state just before the
        // run.
        const QByteArray data = fingerprint(home.dataFolder());
        const auto bytes = [](const QString& file) {
            QFile f(file);
            // An unopenable or missing file reads as empty, so a target that never existed
            // compares equal to one still missing.
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray old = bytes(pdf);

        const CliResult r = runCli({QStringLiteral("report"), QStringLiteral("K1"), QStringLiteral("--pdf"), pdf,
                                    QStringLiteral("--data"), home.dataFolder()},
                                   home.configDir());
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        // On refusal the message names the target file, the target's bytes are unchanged and the
        // data folder is untouched. On success the target is a real file, no longer a link,
        // holding the report.
        if (exitCode != 0) {
            QVERIFY2(r.err.contains(QFileInfo(pdf).fileName()), qPrintable(r.err));
            QCOMPARE(bytes(pdf), old);
            QCOMPARE(fingerprint(home.dataFolder()), data);
        } else {
            QVERIFY(!QFileInfo(pdf).isSymLink());
            const QStringList pages = pdfPages(pdf);
            QVERIFY(!pages.isEmpty() && pages[0].contains(QLatin1String("HARBOR LINE TRUCKING")));
        }
        // The link's old destination must keep its text, which shows that the link was replaced
        // rather than written through.
        if (before == QLatin1String("link"))
            QCOMPARE(bytes(kept), QByteArray("not a report"));
        // Nothing half written is left beside the target.
        QCOMPARE(QDir(QFileInfo(pdf).path())
                     .entryList({u'.' + QFileInfo(pdf).fileName() + u'*'}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void usage()
    {
        TestHome home;
        // Without --pdf the command exits with 2, and its usage text shows the option.
        const CliResult r = runCli({QStringLiteral("report"), QStringLiteral("K1")}, home.configDir());
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(QLatin1String("--pdf FILE")));
    }
};

QTEST_GUILESS_MAIN(TstCliReport)
#include "tst_clireport.moc"
