/*
 * Tests the table repair tool two ways: the TfdbRebuild window, driven by clicks and checked
 * through its named parts, messages and screenshots, and the mendora executable run with --batch,
 * checked by exit code and output. Damage is made with fillTable plus spoilMiddlePage,
 * zeroRootPage or spoilFile. A TableStore that has run a query on the data folder makes the folder
 * held, and both forms must then refuse. A RecordingInteraction collects what the window would
 * show, so tests read messages as kind, text and display time without any dialog.
 */
#include "DamagedTable.h"
#include "ProgramRun.h"
#include "RecordingInteraction.h"
#include "Screenshots.h"
#include "TestHome.h"
#include "WindowParts.h"

#include "dbRebuild.h"
#include "paths/AliasFile.h"
#include "paths/DataFolder.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace pevo;

namespace {

// Runs the built tool as its own process and gives back its exit code and output.
test::ProgramRun runMendora(const QStringList& args) { return test::runProgram(QStringLiteral(MENDORA_EXE), args); }

// An unreadable or missing file reads as empty, so comparing it still works after a file is gone.
QByteArray contentOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMendora : public QObject {
    Q_OBJECT
private slots:
    void windowPassOverSoundTables()
    {
        test::TestHome home;
        QTemporaryDir tmp;
        // The pass is pointed at this temporary folder so the test can see its work files appear
        // and then vanish.
        qputenv("TMPDIR", tmp.path().toUtf8());
        test::RecordingInteraction ui;
        {
            // The window lives only in this block; its destruction is what must clear the work
            // folder checked after the block.
            TfdbRebuild w(home.dataFolder(), QString(), ui);
            w.show();
            QCOMPARE(w.windowTitle(), QStringLiteral("Rebuild Tables"));
            auto* rebuild = test::part<QPushButton>(w, "rebuildBtn");
            auto* close = test::part<QPushButton>(w, "btnClose");
            // Focus starts on the rebuild button and must move to Close once the pass is done.
            QCOMPARE(w.focusWidget(), static_cast<QWidget*>(rebuild));
            QVERIFY(test::saveScreenshot(&w, QStringLiteral("mendora-start.png")));
            QTest::mouseClick(rebuild, Qt::LeftButton);
            QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.kindsAndTexts().join('|')));
            const QString status = test::part<QLabel>(w, "messageLB")->text();
            QVERIFY2(status.startsWith(QStringLiteral("Done: "))
                         && status.endsWith(QStringLiteral(" tables checked, all sound.")),
                     qPrintable(status));
            QCOMPARE(test::part<QProgressBar>(w, "Progress")->value(), 100);
            QVERIFY(test::part<QLineEdit>(w, "TableLocEdit")->text().endsWith(QStringLiteral("TolvoViols.DB")));
            QVERIFY(!rebuild->isEnabled());
            QVERIFY(close->isEnabled());
            QCOMPARE(w.focusWidget(), static_cast<QWidget*>(close));
            QVERIFY(test::saveScreenshot(&w, QStringLiteral("mendora-done.png")));
            // The pass left work files in the temporary folder while the window is still open.
            QVERIFY(!QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
            QTest::mouseClick(close, Qt::LeftButton);
            QVERIFY(!w.isVisible());
        }
        // The work folder goes with the window.
        QVERIFY(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // Later tests run without the redirected temporary folder.
        qunsetenv("TMPDIR");
    }

    void windowRebuildsADamagedTable()
    {
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
        test::fillTable(path, QStringLiteral("PevoViol"), 2000);
        // 2000 rows fill several pages, so a middle page can be spoiled while the table still has
        // readable pages around it.
        test::spoilMiddlePage(path, QStringLiteral("PevoViol"));
        test::RecordingInteraction ui;
        TfdbRebuild w(home.dataFolder(), QString(), ui);
        w.show();
        QTest::mouseClick(test::part<QPushButton>(w, "rebuildBtn"), Qt::LeftButton);
        QCOMPARE(ui.messages.value(0).text, QStringLiteral("Rebuild of PevoViol.DB was successful"));
        // The success message is to be shown for 2.5 seconds; the next message holds the row
        // counts.
        QCOMPARE(ui.messages.value(0).seconds, 2.5);
        QVERIFY(ui.messages.value(1).text.contains(QStringLiteral(" rows kept, ")));
        QVERIFY2(test::part<QLabel>(w, "messageLB")->text().contains(QStringLiteral("; rebuilt: PevoViol.DB (")),
                 qPrintable(test::part<QLabel>(w, "messageLB")->text()));
        QVERIFY(test::part<QPushButton>(w, "btnClose")->isEnabled());
    }

    // Close while the pass runs cancels it: the damaged table is as it was and nothing is kept.
    void windowCloseCancelsThePass()
    {
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
        test::fillTable(path, QStringLiteral("PevoViol"), 2000);
        test::spoilMiddlePage(path, QStringLiteral("PevoViol"));
        const QByteArray damaged = contentOf(path);
        test::RecordingInteraction ui;
        TfdbRebuild w(home.dataFolder(), QString(), ui);
        w.show();
        // A zero-delay timer fires only when events are processed, so with this ordering the Close
        // click lands inside the pass started by the click below.
        QTimer::singleShot(0, &w, [&w] { test::part<QPushButton>(w, "btnClose")->click(); });
        QTest::mouseClick(test::part<QPushButton>(w, "rebuildBtn"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        // The damaged table is still byte for byte the same, and no .damaged copy was set aside.
        QCOMPARE(contentOf(path), damaged);
        QVERIFY(!QFile::exists(path + QStringLiteral(".damaged")));
    }

    void windowRefusesWhilePevo32HoldsTheFolder()
    {
        test::TestHome home;
        // Running a query on this store keeps the data folder held, which the window must refuse.
        TableStore pevo32(home.dataFolder());
        pevo32.exec(QStringLiteral("SELECT count(*) FROM Pevo"));
        test::RecordingInteraction ui;
        TfdbRebuild w(home.dataFolder(), QString(), ui);
        w.show();
        auto* rebuild = test::part<QPushButton>(w, "rebuildBtn");
        QTest::mouseClick(rebuild, Qt::LeftButton);
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(ui.messages[0].text.contains(QStringLiteral("Close Pevo32")));
        // Refused with a single message, the button stays enabled so the user can try again.
        QVERIFY(test::saveScreenshot(&w, QStringLiteral("mendora-refused.png")));
        // Once Pevo32 lets go, the same window does the pass.
        QVERIFY(rebuild->isEnabled());
        // Releasing the store's tables lets the next click on the same window run the whole pass.
        pevo32.detachAll();
        ui.clear();
        QTest::mouseClick(rebuild, Qt::LeftButton);
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.kindsAndTexts().join('|')));
        QVERIFY(test::part<QLabel>(w, "messageLB")->text().startsWith(QStringLiteral("Done: ")));
    }

    void windowWithoutDataFolderOffersOnlyClose()
    {
        test::TestHome home(false);
        test::RecordingInteraction ui;
        // With no data folder the window gets only the reason, shows it at once as an error, and
        // leaves Close as the only way out.
        TfdbRebuild w(QString(), QStringLiteral("The data folder alias PEVODATA is not set."), ui);
        w.show();
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].kind, QStringLiteral("E"));
        QVERIFY(!test::part<QPushButton>(w, "rebuildBtn")->isEnabled());
        QVERIFY(test::part<QPushButton>(w, "btnClose")->isEnabled());
    }

    void batch_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QStringList>("args");
        // Exit codes as expected below: 0 when no row is lost, 3 when rows were lost, 1 when a
        // table cannot be salvaged or the folder is held, and 2 when the alias is missing.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed");
        QTest::newRow("sound tables") << "" << QStringList{"--batch"} << 0 << "Done";
        QTest::newRow("Pevo32's parameter changes nothing") << "" << QStringList{"--batch", "PEVODATA"} << 0 << "Done";
        // Rows were lost with the page: a script can tell by the exit code.
        QTest::newRow("a damaged page") << "page" << QStringList{"--batch"} << 3 << " rows kept, ";
        QTest::newRow("a damaged page in a relocated data folder")
            << "relocated" << QStringList{"--batch"} << 3 << "Rebuild of PevoViol.DB was successful";
        // Zeroing the root page still lets all 2000 rows be recovered, so the exit code stays 0.
        QTest::newRow("a zeroed root page loses no row")
            << "root" << QStringList{"--batch"} << 0 << "rebuilt: PevoViol.DB (2000 rows kept, 0 lost, 0 set aside)";
        QTest::newRow("a table that cannot be salvaged")
            << "garbage" << QStringList{"--batch"} << 1 << "OverFlows.db was left as it is";
        QTest::newRow("Pevo32 holds the data folder") << "held" << QStringList{"--batch"} << 1 << "Close Pevo32";
        QTest::newRow("no alias") << "no alias" << QStringList{"--batch"} << 2 << "PEVODATA";
    }
    void batch()
    {
        QFETCH(QString, trouble);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        test::TestHome home;
        QString folder = home.dataFolder();
        if (trouble == QLatin1String("relocated")) {
            // Nowhere near the program home: the tables are found through the alias alone.
            folder = home.path(QStringLiteral("moved/PevoData"));
            createDataFolder(folder);
            writeAlias(QStringLiteral("PEVODATA"), folder);
        }
        const QString viol = QDir(folder).filePath(QStringLiteral("PevoViol.DB"));
        // Held in a pointer so the lock, taken only for "held", lasts through the tool's run and
        // ends with the test.
        std::unique_ptr<TableStore> pevo32;
        // "held" also spoils a page, so leaving the table unchanged shows that the held folder was
        // refused rather than found sound.
        if (trouble == QLatin1String("page") || trouble == QLatin1String("held")
            || trouble == QLatin1String("relocated")) {
            test::fillTable(viol, QStringLiteral("PevoViol"), 2000);
            test::spoilMiddlePage(viol, QStringLiteral("PevoViol"));
        } else if (trouble == QLatin1String("root")) {
            test::fillTable(viol, QStringLiteral("PevoViol"), 2000);
            test::zeroRootPage(viol, QStringLiteral("PevoViol"));
        } else if (trouble == QLatin1String("garbage")) {
            // OverFlows.db in the home's own data folder is spoiled so badly that nothing can be
            // salvaged.
            test::spoilFile(QDir(home.dataFolder()).filePath(QStringLiteral("OverFlows.db")));
        } else if (trouble == QLatin1String("no alias")) {
            // Without aliases.ini the tool cannot find the data folder and exits with 2.
            QFile::remove(QDir(home.configDir()).filePath(QStringLiteral("aliases.ini")));
        }
        if (trouble == QLatin1String("held")) {
            // Pevo32 holds a shared lock on each table it has used.
            pevo32 = std::make_unique<TableStore>(home.dataFolder());
            pevo32->exec(QStringLiteral("SELECT count(*) FROM Pevo"));
        }
        const QByteArray before = contentOf(viol);
        const test::ProgramRun r = runMendora(args);
        // On failure the exit code and both outputs are shown together.
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("%1\n%2%3").arg(r.exitCode).arg(r.out, r.err)));
        QVERIFY2((r.out + r.err).contains(printed), qPrintable(r.out + r.err));
        // Exit code 2 stops before any pass, so the Done line is checked only otherwise: present
        // unless the folder was held.
        if (exitCode != 2)
            QCOMPARE(r.out.contains(QLatin1String("\nDone: ")), trouble != QLatin1String("held"));
        if (trouble == QLatin1String("held"))
            QCOMPARE(contentOf(viol), before);
        // A rebuilt table must pass SQLite's integrity check, and the damaged original is kept
        // beside it with a .damaged suffix.
        if (trouble == QLatin1String("page") || trouble == QLatin1String("relocated")
            || trouble == QLatin1String("root")) {
            QCOMPARE(test::scalarOnFile(viol, QStringLiteral("PRAGMA integrity_check")).toString(),
                     QStringLiteral("ok"));
            QVERIFY(QFile::exists(viol + QStringLiteral(".damaged")));
        }
    }
};

QTEST_MAIN(TestMendora)
#include "tst_mendora.moc"
