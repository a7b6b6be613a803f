// pevo-cli load-inspection-xml and import-inspection: the loader library and the inspection
// import from the command line.

#include "CliRun.h"
#include "DravikFiles.h"
#include "TestHome.h"

#include <QDir>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

class TstCliDravik : public QObject {
    Q_OBJECT
private slots:
    void loadThenImportTheNewestLoad()
    {
        TestHome home;
        const QString folder = home.dataFolder();
        // Loads the sample XML into the loader's store under this home's configuration directory;
        // success is told on stdout with a line beginning "Loaded ".
        const CliResult loaded = runCli({QStringLiteral("load-inspection-xml"), sampleDravikXml()}, home.configDir());
        QVERIFY2(loaded.exitCode == 0, qPrintable(loaded.err));
        QVERIFY(loaded.out.startsWith("Loaded "));

        // Taken before the unknown key, so the comparison below proves that a refused import
        // leaves every file of the data folder unchanged.
        const QByteArray before = fingerprint(folder);
        const CliResult unknown =
            runCli({QStringLiteral("import-inspection"), QStringLiteral("NOSUCHKEY"), QStringLiteral("--data"), folder},
                   home.configDir());
        // A refusal exits with 2, and its message names the key that was asked for.
        QCOMPARE(unknown.exitCode, 2);
        QVERIFY(unknown.err.contains(QStringLiteral("NOSUCHKEY")));
        QCOMPARE(fingerprint(folder), before);

        const CliResult imported = runCli(
            {QStringLiteral("import-inspection"), QStringLiteral("DRV2026000001"), QStringLiteral("--data"), folder},
            home.configDir());
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
        QVERIFY(imported.out.startsWith("DRV2026000001 "));
        // The imported row is read straight from Pevo.DB, and its SOURCE column must read S.
        QCOMPARE(scalarOnFile(QDir(folder).filePath(QStringLiteral("Pevo.DB")),
                              QStringLiteral("SELECT SOURCE FROM Pevo WHERE REVKEY = 'DRV2026000001'"))
                     .toString(),
                 QStringLiteral("S"));

        // Assessed now: no load of it is offered again.
        const CliResult again = runCli(
            {QStringLiteral("import-inspection"), QStringLiteral("DRV2026000001"), QStringLiteral("--data"), folder},
            home.configDir());
        QCOMPARE(again.exitCode, 2);
    }

    void refusedFileIsTold()
    {
        TestHome home;
        // The XML stops right after an opening review element, so the loader must refuse it.
        const QString bad = writeDravikXml(home.path(QStringLiteral("bad.xml")), "<DravikData>\n<review>\n");
        const CliResult r = runCli({QStringLiteral("load-inspection-xml"), bad}, home.configDir());
        QCOMPARE(r.exitCode, 2);
        // The refusal must point at a line of the file.
        QVERIFY2(r.err.contains(QStringLiteral("line")), qPrintable(r.err));
        // A refused file must not create the loader's store folder.
        QVERIFY(!QDir(dravikStore()).exists());
    }
};

QTEST_GUILESS_MAIN(TstCliDravik)
#include "tst_clidravik.moc"
