// The compliance-review list of an imported assessment: its rebuild from the review database and
// the Use box, over real table files and a real review database built by isql-fb.

#include "ReviewFixture.h"
#include "TableRows.h"

#include "errors/PevoError.h"
#include "imports/TolvoViolations.h"
#include "schema/ImportFields.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace pevo;
namespace T = fields::TolvoViols;

namespace {

// Review key under which JULIET EXPRESS is imported; every query and filter below is limited to
// it, so rows of other reviews never reach the compared lists.
const QString kKey = QStringLiteral("RV10");
// Expected text of the refused tick on a row whose discovered count is 0 or above its checked
// count, as ui.kindsAndTexts gives it with its "E:" kind. 382.201, with 3 discovered of 0 checked,
// is such a row.
const QString kCountsError = QStringLiteral("E:# Discovered cannot be 0 or greater than # Checked.\n\r"
                                            "To use this violation you must correct this error in TOLVO.");

// JULIET EXPRESS imported and its list opened as the List command opens it.
struct ListRun : test::ReviewRun {
    // Built on the same data module as the fixture, so the rules act on the very datasets that the
    // helpers below read and move.
    TolvoListRules rules{dm};
    // The steps run in this order: import, mark the list page, rebuild, show it, then clear the
    // UI. Clearing last keeps messages raised while opening out of what a test expects to have
    // been said.
    explicit ListRun(const QString& file) : ReviewRun(file)
    {
        import.importReview(kKey, QStringLiteral("JULIET EXPRESS"));
        state.pages.tolvoList = true;
        refresh();
        rules.showPage();
        ui.clear();
    }
    // As the List command does it.
    void refresh()
    {
        if (!dm.tTolvoViol.isOpen())
            dm.tTolvoViol.open();
        // The violations table is filtered to this review before it opens, so the rebuild sees
        // only the violations of kKey. Each open is guarded, so a second refresh keeps an already
        // open table rather than opening it again.
        dm.tPevoViol.setFilter({{QStringLiteral("REVKEY"), kKey}});
        if (!dm.tPevoViol.isOpen())
            dm.tPevoViol.open();
        // Rebuilds the list table from the review through import. It must run after every change
        // to the review database for the list to show that change.
        RefreshTolvoViolations(dm, import);
    }
    // Makes the list's row with this primary section (and type) current.
    bool row(const QString& section, const QString& type = QStringLiteral("Fed"))
    {
        // Locate stops on the first match. For 382.115(a) under Fed it lands on the 2/10 row, not
        // on the 1/5 row with secondary (b), and tickTakesTheViolation relies on this.
        return dm.tTolvoViol.locate({T::SECTION1_F, T::FEDSTATE}, {section, type});
    }
    // Counts this review's rows in the PevoViol table file.
    int violations() { return count(QStringLiteral("PevoViol"), kKey); }
    // Makes the list's n-th row (from 1) of "Type|Primary|Secondary" current.
    bool cite(const QString& which, int n = 1)
    {
        // A missing part reads as an empty string. So "Fed|382.115(a)|" asks for an empty
        // secondary section and does not match the row with "(b)".
        const QStringList p = which.split(u'|');
        Dataset& tv = dm.tTolvoViol;
        // n falls only on matching rows, so with n = 2 the first match is passed over and the walk
        // stops on the second. With fewer than n matches it runs to eof and returns false.
        for (tv.first(); !tv.eof(); tv.next())
            if (tv.str(T::FEDSTATE) == p.value(0) && tv.str(T::SECTION1_F) == p.value(1)
                && tv.str(T::SECTION2_F) == p.value(2) && --n == 0)
                return true;
        return false;
    }
    // The list as the table file holds it: use, type, sections, counts, key (blanks run
    // together) and the mark of a row no longer in the review.
    QStringList listRows()
    {
        QStringList rows;
        // Reads the table file through store rather than the dataset, so it shows what was
        // actually written, ordered by INC.
        QSqlQuery q = store.exec(QStringLiteral("select USE, FEDSTATE, SECTION1_F, SECTION2_F, VIOLDSCV, VIOLCHKD, "
                                                "VKEY, RESERVED5 from TolvoViols where REVKEY = ? order by INC"),
                                 {kKey});
        // Example: the second 382.115(a) row stores its key padded to 26 characters, which
        // simplified gives "382.115(a) 2". The row then reads "0 Fed 382.115(a)|(b) 1/5 382.115(a)
        // 2", and trimmed drops the blank left when RESERVED5 is empty.
        while (q.next())
            rows << QStringLiteral("%1 %2 %3|%4 %5/%6 %7 %8")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                             q.value(4).toString(), q.value(5).toString(), q.value(6).toString().simplified(),
                             q.value(7).toString())
                        .trimmed();
        return rows;
    }
    QStringList violationRows()
    {
        QStringList rows;
        // Ordered by sections and key, so the compared list does not depend on the order in which
        // violations were added. Each row ends with VIOLTYPE, e.g. "Fed 382.115(a)| 2/10
        // 382.115(a) NDAT".
        QSqlQuery q = store.exec(QStringLiteral("select RESERVED3, SECTION1_F, SECTION2_F, VIOLDSCV, VIOLCHKD, VKEY, "
                                                "VIOLTYPE from PevoViol where REVKEY = ? order by SECTION1_F, "
                                                "SECTION2_F, VKEY"),
                                 {kKey});
        while (q.next())
            rows << QStringLiteral("%1 %2|%3 %4/%5 %6 %7")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                             q.value(4).toString(), q.value(5).toString().simplified(), q.value(6).toString());
        return rows;
    }
    QVariant violation(const QString& section, const QString& field)
    {
        // The field name is quoted into the SQL, so both DateRange and the upper-case names are
        // asked for exactly as written.
        QSqlQuery q =
            store.exec(QStringLiteral("select \"%1\" from PevoViol where REVKEY = ? and SECTION1_F = ?").arg(field),
                       {kKey, section});
        // Only the first matching row is read. With none the QVariant is invalid, so toInt() gives
        // 0 and toString() an empty string.
        return q.next() ? q.value(0) : QVariant();
    }
};

} // namespace

// Tests read m_file directly, or a copy taken from m_sample when they change the review database,
// so the shared sample stays as imported.
class TstTolvoList : public pevo::test::SampleReviewTest {
    Q_OBJECT

private slots:
    // The five rows come in review order. 382.115(a) is listed twice under Fed, each with its own
    // counts, and 382.201, with 3 discovered of 0 checked, is listed even though ticking it is
    // refused.
    void rebuiltFromTheReview()
    {
        ListRun run(m_file);
        Dataset& tv = run.dm.tTolvoViol;
        QCOMPARE(tv.recordCount(), 5);
        QStringList rows;
        for (tv.first(); !tv.eof(); tv.next())
            rows << QStringLiteral("%1 %2 %3/%4 use %5 %6")
                        .arg(tv.str(T::FEDSTATE), tv.str(T::SECTION1_F))
                        .arg(tv.integer(T::VIOLDSCV))
                        .arg(tv.integer(T::VIOLCHKD))
                        .arg(tv.str(T::USE), tv.str(T::RESERVED4));
        QCOMPARE(rows,
                 (QStringList{"Fed 382.115(a) 2/10 use 0 After 9/27/2007", "Fed 382.115(a) 1/5 use 0 After 9/27/2007",
                              "State 382.205 1/2 use 0 After 9/27/2007", "Fed 382.201 3/0 use 0 After 9/27/2007",
                              "Fed 397.5(a) 1/1 use 0 After 9/27/2007"}));
        // The State row is found by type as well as section. As the only citation of its key, it
        // keeps the bare section as key and takes its description, discovered count and source "R"
        // from the import.
        QVERIFY(run.row(QStringLiteral("382.205"), QStringLiteral("State")));
        QCOMPARE(tv.str(T::VKEY), QStringLiteral("382.205"));
        QCOMPARE(tv.str(T::DESCRIPTN), QStringLiteral("State rule"));
        QCOMPARE(tv.integer(T::NDSCV), 1);
        QCOMPARE(tv.str(T::SOURCE), QStringLiteral("R"));
    }

    void repeatedCatalogueKey()
    {
        ListRun run(m_file);
        Dataset& tv = run.dm.tTolvoViol;
        // The first citation of a key keeps the bare key.
        tv.first();
        QCOMPARE(tv.str(T::VKEY), QStringLiteral("382.115(a)"));
        tv.next();
        // The second citation of the key under the same type: the key padded and cut, two
        // blanks and its place among the key's citations, 26 characters in all.
        const QString expected = QStringLiteral("382.115(a)") + QString(13, QLatin1Char(' ')) + QStringLiteral("  2");
        // Worked number: "382.115(a)" is 10 characters, 13 blanks bring it to 23, and "  2" makes
        // 26.
        QCOMPARE(tv.str(T::VKEY), expected);
        QCOMPARE(tv.str(T::VKEY).size(), 26);
    }

    // Cases of a review's list: `before` changes the review before it is imported; each step
    // ticks or unticks a row ("tick:Type|Primary|Secondary", "#2" after it for the second such
    // row), or changes the review ("review:" SQL, nothing for none) and opens the list again.
    void citations_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("violations");
        QTest::addColumn<QStringList>("said");
        // The list as rebuilt from the unchanged sample, with every row unused. Each case copies
        // it and changes only the rows it expects to differ.
        const QStringList sample{"0 Fed 382.115(a)| 2/10 382.115(a)", "0 Fed 382.115(a)|(b) 1/5 382.115(a) 2",
                                 "0 State 382.205| 1/2 382.205", "0 Fed 382.201| 3/0 382.201",
                                 "0 Fed 397.5(a)| 1/1 397.5(a)"};
        QStringList rows = sample;
        // The State cite "NY 12" added before the import is appended as an unused row. Its tick is
        // refused with a thrown error, while the Fed tick that follows still uses its row and
        // makes one violation.
        rows[0] = "1 Fed 382.115(a)| 2/10 382.115(a)";
        rows << "0 State NY 12| 1/2 382.201";
        QTest::newRow("a refused tick leaves the row unused")
            << QString::fromLatin1(test::review::kStateCiteWithoutPartNumber)
            << QStringList{"tick:State|NY 12|", "tick:Fed|382.115(a)|"} << rows
            << QStringList{"Fed 382.115(a)| 2/10 382.115(a) NDAT"}
            << QStringList{"X:The cited section \"NY 12\" does not begin with a part number. Correct the section in "
                           "TOLVO."};
        rows = sample;
        // After the tick, the review's secondary section for that cite changes. The rebuilt row
        // shows "(c)" unused, while the used row is kept last with its old cite and the mark N,
        // and its violation is unchanged.
        rows[0] = "0 Fed 382.115(a)|(c) 2/10 382.115(a)";
        rows << "1 Fed 382.115(a)| 2/10 382.115(a) N";
        QTest::newRow("a used violation keeps its own cite")
            << ""
            << QStringList{"tick:Fed|382.115(a)|",
                           "review:" + QString::fromLatin1(test::review::kSecondarySectionChanged)}
            << rows << QStringList{"Fed 382.115(a)| 2/10 382.115(a) NDAT"} << QStringList{};
        rows = sample;
        // The added cite with another type code lists as Fed with key "397.5(a) 2". Ticking the
        // first and the second 397.5(a) rows, then unticking the first, leaves only the second
        // used, with violation type HLOA.
        rows << "1 Fed 397.5(a)| 1/1 397.5(a) 2";
        QTest::newRow("a code other than F or S is federal everywhere")
            << QString::fromLatin1(test::review::kCiteWithOtherTypeCode)
            << QStringList{"tick:Fed|397.5(a)|", "tick:Fed|397.5(a)|#2", "untick:Fed|397.5(a)|"} << rows
            << QStringList{"Fed 397.5(a)| 1/1 397.5(a) 2 HLOA"} << QStringList{};
        rows = sample;
        // Two reopenings with no SQL leave the ticked repeated cite used, still under the key
        // "382.115(a) 2".
        rows[1] = "1 Fed 382.115(a)|(b) 1/5 382.115(a) 2";
        QTest::newRow("a repeated cite is used and keeps its name")
            << "" << QStringList{"tick:Fed|382.115(a)|(b)", "review:", "review:"} << rows
            << QStringList{"Fed 382.115(a)|(b) 1/5 382.115(a) 2 NDAT"} << QStringList{};
    }
    void citations()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, violations);
        QFETCH(QStringList, said);
        // Every data row works on a copy, so the before SQL and the review steps never reach
        // m_file.
        const QString copy = m_sample.copy(QStringLiteral("cases.gdb"));
        QString error;
        if (!before.isEmpty())
            QVERIFY2(test::review::run(copy, before, &error), qPrintable(error));
        ListRun run(copy);
        QStringList told;
        for (const QString& step : std::as_const(steps)) {
            // Split at the first colon. "review:" leaves which empty, and then the list is only
            // reopened.
            const qsizetype colon = step.indexOf(u':');
            const QString what = step.left(colon);
            QString which = step.mid(colon + 1);
            if (what == QLatin1String("review")) {
                if (!which.isEmpty())
                    QVERIFY2(test::review::run(copy, which, &error), qPrintable(error));
                // Reopens the list as the constructor does: rebuild, then showPage.
                run.refresh();
                run.rules.showPage();
                continue;
            }
            int n = 1;
            if (which.endsWith(QLatin1String("#2"))) {
                which.chop(2);
                n = 2;
            }
            // A step that names no row fails with the step text, rather than ticking whatever row
            // happens to be current.
            QVERIFY2(run.cite(which, n), qPrintable(step));
            try {
                // Untick passes false. A refused tick that throws is recorded with "X:", and the
                // remaining steps still run.
                run.rules.useChanged(what == QLatin1String("tick"));
            } catch (const PevoError& e) {
                told << QStringLiteral("X:") + e.message();
            }
        }
        // UI messages are put before thrown errors, so in said the shown messages come first,
        // whatever order the steps raised them in.
        told = run.ui.kindsAndTexts() + told;
        QCOMPARE(run.listRows(), rows);
        QCOMPARE(run.violationRows(), violations);
        QCOMPARE(told, said);
    }

    // A tick makes one violation from the current row: counts 2/10, "Fed" in RESERVED3, and the
    // description and date range from the list. It also sets FINES to -1 and type NDAT, and writes
    // USE "1" to the table file.
    void tickTakesTheViolation()
    {
        ListRun run(m_file);
        QVERIFY(run.row(QStringLiteral("382.115(a)")));
        QVERIFY(run.rules.useChanged(true));
        QVERIFY2(run.ui.messages.isEmpty(), qPrintable(run.ui.kindsAndTexts().join(u'|')));
        QCOMPARE(run.violations(), 1);
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("FINES")).toDouble(), -1.0);
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("VIOLTYPE")).toString(),
                 QStringLiteral("NDAT"));
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("VIOLDSCV")).toInt(), 2);
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("VIOLCHKD")).toInt(), 10);
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("RESERVED3")).toString(),
                 QStringLiteral("Fed"));
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("DESCRIPTN")).toString(),
                 QStringLiteral("Testing program missing"));
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("DateRange")).toString(),
                 QStringLiteral("After 9/27/2007"));
        QCOMPARE(run.stored(QStringLiteral("TolvoViols"), kKey, QStringLiteral("USE")).toString(), QStringLiteral("1"));
    }

    void refusedTicks_data()
    {
        // Each case puts a CASETYPE on the assessment and ticks one row that the rules refuse,
        // with the exact message and kind expected.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("nothing checked") << "382.201"
                                         << "B" << QStringList{kCountsError};
        QTest::newRow("hazardous materials in a Brevan case") << "397.5(a)"
                                                              << "F" << QStringList{"W:Not a valid Safety selection."};
        QTest::newRow("safety in an HM case") << "382.115(a)"
                                              << "H" << QStringList{"W:Not a valid HM selection."};
    }
    void refusedTicks()
    {
        QFETCH(QString, section);
        QFETCH(QString, caseType);
        QFETCH(QStringList, said);
        ListRun run(m_file);
        Dataset& a = run.dm.tPevo;
        // Posted before ticking, so the rules read the new case type from the assessment record.
        a.edit();
        a.setValue(QStringLiteral("CASETYPE"), caseType);
        a.post();
        QVERIFY(run.row(section));
        // Bookmarked so the same row is checked after the refusal, whatever row is current then.
        const qint64 at = run.dm.tTolvoViol.bookmark();
        QVERIFY(!run.rules.useChanged(true));
        QCOMPARE(run.ui.kindsAndTexts(), said);
        QCOMPARE(run.violations(), 0);
        QVERIFY(run.dm.tTolvoViol.gotoBookmark(at));
        QCOMPARE(run.dm.tTolvoViol.str(T::USE), QStringLiteral("0"));
        // No REVKEY filter here: no row of any review may be left used.
        QSqlQuery q = run.store.exec(QStringLiteral("select count(*) from TolvoViols where USE = '1'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void untickAndTickAgain()
    {
        ListRun run(m_file);
        QVERIFY(run.row(QStringLiteral("382.115(a)")));
        QVERIFY(run.rules.useChanged(true));
        // The violation as the Fine page left it, and its report row.
        QSqlQuery q = run.store.exec(QStringLiteral("update PevoViol set FINES = 1500 where REVKEY = ?"), {kKey});
        test::addRow(run.store, QStringLiteral("RepViols2"),
                     {{"REVKEY", kKey}, {"VKEY", "382.115(a)"}, {"SECTION1_F", "382.115(a)"}});
        QCOMPARE(run.count(QStringLiteral("RepViols2"), kKey), 1);

        QVERIFY(run.row(QStringLiteral("382.115(a)")));
        // Unticking returns false, yet it deletes the violation and its report row and sets the
        // list row back to unused.
        QVERIFY(!run.rules.useChanged(false));
        QCOMPARE(run.violations(), 0);
        QCOMPARE(run.count(QStringLiteral("RepViols2"), kKey), 0);
        QCOMPARE(run.dm.tTolvoViol.str(T::USE), QStringLiteral("0"));

        QVERIFY(run.row(QStringLiteral("382.115(a)")));
        QVERIFY(run.rules.useChanged(true));
        QCOMPARE(run.violations(), 1);
        // The new violation starts again at FINES -1, not at the 1500 set before, and raises no
        // message.
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("FINES")).toDouble(), -1.0);
        QVERIFY(run.ui.messages.isEmpty());
    }

    // After the tick, the review's discovered count for the 2/10 citation goes from 2 to 4. The
    // refresh carries 4 into both VIOLDSCV and NDSCV of the used violation and into the list row,
    // which stays used among five rows.
    void changedCountUpdatesTheAssessment()
    {
        const QString copy = m_sample.copy(QStringLiteral("changed.gdb"));
        ListRun run(copy);
        QVERIFY(run.row(QStringLiteral("382.115(a)")));
        QVERIFY(run.rules.useChanged(true));
        QString error;
        QVERIFY2(test::review::run(copy,
                                   QStringLiteral("UPDATE VIOLDATA SET VIOLDSCV = 4 WHERE REVKEY = 'RV10' AND "
                                                  "VIOLCHKD = 10;"),
                                   &error),
                 qPrintable(error));
        // Taken after the change and compared again after the refresh, which shows the refresh
        // writes nothing to the review database.
        const QByteArray changed = test::review::digest(copy);
        run.refresh();
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("VIOLDSCV")).toInt(), 4);
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("NDSCV")).toInt(), 4);
        QVERIFY(run.row(QStringLiteral("382.115(a)")));
        QCOMPARE(run.dm.tTolvoViol.str(T::USE), QStringLiteral("1"));
        QCOMPARE(run.dm.tTolvoViol.integer(T::VIOLDSCV), 4);
        QCOMPARE(run.dm.tTolvoViol.recordCount(), 5);
        QCOMPARE(test::review::digest(copy), changed);
    }

    // The State citation is deleted from the review after it was ticked. The refresh still keeps
    // five rows, the State row stays used, and its violation remains.
    void usedViolationNoLongerCitedStays()
    {
        const QString copy = m_sample.copy(QStringLiteral("dropped.gdb"));
        ListRun run(copy);
        QVERIFY(run.row(QStringLiteral("382.205"), QStringLiteral("State")));
        QVERIFY(run.rules.useChanged(true));
        QString error;
        QVERIFY2(test::review::run(copy, QStringLiteral("DELETE FROM VIOLDATA WHERE SECTION1_S = '382.205';"), &error),
                 qPrintable(error));
        run.refresh();
        QCOMPARE(run.dm.tTolvoViol.recordCount(), 5);
        QVERIFY(run.row(QStringLiteral("382.205"), QStringLiteral("State")));
        QCOMPARE(run.dm.tTolvoViol.str(T::USE), QStringLiteral("1"));
        QCOMPARE(run.violations(), 1);
    }

    void dateRangeOfAUsedRow()
    {
        ListRun run(m_file);
        QVERIFY(run.row(QStringLiteral("382.115(a)")));
        QVERIFY(run.rules.useChanged(true));
        // A changed range on the current used row is written to that row's violation as given,
        // colon included.
        run.rules.dateRangeChanged(QStringLiteral("Before 9/28/2007:After 4/28/2006"));
        QCOMPARE(run.violation(QStringLiteral("382.115(a)"), QStringLiteral("DateRange")).toString(),
                 QStringLiteral("Before 9/28/2007:After 4/28/2006"));
    }

    void descriptionReadOnlyForImported()
    {
        ListRun run(m_file);
        QVERIFY(run.rules.descriptionReadOnly());
    }
};

QTEST_GUILESS_MAIN(TstTolvoList)
#include "tst_tolvolist.moc"
