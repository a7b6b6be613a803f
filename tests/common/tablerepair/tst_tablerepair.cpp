/*
 * Drives rebuildTables over a fresh test data folder and checks both what it reports and what it
 * leaves on disk. RecordedPass runs one pass with its own TBDEUtil session and records the
 * messages, progress values, announced tables and final status text. verifyLevels calls
 * TUVerifyTable directly to check each verdict level on its own. The remaining tests spoil, empty,
 * lock or pad the folder first and then look at row contents, SQLite integrity, the .damaged
 * copies and the session's work folder.
 */
#include "DamagedTable.h"
#include "RecordingInteraction.h"
#include "TestHome.h"

#include "tablerepair/RebuildPass.h"
#include "tablerepair/TableUtil.h"
#include "tables/TableFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace pevo;

namespace {

// One pass with everything it shows written down.
struct RecordedPass {
    // Collects every message the pass shows; the tests read each message's kind, text and, for
    // timed notices, seconds.
    test::RecordingInteraction ui;
    // Progress values in the order the pass reports them, starting at 0 and ending at 100.
    QList<int> progress;
    // Bare file names of the tables the pass announces, in the order it reaches them.
    QStringList tables;
    // Keeps only the latest status text, because the callback overwrites it.
    QString status;
    RebuildOutcome outcome;

    // Each call makes a new TBDEUtil that lives only for this pass, so no work folder or session
    // state carries over into a later run.
    void run(const QString& folder)
    {
        TBDEUtil util;
        // The three callbacks are, in order: table shown, progress value, status text. They
        // capture this, so the RecordedPass must outlive the call.
        const RebuildDisplay display{[this](const QString& path) { tables << QFileInfo(path).fileName(); },
                                     [this](int value) { progress << value; },
                                     [this](const QString& text) { status = text; }};
        outcome = rebuildTables(folder, util, ui, display);
    }
};

} // namespace

class TestTableRepair : public QObject {
    Q_OBJECT
private slots:
    // An untouched test home needs no repair: no message, a status naming how many tables were
    // checked, progress ending at 100, and nothing refused or lost.
    void soundFolderEndsDoneWithoutNotice()
    {
        test::TestHome home;
        RecordedPass pass;
        pass.run(home.dataFolder());
        QVERIFY2(pass.ui.messages.isEmpty(), qPrintable(pass.ui.kindsAndTexts().join('|')));
        // The expected count comes from the folder listing, so adding table files to the test home
        // does not break this test.
        const qsizetype checked = QDir(home.dataFolder()).entryList({"*.db"}, QDir::Files).size();
        QCOMPARE(pass.status, QStringLiteral("Done: %1 tables checked, all sound.").arg(checked));
        QCOMPARE(pass.progress.last(), 100);
        QVERIFY(!pass.outcome.refused);
        QCOMPARE(pass.outcome.unsalvaged, 0);
        // Every table file, in name order.
        QStringList files = QDir(home.dataFolder()).entryList({"*.db"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        QCOMPARE(pass.tables, files);
    }

    // Each row gives a file, how to arrange it, and the verdict TUVerifyTable must return for it.
    // An empty arrangement leaves the shipped file as it is.
    void verifyLevels_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("arrange");
        QTest::addColumn<int>("level");
        QTest::newRow("sound") << "PevoViol.DB"
                               << "" << int(TUSound);
        QTest::newRow("a page of garbage") << "PevoViol.DB"
                                           << "spoil" << int(TUDamaged);
        QTest::newRow("text, no table file") << "Notes.DB"
                                             << "text" << int(TUNotATable);
        QTest::newRow("an empty file") << "Notes.DB"
                                       << "empty" << int(TUNotATable);
        // The file is still a sound database, but its table now has another name, so the expected
        // table is missing.
        QTest::newRow("a table file without its table") << "OverFlows.db"
                                                        << "other table" << int(TUWrongTable);
        QTest::newRow("a field the table does not have") << "OverFlows.db"
                                                         << "foreign field" << int(TUWrongTable);
    }
    void verifyLevels()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, arrange);
        QFETCH(int, level);
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(fileName);
        if (arrange == QLatin1String("spoil")) {
            // The table is filled first so that it has a middle page to spoil.
            test::fillTable(path, QStringLiteral("PevoViol"), 2000);
            test::spoilMiddlePage(path, QStringLiteral("PevoViol"));
        } else if (arrange == QLatin1String("text")) {
            test::writeFile(path, "These are notes, not a table.\n");
        } else if (arrange == QLatin1String("empty")) {
            test::writeFile(path, {});
        } else if (arrange == QLatin1String("other table")) {
            test::execOnFile(path, QStringLiteral("ALTER TABLE OverFlows RENAME TO Elsewhere"));
        } else if (arrange == QLatin1String("foreign field")) {
            test::execOnFile(path, QStringLiteral("ALTER TABLE OverFlows ADD COLUMN Stranger TEXT"));
        }
        // Snapshot taken so the test can prove that verification only reads a file it does not
        // judge damaged.
        const QByteArray before = test::contentOf(path);
        TBDEUtil util;
        // -1 is none of the levels, so a call that never writes found fails the next compare.
        int found = -1;
        // A return of 0 only means the call ran; the verdict itself comes back through found. The
        // verify output is named VERIFY.DB inside the session's work folder.
        QCOMPARE(TUVerifyTable(util.handle(), path, QStringLiteral("PARADOX"), QStringLiteral("VERIFY.DB"), &found), 0);
        QCOMPARE(found, level);
        // Error text is present exactly when the verdict is anything other than sound.
        QCOMPARE(TUErrorText(util.handle()).isEmpty(), level == TUSound);
        // The verify output is written for every verdict, sound ones included.
        QVERIFY(QFile::exists(QDir(util.workFolder()).filePath(QStringLiteral("VERIFY.DB"))));
        if (level != TUDamaged)
            QCOMPARE(test::contentOf(path), before);
    }

    // The two tables cover both ways rows are numbered, so the rebuild is checked with row ids and
    // with autoinc keys.
    void damagedPageRebuiltKeepingEveryOtherRow_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("rows numbered by an autoinc field") << "PevoViol.DB";
        QTest::newRow("rows numbered by the row id") << "OverFlows.db";
    }
    void damagedPageRebuiltKeepingEveryOtherRow()
    {
        QFETCH(QString, fileName);
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(fileName);
        // completeBaseName drops only the last suffix, so "PevoViol.DB" gives "PevoViol", the
        // table's own name.
        const QString table = QFileInfo(fileName).completeBaseName();
        test::fillTable(path, table, 3000);
        // Rows keyed by row number, taken before spoiling so the rebuilt table can be compared row
        // by row.
        const QMap<qint64, QString> original = test::rowsOf(path, table);
        // spoiled.rows counts the rows that lived on the page that was overwritten.
        const test::SpoiledPage spoiled = test::spoilMiddlePage(path, table);
        const QByteArray damaged = test::contentOf(path);

        RecordedPass pass;
        QString workFolder;
        {
            TBDEUtil util;
            workFolder = util.workFolder();
            const RebuildDisplay display{[](const QString&) {}, [](int) {},
                                         [&pass](const QString& text) { pass.status = text; }};
            pass.outcome = rebuildTables(home.dataFolder(), util, pass.ui, display);
        }
        QVERIFY2(!QFileInfo::exists(workFolder), "the work folder is removed with the session");
        QVERIFY(pass.status.contains(QStringLiteral("; rebuilt: %1 (").arg(fileName)));
        QCOMPARE(pass.outcome.unsalvaged, 0);
        // Rows on the spoiled page cannot be read back, so some loss is expected while nothing is
        // left unsalvaged.
        QVERIFY(pass.outcome.rowsLost > 0);
        // Exactly two messages: a 2.5-second success notice of kind Q, then a warning giving the
        // counts.
        QCOMPARE(pass.ui.messages.size(), 2);
        QCOMPARE(pass.ui.messages[0].kind, QStringLiteral("Q"));
        QCOMPARE(pass.ui.messages[0].text, QStringLiteral("Rebuild of %1 was successful").arg(fileName));
        QCOMPARE(pass.ui.messages[0].seconds, 2.5);
        QCOMPARE(pass.ui.messages[1].kind, QStringLiteral("W"));
        QVERIFY(
            pass.ui.messages[1].text.contains(QStringLiteral("%1 rows kept, ").arg(original.size() - spoiled.rows)));

        // SQLite's own integrity check must pass on the rebuilt file.
        QCOMPARE(test::scalarOnFile(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QMap<qint64, QString> rebuilt = test::rowsOf(path, table);
        QCOMPARE(rebuilt.size(), original.size() - spoiled.rows);
        // 0 stands for "no lost row seen yet".
        qint64 firstLost = 0, lastLost = 0;
        // QMap iterates in key order, so firstLost and lastLost end up as the lowest and highest
        // missing keys.
        for (auto it = original.cbegin(); it != original.cend(); ++it) {
            if (rebuilt.contains(it.key())) {
                QCOMPARE(rebuilt.value(it.key()), it.value());
                continue;
            }
            if (firstLost == 0)
                firstLost = it.key();
            lastLost = it.key();
        }
        // Only the rows of the spoiled page are missing, one run of row ids.
        QCOMPARE(lastLost - firstLost + 1, qint64(spoiled.rows));
        // The indexes are there again, and the damaged file is kept as it was.
        QCOMPARE(test::scalarOnFile(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")),
                 test::scalarOnFile(QDir(home.dataFolder())
                                        .filePath(fileName == QLatin1String("PevoViol.DB")
                                                      ? QStringLiteral("PevoViol.DB.damaged")
                                                      : QStringLiteral("OverFlows.db.damaged")),
                                    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")));
        // The damaged file is kept byte for byte under the .damaged suffix.
        QCOMPARE(test::contentOf(path + QStringLiteral(".damaged")), damaged);
        // The hidden .<name>.rebuild work file is gone once the rebuild succeeds.
        QVERIFY(!QFileInfo::exists(QDir(home.dataFolder()).filePath('.' + fileName + QStringLiteral(".rebuild"))));

        // A second pass finds nothing more to do.
        RecordedPass again;
        // A rebuilt table must verify as sound, so a second pass shows nothing.
        again.run(home.dataFolder());
        QVERIFY2(again.ui.messages.isEmpty(), qPrintable(again.ui.kindsAndTexts().join('|')));
    }

    // After the delete, the highest remaining Record is below the autoinc counter. A rebuild that
    // worked the counter out from the rows left would give less than the expected 2000.
    void autoincCounterKept()
    {
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
        test::fillTable(path, QStringLiteral("PevoViol"), 2000);
        test::execOnFile(path, QStringLiteral("DELETE FROM PevoViol WHERE Record > 1990"));
        test::spoilMiddlePage(path, QStringLiteral("PevoViol"));
        RecordedPass pass;
        pass.run(home.dataFolder());
        QCOMPARE(
            test::scalarOnFile(path, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'PevoViol'")).toInt(),
            2000);
    }

    // The same stray text is written under two names. An unknown name only draws a warning and
    // counts nothing unsalvaged; the name of a table the system needs draws an error and counts as
    // one unsalvaged.
    void notTablesReportedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("unsalvaged");
        QTest::newRow("a stray file") << "Notes.DB"
                                      << "W" << 0;
        QTest::newRow("a table of the system") << "OverFlows.db"
                                               << "E" << 1;
    }
    void notTablesReportedAndLeftAlone()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, kind);
        QFETCH(int, unsalvaged);
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(fileName);
        test::writeFile(path, "These are notes, not a table.\n");
        RecordedPass pass;
        pass.run(home.dataFolder());
        QCOMPARE(pass.ui.messages.size(), 1);
        QCOMPARE(pass.ui.messages[0].kind, kind);
        QVERIFY2(
            pass.ui.messages[0].text.startsWith(fileName + QStringLiteral(" was left as it is: it is not a table")),
            qPrintable(pass.ui.messages[0].text));
        // The stray file is neither changed nor copied aside.
        QCOMPARE(test::contentOf(path), QByteArray("These are notes, not a table.\n"));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".damaged")));
        QCOMPARE(pass.outcome.unsalvaged, unsalvaged);
        QVERIFY(pass.status.startsWith(QStringLiteral("Done: ")));
    }

    // Backup.DB holds junk, yet no message appears and it is never announced, because the pass
    // skips it. It still takes a progress step.
    void backupTableNeverVerifiedButCounted()
    {
        test::TestHome home;
        test::writeFile(QDir(home.dataFolder()).filePath(QStringLiteral("Backup.DB")), "not a table");
        RecordedPass pass;
        pass.run(home.dataFolder());
        QVERIFY2(pass.ui.messages.isEmpty(), qPrintable(pass.ui.kindsAndTexts().join('|')));
        QVERIFY(!pass.tables.contains(QStringLiteral("Backup.DB")));
        const int files = int(QDir(home.dataFolder()).entryList({"*.db"}, QDir::Files).size());
        // Example with 7 files: step is qRound(14.29) = 14, the values run 0, 14, …, 98 at index
        // 7, and 100 comes last, 9 values in all.
        const int step = qRound(100.0 / files);
        // 0 first, then one step for each file, Backup.DB too, then 100.
        QCOMPARE(pass.progress.size(), files + 2);
        QCOMPARE(pass.progress.at(files), step * files);
        QCOMPARE(pass.progress.last(), 100);
    }

    void packingKeepsRows_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("PevoViol.DB") << "PevoViol.DB";
        QTest::newRow("TolvoViols.DB") << "TolvoViols.DB";
    }
    void packingKeepsRows()
    {
        QFETCH(QString, fileName);
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(fileName);
        const QString table = QFileInfo(fileName).completeBaseName();
        test::fillTable(path, table, 3000);
        // Removes two of every three rows: 3000 rows leave 1000.
        test::execOnFile(path, QStringLiteral("DELETE FROM %1 WHERE rowid % 3 <> 0").arg(table));
        const QMap<qint64, QString> before = test::rowsOf(path, table);
        const qint64 sizeBefore = QFileInfo(path).size();
        RecordedPass pass;
        pass.run(home.dataFolder());
        QVERIFY2(pass.ui.messages.isEmpty(), qPrintable(pass.ui.kindsAndTexts().join('|')));
        QCOMPARE(test::rowsOf(path, table), before);
        // Two thirds of the rows are gone, so packing must shrink the file below half its former
        // size.
        QVERIFY2(QFileInfo(path).size() < sizeBefore / 2, "the space of the deleted rows is given back");
        QCOMPARE(test::scalarOnFile(path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // While the test holds a shared lock on Pevo.DB, the whole pass is refused: one error, no
    // table announced, no status, and the damaged PevoViol.DB left untouched.
    void refusedWhileAnotherProgramHoldsATable()
    {
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
        test::fillTable(path, QStringLiteral("PevoViol"), 2000);
        test::spoilMiddlePage(path, QStringLiteral("PevoViol"));
        const QByteArray damaged = test::contentOf(path);
        TableFileLock held;
        // The lock is on a different, healthy table than the damaged one, so the refusal covers
        // the folder as a whole.
        QVERIFY(held.acquire(QDir(home.dataFolder()).filePath(QStringLiteral("Pevo.DB")), TableFileLock::Mode::Shared));
        RecordedPass pass;
        pass.run(home.dataFolder());
        QVERIFY(pass.outcome.refused);
        QCOMPARE(pass.ui.messages.size(), 1);
        QCOMPARE(pass.ui.messages[0].kind, QStringLiteral("E"));
        QVERIFY(pass.ui.messages[0].text.startsWith(QStringLiteral("Table Pevo.DB in the data folder")));
        QVERIFY(pass.ui.messages[0].text.contains(QStringLiteral("Close Pevo32")));
        QVERIFY(pass.tables.isEmpty());
        QVERIFY(pass.status.isEmpty());
        QCOMPARE(test::contentOf(path), damaged);
    }

    // A run killed mid-way leaves its work folder; the next start removes it, never one in use.
    void leftoverWorkFoldersRemoved()
    {
        QTemporaryDir tmp;
        // Points the temp folder at this QTemporaryDir so the test can see every work folder the
        // sessions create and remove.
        qputenv("TMPDIR", tmp.path().toUtf8());
        // A killed run is simulated: a pevo-rebuild- folder with an owner.lock file that no
        // process holds, plus a leftover file.
        QDir(tmp.path()).mkpath(QStringLiteral("pevo-rebuild-killed"));
        test::writeFile(tmp.filePath(QStringLiteral("pevo-rebuild-killed/owner.lock")), {});
        test::writeFile(tmp.filePath(QStringLiteral("pevo-rebuild-killed/Backup.DB")), "left behind");
        {
            // Two sessions open at once: creating one clears the killed folder, but neither
            // removes the other's folder while it is in use.
            TBDEUtil running;
            TBDEUtil next;
            QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("pevo-rebuild-killed"))));
            QVERIFY(QFileInfo::exists(running.workFolder()));
            QVERIFY(QFileInfo::exists(next.workFolder()));
        }
        // Once both sessions are destroyed, the temp folder is empty, hidden entries included.
        QVERIFY(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // Restores the default temp folder for later tests.
        qunsetenv("TMPDIR");
    }

    // A stale .rebuild file is replaced and then removed. An earlier .damaged copy is kept as it
    // is, and the new damaged copy takes the suffix .damaged-2 instead.
    void leftoverOfAnInterruptedRebuildIsReplaced()
    {
        test::TestHome home;
        const QString path = QDir(home.dataFolder()).filePath(QStringLiteral("PevoViol.DB"));
        test::fillTable(path, QStringLiteral("PevoViol"), 2000);
        const QMap<qint64, QString> original = test::rowsOf(path, QStringLiteral("PevoViol"));
        const test::SpoiledPage spoiled = test::spoilMiddlePage(path, QStringLiteral("PevoViol"));
        const QString leftover = QDir(home.dataFolder()).filePath(QStringLiteral(".PevoViol.DB.rebuild"));
        test::writeFile(leftover, "half a rebuild");
        test::writeFile(path + QStringLiteral(".damaged"), "an earlier damaged copy");
        RecordedPass pass;
        pass.run(home.dataFolder());
        QCOMPARE(test::rowsOf(path, QStringLiteral("PevoViol")).size(), original.size() - spoiled.rows);
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(test::contentOf(path + QStringLiteral(".damaged")), QByteArray("an earlier damaged copy"));
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".damaged-2")));
    }
};

QTEST_GUILESS_MAIN(TestTableRepair)
#include "tst_tablerepair.moc"
