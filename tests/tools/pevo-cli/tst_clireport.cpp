// pevo-cli report: the same report written headless, and its refusals.
#include "CalcFixture.h"
#include "CliRun.h"
#include "ReportFixture.h"
#include "TableRows.h"
#include "TestHome.h"

#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

Q_DECLARE_METATYPE(pevo::test::Subject)
Q_DECLARE_METATYPE(QList<pevo::test::Violation>)

namespace {

// The amounts printed after `label` on the pages, in page order.
QStringList printedAmounts(const QStringList& pages, const QString& label)
{
    QStringList amounts;
    const QRegularExpression after(QRegularExpression::escape(label) + QStringLiteral("\\s+(\\S+)"));
    for (const QString& page : pages)
        for (const QRegularExpressionMatch& m : after.globalMatch(page))
            amounts << m.captured(1);
    return amounts;
}

qint64 dollars(const QString& amount)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toLongLong(QString(amount).remove(QLatin1Char('$')));
}

} // namespace

class TstCliReport : public QObject {
    Q_OBJECT
private slots:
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
        const QJsonArray viols = rows.value(QStringLiteral("RepViols2")).toArray();
        QCOMPARE(viols.size(), violationTotals.size());
        for (qsizetype i = 0; i < viols.size(); ++i)
            QCOMPARE(viols[i].toObject().value(QStringLiteral("DocFine")).toString(), violationTotals[i]);
        const QJsonObject main = rows.value(QStringLiteral("RepMain2")).toObject();
        QCOMPARE(main.value(QStringLiteral("AssPenalty_S")).toString().trimmed(), total);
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
        qint64 sum = 0;
        for (const QString& t : violationTotals)
            sum += dollars(t);
        QCOMPARE(dollars(total), sum - sum % 10);
    }

    void usage()
    {
        TestHome home;
        const CliResult r = runCli({QStringLiteral("report"), QStringLiteral("K1")}, home.configDir());
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(QLatin1String("--pdf FILE")));
    }
};

QTEST_GUILESS_MAIN(TstCliReport)
#include "tst_clireport.moc"
