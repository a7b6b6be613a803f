/*
 * Checks the assessment lifecycle over real table files: starting a new record, keying it by name,
 * opening, deleting and closing. Each test builds a Fixture whose data module starts with program
 * version "4" and a clock fixed at one moment, so keys come out the same on every run. A new
 * assessment needs AppendAssessmentRecord, then CreateAssessmentRecord with a name, which writes
 * the Pevo record and its OverFlows row and sets CurrentRevKey; CloseAssessment ends it. Results
 * are checked both in the datasets and in the files through store. Failures are forced by holding
 * a file from another connection or by a refusing trigger.
 */
#include "DataModuleFixture.h"
#include "errors/PevoError.h"
#include "lifecycle/Lifecycle.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace pevo;

namespace {

struct Fixture : test::DataModuleFixture {
    Lifecycle life{dm};

    Fixture()
    {
        // Set before start(). Keying writes this version to the R7A field of the OverFlows row, as
        // keyingSavesRecordAndOverflow checks.
        state.ProgramVersion = QStringLiteral("4");
        state.ExeFolder = home.home();
        start();
        // Fixed after start() and before any keying; at this moment "Acme Hauling" keys as
        // "TQ1EBZAC2OEAA".
        life.keySources.now = [] { return QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)); };
    }
    // Runs the whole keying sequence and then closes, so the next call starts with no assessment
    // open. Returns the key that was given.
    QString keyed(const QString& name)
    {
        life.AppendAssessmentRecord();
        life.CreateAssessmentRecord(name);
        const QString key = state.CurrentRevKey;
        life.CloseAssessment();
        return key;
    }
};

} // namespace

class TstLifecycle : public QObject {
    Q_OBJECT
private slots:
    void newThenCloseWithoutNameAddsNothing();
    void keyingSavesRecordAndOverflow();
    void keyingNeedsNameAndNoKey();
    void failedKeyingIsRetried_data();
    void failedKeyingIsRetried();
    void apostropheNameFoundAgain();
    void openSetsSourceAndPrint();
    void versionWarning_data();
    void versionWarning();
    void deleteRemovesEveryTable();
    void deleteIsAllOrNothing();
    void calculationLogWrittenOnClose();
};

// A record that is only appended, never keyed: closing it writes no Pevo or OverFlows row and
// leaves tPevo open with no filter.
void TstLifecycle::newThenCloseWithoutNameAddsNothing()
{
    Fixture f;
    f.life.AppendAssessmentRecord();
    QCOMPARE(f.dm.tPevo.state(), Dataset::State::Insert);
    QCOMPARE(f.dm.tPevo.str(QStringLiteral("SOURCE")), QStringLiteral("U"));
    QVERIFY(f.state.CurrentRevKey.isEmpty());
    f.life.CloseAssessment();
    QCOMPARE(f.count(QStringLiteral("Pevo")), 0);
    QCOMPARE(f.count(QStringLiteral("OverFlows")), 0);
    QVERIFY(f.dm.tPevo.isOpen() && f.dm.tPevo.filter().isEmpty());
}

// Keying stores the name upper-cased and fills HISTORYS -1, CALC_FINE 0 and RESERVED4 "0". It
// saves one Pevo row and one OverFlows row, and leaves the record in Edit.
void TstLifecycle::keyingSavesRecordAndOverflow()
{
    Fixture f;
    f.life.AppendAssessmentRecord();
    QVERIFY(f.life.CreateAssessmentRecord(QStringLiteral("Acme Hauling")));
    const QString key = f.state.CurrentRevKey;
    QCOMPARE(key, QStringLiteral("TQ1EBZAC2OEAA"));
    Dataset& t = f.dm.tPevo;
    QCOMPARE(t.state(), Dataset::State::Edit);
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.str(QStringLiteral("NAME")), QStringLiteral("ACME HAULING"));
    QCOMPARE(t.integer(QStringLiteral("HISTORYS")), -1);
    QCOMPARE(t.integer(QStringLiteral("CALC_FINE")), 0);
    QCOMPARE(t.str(QStringLiteral("RESERVED4")), QStringLiteral("0"));
    QCOMPARE(f.count(QStringLiteral("OverFlows"), key), 1);
    QCOMPARE(f.dm.tOverFlow.str(QStringLiteral("R7A")), QStringLiteral("4"));
    // The second key counts the first assessment.
    f.life.CloseAssessment();
    f.life.AppendAssessmentRecord();
    QVERIFY(f.life.CreateAssessmentRecord(QStringLiteral("Beta")));
    // With the clock unchanged, "Beta" gets a key ending "AB", where the first key ended "AA".
    QVERIFY(f.state.CurrentRevKey.endsWith(QLatin1String("AB")));
}

void TstLifecycle::keyingNeedsNameAndNoKey()
{
    Fixture f;
    f.life.AppendAssessmentRecord();
    // An empty name is refused and leaves the insert open, so the next call can still key it.
    QVERIFY(!f.life.CreateAssessmentRecord(QString()));
    QVERIFY(f.life.CreateAssessmentRecord(QStringLiteral("Gamma")));
    const QString key = f.state.CurrentRevKey;
    f.dm.tPevo.setValue(QStringLiteral("NAME"), QStringLiteral("GAMMA RENAMED"));
    // Once keyed, a second call is refused even under a new name, and the key stays as it was.
    QVERIFY(!f.life.CreateAssessmentRecord(QStringLiteral("Gamma Renamed"))); // already keyed
    QCOMPARE(f.state.CurrentRevKey, key);
}

// Three ways a table file can be held while keying; each must make keying fail without leaving a
// row behind.
void TstLifecycle::failedKeyingIsRetried_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("writer"); // a writer stops the first write; a reader stops the commit
    QTest::newRow("Pevo.DB held by a writer") << "Pevo.DB" << true;
    QTest::newRow("OverFlows.db held by a writer") << "OverFlows.db" << true;
    QTest::newRow("Pevo.DB held by a reader") << "Pevo.DB" << false;
}

void TstLifecycle::failedKeyingIsRetried()
{
    QFETCH(QString, file);
    QFETCH(bool, writer);
    Fixture f;
    // With 0, a locked file makes the statement fail at once instead of after waiting.
    f.store.exec(QStringLiteral("PRAGMA busy_timeout = 0")); // the other program does not let go while we wait
    f.life.AppendAssessmentRecord();
    Dataset& t = f.dm.tPevo;
    t.setValue(QStringLiteral("REVTYPE"), QStringLiteral("C")); // entered before the name
    {
        // The file stays held only inside this block; leaving the block releases the lock before
        // the retry.
        test::HeldFile other(QDir(f.home.dataFolder()).filePath(file),
                             writer ? test::HeldFile::Lock::Write : test::HeldFile::Lock::Read);
        try {
            f.life.CreateAssessmentRecord(QStringLiteral("Acme Hauling"));
            QFAIL("keying must fail while the table is held");
        } catch (const PevoError& e) {
            // The error names the held file.
            QVERIFY2(e.message().contains(file) && e.message().contains(QLatin1String("another program")),
                     qPrintable(e.message()));
        }
        // Still the new, unkeyed assessment as entered; the files unchanged.
        QVERIFY(f.state.CurrentRevKey.isEmpty());
        QCOMPARE(t.state(), Dataset::State::Insert);
        QVERIFY(t.str(QStringLiteral("REVKEY")).isEmpty());
        QCOMPARE(t.str(QStringLiteral("REVTYPE")), QStringLiteral("C"));
        QCOMPARE(t.str(QStringLiteral("SOURCE")), QStringLiteral("U"));
        QVERIFY(f.dm.tOverFlow.state() != Dataset::State::Insert);
    }
    // Counted after release: the failed keying wrote no row to either file.
    QCOMPARE(f.count(QStringLiteral("Pevo")), 0);
    QCOMPARE(f.count(QStringLiteral("OverFlows")), 0);

    // Leaving the name again, once the other program is done, keys it.
    QVERIFY(f.life.CreateAssessmentRecord(QStringLiteral("Acme Hauling")));
    const QString key = f.state.CurrentRevKey;
    QVERIFY(!key.isEmpty());
    QCOMPARE(f.count(QStringLiteral("Pevo"), key), 1);
    QCOMPARE(f.count(QStringLiteral("OverFlows"), key), 1);
    QCOMPARE(t.str(QStringLiteral("REVTYPE")), QStringLiteral("C"));
    // A field set after the retried keying and then posted reaches Pevo.DB, read straight from the
    // file, so the record kept through the failure is the one saved.
    t.setValue(QStringLiteral("FED_NUM"), QStringLiteral("12345"));
    t.post();
    QCOMPARE(test::scalarOnFile(QDir(f.home.dataFolder()).filePath(QStringLiteral("Pevo.DB")),
                                QStringLiteral("SELECT FED_NUM FROM Pevo"))
                 .toString(),
             QStringLiteral("12345"));
}

// An apostrophe in the name survives keying and appears in the key. OpenAssessment finds the
// record by that key, gives the name back upper-cased, and loads exactly one record.
void TstLifecycle::apostropheNameFoundAgain()
{
    Fixture f;
    const QString key = f.keyed(QStringLiteral("O'Brien Freight"));
    QVERIFY(key.startsWith(QLatin1String("TQ1EBZO'")));
    const Lifecycle::Opened opened = f.life.OpenAssessment(key);
    QCOMPARE(opened.name, QStringLiteral("O'BRIEN FREIGHT"));
    QCOMPARE(f.dm.tPevo.recordCount(), 1);
}

void TstLifecycle::openSetsSourceAndPrint()
{
    Fixture f;
    const QString key = f.keyed(QStringLiteral("Delta"));
    // The source is cleared, an assessed amount set and OverFlows emptied, to see what opening
    // restores. It sets SOURCE back to "U", leaves the record in Edit, adds an empty OverFlows
    // row, enables print and opens the calculation log.
    f.store.exec(QStringLiteral("UPDATE Pevo SET SOURCE = NULL, ASSESSED = 1500 WHERE REVKEY = ?"), {key});
    f.store.exec(QStringLiteral("DELETE FROM OverFlows"));
    const Lifecycle::Opened opened = f.life.OpenAssessment(key);
    QVERIFY(opened.printEnabled);
    QCOMPARE(f.dm.tPevo.str(QStringLiteral("SOURCE")), QStringLiteral("U"));
    QCOMPARE(f.dm.tPevo.state(), Dataset::State::Edit);
    QCOMPARE(f.count(QStringLiteral("OverFlows"), key), 1); // an empty one is added
    QVERIFY(opened.versionWarning.has_value());             // it has no version
    QVERIFY(f.state.calculationLogOpen);
}

void TstLifecycle::versionWarning_data()
{
    // Each case compares a created-with version against the current "4". "same", "2.6.1" and
    // "3.0.2" give no warning, and an empty version gives a general one. "2.5 " and "4.1" name the
    // version, with the blank after 2.5 dropped.
    QTest::addColumn<QString>("createdWith");
    QTest::addColumn<QString>("firstLine"); // empty: no warning
    QTest::newRow("same") << "4"
                          << "";
    QTest::newRow("empty") << ""
                           << "This Assessment was created with a different version of Pevo.";
    QTest::newRow("2.5") << "2.5 "
                         << "This Assessment was created with Pevo version 2.5.";
    QTest::newRow("2.6.1") << "2.6.1"
                           << "";
    QTest::newRow("3.0.2") << "3.0.2"
                           << "";
    QTest::newRow("4.1") << "4.1"
                         << "This Assessment was created with Pevo version 4.1.";
}

void TstLifecycle::versionWarning()
{
    QFETCH(QString, createdWith);
    QFETCH(QString, firstLine);
    // Static, so no fixture is needed.
    const auto w = Lifecycle::versionWarning(createdWith, QStringLiteral("4"));
    QCOMPARE(w.has_value(), !firstLine.isEmpty());
    if (w) {
        // A warning is its first line, two "\n\r" breaks, then fixed text ending in the fixed
        // capitalised sentence.
        QVERIFY(w->startsWith(firstLine + QStringLiteral("\n\r\n\rAs Pevo evolves")));
        QVERIFY(w->endsWith(QLatin1String(
            "THEREFORE FINES MAY DIFFER FROM THOSE IN THE\n\rVERSION OF PEVO USED TO CREATE THIS ASSESSMENT.")));
    }
}

// Two assessments, each with one row in four child tables. Deleting one must clear its rows in all
// six tables and leave the other's; deleting the last must leave tPevo empty.
void TstLifecycle::deleteRemovesEveryTable()
{
    Fixture f;
    const QString gone = f.keyed(QStringLiteral("Epsilon"));
    f.life.keySources.now = [] { return QDateTime(QDate(2026, 12, 13), QTime(11, 0, 0)); };
    const QString kept = f.keyed(QStringLiteral("Zeta"));
    const QStringList tables{QStringLiteral("PevoViol"), QStringLiteral("TolvoViols"), QStringLiteral("RepMain2"),
                             QStringLiteral("RepViols2")};
    for (const QString& key : {gone, kept}) {
        f.store.exec(QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY) VALUES (?, '395.8(a)')"), {key});
        f.store.exec(QStringLiteral("INSERT INTO TolvoViols (REVKEY, VKEY) VALUES (?, '395.8(a)')"), {key});
        f.store.exec(QStringLiteral("INSERT INTO RepMain2 (Revkey) VALUES (?)"), {key});
        f.store.exec(QStringLiteral("INSERT INTO RepViols2 (REVKEY, VKEY) VALUES (?, '395.8(a)')"), {key});
    }
    f.life.DeleteAssessment(gone);
    // Pevo and OverFlows are checked along with the four child tables.
    for (const QString& t : tables + QStringList{QStringLiteral("Pevo"), QStringLiteral("OverFlows")}) {
        QCOMPARE(f.count(t, gone), 0);
        QCOMPARE(f.count(t, kept), 1);
    }
    f.life.DeleteAssessment(kept);
    QCOMPARE(f.count(QStringLiteral("Pevo")), 0);
    QVERIFY(f.dm.tPevo.isEmpty());
}

void TstLifecycle::deleteIsAllOrNothing()
{
    Fixture f;
    const QString key = f.keyed(QStringLiteral("Eta"));
    f.store.exec(QStringLiteral("INSERT INTO PevoViol (REVKEY, VKEY) VALUES (?, '395.8(a)')"), {key});
    // Detached so the trigger can be added to Pevo.DB from a separate connection.
    f.store.detachAll();
    // The assessment record goes last; make it refuse.
    test::execOnFile(
        QDir(f.home.dataFolder()).filePath(QStringLiteral("Pevo.DB")),
        QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Pevo BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    // Since Pevo is refused last, the PevoViol and OverFlows rows that remain show the earlier
    // deletions were undone along with it.
    QVERIFY_THROWS_EXCEPTION(PevoError, f.life.DeleteAssessment(key));
    QCOMPARE(f.count(QStringLiteral("Pevo"), key), 1);
    QCOMPARE(f.count(QStringLiteral("PevoViol"), key), 1);
    QCOMPARE(f.count(QStringLiteral("OverFlows"), key), 1);
}

// A stale log is removed when the assessment opens. On close, the collected lines are written one
// per line and the in-memory log is emptied.
void TstLifecycle::calculationLogWrittenOnClose()
{
    Fixture f;
    const QString key = f.keyed(QStringLiteral("Theta"));
    const QString path = QDir(f.home.home()).filePath(QStringLiteral("Calculations.Txt"));
    QFile stale(path);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("old\n");
    stale.close();
    f.life.OpenAssessment(key);
    QVERIFY(!QFile::exists(path)); // a new log starts with the assessment
    f.state.calculationLog << QStringLiteral("line one") << QStringLiteral("line two");
    f.life.CloseAssessment();
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(log.readAll(), QByteArray("line one\nline two\n"));
    QVERIFY(f.state.calculationLog.isEmpty());
}

QTEST_GUILESS_MAIN(TstLifecycle)
#include "tst_lifecycle.moc"
