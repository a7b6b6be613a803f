// pevo-cli report: the same report written headless, and its refusals.
#include "CliRun.h"
#include "ReportFixture.h"
#include "TableRows.h"
#include "TestHome.h"

#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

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
