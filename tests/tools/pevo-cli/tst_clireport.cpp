// pevo-cli report: the same report written headless, and its refusals.
#include "CliRun.h"
#include "ReportFixture.h"
#include "TableRows.h"
#include "TestHome.h"

#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // Where the PDF goes: never over a table file, and a link is replaced, not followed.
    void targets_data()
    {
        QTest::addColumn<QString>("target"); // {data} is the data folder, else relative to the test home
        QTest::addColumn<QString>("before"); // "", "table", "pdf" or "link" to a text file
        QTest::addColumn<int>("exitCode");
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
        const QString pdf = target.startsWith(QLatin1String("{data}"))
            ? QString(target).replace(QLatin1String("{data}"), home.dataFolder())
            : home.path(target);
        const QString kept = home.path(QStringLiteral("kept.txt"));
        const auto put = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        };
        if (before == QLatin1String("table") && !QFile::exists(pdf))
            QVERIFY(QFile::copy(QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB")), pdf));
        if (before == QLatin1String("pdf"))
            put(pdf, "%PDF-1.4 an earlier report");
        if (before == QLatin1String("link")) {
            put(kept, "not a report");
            QVERIFY(QFile::link(kept, pdf));
        }
        const QByteArray data = fingerprint(home.dataFolder());
        const auto bytes = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray old = bytes(pdf);

        const CliResult r = runCli({QStringLiteral("report"), QStringLiteral("K1"), QStringLiteral("--pdf"), pdf,
                                    QStringLiteral("--data"), home.dataFolder()},
                                   home.configDir());
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        if (exitCode != 0) {
            QVERIFY2(r.err.contains(QFileInfo(pdf).fileName()), qPrintable(r.err));
            QCOMPARE(bytes(pdf), old);
            QCOMPARE(fingerprint(home.dataFolder()), data);
        } else {
            QVERIFY(!QFileInfo(pdf).isSymLink());
            const QStringList pages = pdfPages(pdf);
            QVERIFY(!pages.isEmpty() && pages[0].contains(QLatin1String("HARBOR LINE TRUCKING")));
        }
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
        const CliResult r = runCli({QStringLiteral("report"), QStringLiteral("K1")}, home.configDir());
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(QLatin1String("--pdf FILE")));
    }
};

QTEST_GUILESS_MAIN(TstCliReport)
#include "tst_clireport.moc"
