// Assessments made from the reviews of a real compliance-review database, built by isql-fb.

#include "ReviewFixture.h"

#include "imports/ReviewDatabase.h"
#include "imports/ReviewImport.h"
#include "paths/UserSettings.h"
#include "tables/Dataset.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace pevo;

// SampleReviewTest supplies m_file, the sample compliance-review database, and m_sample, which
// copies it for tests that change the file.
class TstReviewImport : public pevo::test::SampleReviewTest {
    Q_OBJECT

private slots:
    // Traced bands: 50000 miles or fewer give 1 whatever the driver count; above that, 0–5 drivers
    // give 2, 6–19 give 3, 20–39 give 4, 40–59 give 5, 60–79 give 6, 80–99 give 7, and 100 or more
    // give 8, as does -1.
    void sizeFactor_data()
    {
        QTest::addColumn<double>("miles");
        QTest::addColumn<int>("drivers");
        QTest::addColumn<int>("size");
        QTest::newRow("50000 miles, any drivers") << 50000.0 << 150 << 1;
        QTest::newRow("no miles") << 0.0 << 10 << 1;
        QTest::newRow("0 drivers") << 50001.0 << 0 << 2;
        QTest::newRow("5") << 50001.0 << 5 << 2;
        QTest::newRow("6") << 50001.0 << 6 << 3;
        QTest::newRow("19") << 50001.0 << 19 << 3;
        QTest::newRow("20") << 50001.0 << 20 << 4;
        QTest::newRow("39") << 50001.0 << 39 << 4;
        QTest::newRow("40") << 50001.0 << 40 << 5;
        QTest::newRow("59") << 50001.0 << 59 << 5;
        QTest::newRow("60") << 50001.0 << 60 << 6;
        QTest::newRow("79") << 50001.0 << 79 << 6;
        QTest::newRow("80") << 50001.0 << 80 << 7;
        QTest::newRow("99") << 50001.0 << 99 << 7;
        QTest::newRow("100") << 50001.0 << 100 << 8;
        QTest::newRow("150") << 50001.0 << 150 << 8;
        QTest::newRow("negative") << 50001.0 << -1 << 8;
    }
    void sizeFactor()
    {
        QFETCH(double, miles);
        QFETCH(int, drivers);
        QFETCH(int, size);
        QCOMPARE(ReviewSizeFactor(miles, drivers), size);
    }

    // Only a number of exactly 8 characters loses its first one; 7, 9 and empty pass unchanged.
    void norvikAndReviewType_data()
    {
        QTest::addColumn<QString>("fedNum");
        QTest::addColumn<QString>("norvik");
        QTest::newRow("8 characters lose the first") << "12345678"
                                                     << "2345678";
        QTest::newRow("7 stay") << "1234567"
                                << "1234567";
        QTest::newRow("9 stay") << "123456789"
                                << "123456789";
        QTest::newRow("empty") << ""
                               << "";
    }
    void norvikAndReviewType()
    {
        QFETCH(QString, fedNum);
        QFETCH(QString, norvik);
        QCOMPARE(importedNorvik(fedNum), norvik);
    }

    // The stored type depends on the SCR part: N without it becomes X, J without it becomes C, C
    // with it becomes J, K becomes H, while F and G stay as they are.
    void reviewType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("scr");
        QTest::addColumn<QString>("stored");
        QTest::newRow("SCR without the SCR part") << "N"
                                                  << ""
                                                  << "X";
        QTest::newRow("SCR with it") << "N"
                                     << "1"
                                     << "N";
        QTest::newRow("Investigation/SCR without") << "J"
                                                   << ""
                                                   << "C";
        QTest::newRow("Investigation/SCR with") << "J"
                                                << "1"
                                                << "J";
        QTest::newRow("Investigation with") << "C"
                                            << "1"
                                            << "J";
        QTest::newRow("Investigation without") << "C"
                                               << "0"
                                               << "C";
        QTest::newRow("K") << "K"
                           << "1"
                           << "H";
        QTest::newRow("CTFR") << "F"
                              << "1"
                              << "F";
        QTest::newRow("Investigation/CTFR") << "G"
                                            << ""
                                            << "G";
    }
    void reviewType()
    {
        QFETCH(QString, type);
        QFETCH(QString, scr);
        QFETCH(QString, stored);
        QCOMPARE(importedReviewType(type, scr), stored);
    }

    // RV02 has a facility review, so the query gains a left outer join on CTFR and the C.CT_Num
    // column; RV01 reads Review alone.
    void buildReviewQuery_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("from");
        QTest::newRow("without facility reviews") << "RV01"
                                                  << "Review.Dr_Total From Review  where REVIEW.REVKEY = ?";
        QTest::newRow("with one")
            << "RV02"
            << "Review.Dr_Total ,C.CT_Num  FROM Review left outer join CTFR C on REVIEW.REVKEY = C.REVKEY where "
               "REVIEW.REVKEY = ?";
    }
    void buildReviewQuery()
    {
        QFETCH(QString, key);
        QFETCH(QString, from);
        test::ReviewRun run(m_file);
        const QString text = BuildReviewQuery(run.db, key);
        QVERIFY2(text.startsWith(QLatin1String("SELECT DISTINCT REVIEW.REVKEY,REVIEW.NAME_,REVIEW.Fed_NUM, ")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(from), qPrintable(text));
        // The key binds to the single ? placeholder and the built query must return exactly one
        // row.
        QCOMPARE(run.db.query(text, {key}).size(), 1);
    }

    void importedRecord_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("revType");
        QTest::addColumn<QString>("norvik");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("ctNum");
        QTest::addColumn<int>("factor6");
        QTest::addColumn<double>("revenue");
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<int>("trailers");
        QTest::addColumn<int>("powerUnits");
        // RV01 has 50000 miles, so its size is 1 as in sizeFactor; RV02 with 20 drivers gives 4
        // and RV03 with 150 gives 8.
        QTest::newRow("SCR, 8-character Norvik#, 50000 miles, safety")
            << "RV01"
            << "X"
            << "2345678" << 1 << "" << 6 << 0.0 << "F" << 3 << 5;
        QTest::newRow("SCR with its part, CTF, 20 drivers, household goods and safety")
            << "RV02"
            << "N"
            << "1234567" << 4 << "CT12" << 1 << 125000.5 << "X" << 0 << 0;
        QTest::newRow("household goods only, 150 drivers") << "RV03"
                                                           << "C"
                                                           << "7654321" << 8 << "" << 1 << 0.0 << "G" << 0 << 0;
        QTest::newRow("OUHM with safety") << "RV04"
                                          << "J"
                                          << "1111111" << 1 << "" << 1 << 0.0 << "B" << 0 << 0;
        QTest::newRow("CR only leaves the case type") << "RV05"
                                                      << "H"
                                                      << "2222222" << 1 << "" << 1 << 0.0 << "" << 0 << 0;
        QTest::newRow("hazardous materials only") << "RV06"
                                                  << "F"
                                                  << "3333333" << 1 << "" << 1 << 0.0 << "H" << 0 << 0;
    }
    void importedRecord()
    {
        QFETCH(QString, key);
        QFETCH(QString, revType);
        QFETCH(QString, norvik);
        QFETCH(int, size);
        QFETCH(QString, ctNum);
        QFETCH(int, factor6);
        QFETCH(double, revenue);
        QFETCH(QString, caseType);
        QFETCH(int, trailers);
        QFETCH(int, powerUnits);
        test::ReviewRun run(m_file);
        QString caption;
        // The import reports its caption through this callback; it is checked against "Imported -
        // " plus the stored NAME.
        run.import.showCaption = [&](const QString& c) { caption = c; };
        QCOMPARE(run.import.importReview(key, QStringLiteral("any")), ReviewImport::Outcome::Imported);
        // Any message shown fails the test and is listed as kind:text.
        QVERIFY2(run.ui.messages.isEmpty(), qPrintable(run.ui.kindsAndTexts().join(u'|')));
        // A successful import makes the review current.
        QCOMPARE(run.state.CurrentRevKey, key);
        const auto field = [&](const char* f) {
            return run.stored(QStringLiteral("Pevo"), key, QString::fromLatin1(f));
        };
        // Compliance-review imports store SOURCE C and SBREFA true, where the inspection-store
        // import stores S and leaves SBREFA null.
        QCOMPARE(field("SOURCE").toString(), QStringLiteral("C"));
        QCOMPARE(field("REVTYPE").toString(), revType);
        QCOMPARE(field("FED_NUM").toString(), norvik);
        QCOMPARE(field("SIZE").toInt(), size);
        QCOMPARE(field("CT_NUM").toString(), ctNum);
        QCOMPARE(field("FACTOR6").toInt(), factor6);
        QCOMPARE(field("REVENUE").toDouble(), revenue);
        QCOMPARE(field("CASETYPE").toString(), caseType);
        // The original case type is stored equal to the case type at import.
        QCOMPARE(field("C_ORGCASETYPE").toString(), caseType);
        QCOMPARE(field("TRAILERS").toInt(), trailers);
        QCOMPARE(field("SBREFA").toBool(), true);
        QCOMPARE(field("PRIORCASE").toInt(), -1);
        QCOMPARE(field("HISTORYS").toInt(), -1);
        QCOMPARE(field("RESERVED4").toString(), QStringLiteral("0"));
        QCOMPARE(caption, QStringLiteral("Imported - ") + field("NAME").toString());
        QCOMPARE(run.stored(QStringLiteral("OverFlows"), key, QStringLiteral("PUnits")).toInt(), powerUnits);
        // Unlike the inspection-store import, R7A here holds "4".
        QCOMPARE(run.stored(QStringLiteral("OverFlows"), key, QStringLiteral("R7A")).toString(), QStringLiteral("4"));
        // As with the inspection import, no violation is in use until ticked.
        QCOMPARE(run.count(QStringLiteral("PevoViol"), key), 0);
    }

    void reviewDate()
    {
        test::ReviewRun run(m_file);
        // The review date comes through as a date, 2024-03-05.
        run.import.importReview(QStringLiteral("RV01"), QStringLiteral("ALPHA FREIGHT"));
        QCOMPARE(run.stored(QStringLiteral("Pevo"), QStringLiteral("RV01"), QStringLiteral("REVDATE")).toDate(),
                 QDate(2024, 3, 5));
        QCOMPARE(run.stored(QStringLiteral("Pevo"), QStringLiteral("RV01"), QStringLiteral("NAME")).toString(),
                 QStringLiteral("ALPHA FREIGHT"));
    }

    void offeredReviews()
    {
        test::ReviewRun run(m_file);
        bool any = false;
        // importableReviews sets the flag through the pointer and returns the rows offered, in
        // name order.
        ReviewRows offered = run.import.importableReviews(&any);
        QVERIFY(any);
        QStringList names;
        for (int r = 0; r < offered.size(); ++r)
            names << offered.text(r, QStringLiteral("NAME_"));
        // Individual reviews (type E) are not importable; the rest come by name.
        QCOMPARE(names,
                 (QStringList{"ALPHA FREIGHT", "BRAVO MOVERS", "CHARLIE VANS", "DELTA TANK", "ECHO SHIPPERS",
                              "FOXTROT HAZMAT", "HOTEL LINES", "INDIA CARTAGE", "JULIET EXPRESS", "KILO CARRIERS",
                              "LIMA TRUCKS"}));
        // A review already assessed is not offered again.
        run.import.importReview(QStringLiteral("RV01"), QStringLiteral("ALPHA FREIGHT"));
        offered = run.import.importableReviews(&any);
        QVERIFY(any);
        QCOMPARE(offered.text(0, QStringLiteral("NAME_")), QStringLiteral("BRAVO MOVERS"));
        // One review assessed leaves 10 of the 11 offered, starting at BRAVO MOVERS.
        QCOMPARE(offered.size(), 10);
        // Asked to import it again anyway, nothing is made twice.
        QCOMPARE(run.import.importReview(QStringLiteral("RV01"), QStringLiteral("ALPHA FREIGHT")),
                 ReviewImport::Outcome::AlreadyAssessed);
        // AlreadyAssessed adds no second Pevo or OverFlows row.
        QCOMPARE(run.count(QStringLiteral("Pevo"), QStringLiteral("RV01")), 1);
        QCOMPARE(run.count(QStringLiteral("OverFlows"), QStringLiteral("RV01")), 1);
    }

    void reviewWithoutViolations()
    {
        test::ReviewRun run(m_file);
        // A review without violations only informs the user: no record is made and no review
        // becomes current.
        QCOMPARE(run.import.importReview(QStringLiteral("RV08"), QStringLiteral("HOTEL LINES")),
                 ReviewImport::Outcome::NoViolations);
        QCOMPARE(run.ui.kindsAndTexts(), QStringList{"I:No violations available for HOTEL LINES"});
        QCOMPARE(run.count(QStringLiteral("Pevo"), QStringLiteral("RV08")), 0);
        QVERIFY(run.state.CurrentRevKey.isEmpty());
    }

    void allViolationsUnusable()
    {
        test::ReviewRun run(m_file);
        // Violations that are all unusable still give a record, with an empty case type and one
        // information message naming the carrier and the empty list.
        QCOMPARE(run.import.importReview(QStringLiteral("RV09"), QStringLiteral("INDIA CARTAGE")),
                 ReviewImport::Outcome::Imported);
        QCOMPARE(run.count(QStringLiteral("Pevo"), QStringLiteral("RV09")), 1);
        QCOMPARE(run.stored(QStringLiteral("Pevo"), QStringLiteral("RV09"), QStringLiteral("CASETYPE")).toString(),
                 QString());
        QCOMPARE(run.ui.messages.size(), 1);
        QCOMPARE(run.ui.messages[0].kind, QStringLiteral("I"));
        QVERIFY2(run.ui.messages[0].text.contains(QLatin1String("INDIA CARTAGE"))
                     && run.ui.messages[0].text.contains(QLatin1String("list is empty")),
                 qPrintable(run.ui.messages[0].text));
    }

    void failurePartWayLeavesNothing()
    {
        test::ReviewRun run(m_file);
        bool threw = false;
        try {
            run.import.importReview(QStringLiteral("RV11"), QStringLiteral("KILO CARRIERS"));
        } catch (const PevoError& e) {
            threw = true;
            // The error names A12.1, and the user sees the question-kind message for 2.5 seconds.
            QVERIFY2(e.message().contains(QLatin1String("A12.1")), qPrintable(e.message()));
        }
        QVERIFY(threw);
        QCOMPARE(run.ui.kindsAndTexts(), QStringList{"Q:Unable to create record for your selection"});
        QCOMPARE(run.ui.messages[0].seconds, 2.5);
        QCOMPARE(run.count(QStringLiteral("Pevo"), QStringLiteral("RV11")), 0);
        QCOMPARE(run.count(QStringLiteral("OverFlows"), QStringLiteral("RV11")), 0);
        QVERIFY(run.state.CurrentRevKey.isEmpty());
        // The data module still works on what the files hold: the next review imports.
        QCOMPARE(run.import.importReview(QStringLiteral("RV06"), QStringLiteral("FOXTROT HAZMAT")),
                 ReviewImport::Outcome::Imported);
        // After the failed import the next one succeeds and the Pevo table holds only that record,
        // so nothing of RV11 was left behind.
        QCOMPARE(run.count(QStringLiteral("Pevo")), 1);
    }

    // More trailers than the assessment can hold: the failure is told and nothing is kept, where
    // the record creation used to end quietly as if the record had been made.
    void recordCreationFailureIsReported()
    {
        test::ReviewRun run(m_file);
        // The count overflow throws; the user gets the same message as for other record failures,
        // no value is reported as cut, and neither Pevo nor OverFlows keeps a row.
        QVERIFY_THROWS_EXCEPTION(PevoError,
                                 run.import.importReview(QStringLiteral("RV12"), QStringLiteral("LIMA TRUCKS")));
        QCOMPARE(run.ui.kindsAndTexts(), QStringList{"Q:Unable to create record for your selection"});
        QVERIFY(run.import.cutValues.isEmpty());
        QCOMPARE(run.count(QStringLiteral("Pevo"), QStringLiteral("RV12")), 0);
        QCOMPARE(run.count(QStringLiteral("OverFlows"), QStringLiteral("RV12")), 0);
    }

    // Reviews added to a copy of the sample, each imported: what the assessment keeps
    // ("Table.FIELD=value") and what the import said ("X:" the error passed on, then the values
    // cut to fit).
    void reviewCases_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<QStringList>("said");
        // The three-argument arg fills %1, %2 and %3 in one pass, so text put in for %1 is not
        // scanned again; the trailing-blank row changes only %3.
        const QString review = QStringLiteral(
            "INSERT INTO REVIEW VALUES ('RC01', %1, 1000, 'C', NULL, NULL, 0, 1);\n"
            "INSERT INTO VIOLDATA VALUES ('RC01', '%2', '', '', '', 'F', 1, 2, '', '', '%3', '', 0, 0, 'R');\n");
        const QString plain = review.arg("'ROMEO LINES', '7000001', 'RC-1', '2025-01-02'", "382.201", "382.201");
        QTest::newRow("an omitted vehicle count adds nothing")
            << plain
                + "INSERT INTO VEHICLE_DATA VALUES ('RC01', 3, 20, NULL, NULL);\n"
                  "INSERT INTO VEHICLE_DATA VALUES ('RC01', 1, NULL, 15, NULL);"
            << QStringList{"Pevo.TRAILERS=20", "OverFlows.PUnits=15"} << QStringList{};
        // The shown message comes first and the thrown error after it, the same order reviewCases
        // joins them in.
        QTest::newRow("counts beyond the assessment are refused, not wrapped")
            << plain + "INSERT INTO VEHICLE_DATA VALUES ('RC01', 3, 2147483647, 2147483647, 2);"
            << QStringList{"Pevo.NAME=", "OverFlows.PUnits="}
            << QStringList{"Q:Unable to create record for your selection",
                           "X:The review RC01 counts 4294967296 vehicles, more than an assessment can hold. Correct "
                           "the vehicle counts of the review."};
        QTest::newRow("a catalogue key's trailing blank")
            << review.arg("'ROMEO LINES', '7000001', 'RC-1', '2025-01-02'", "397.5(a)", "397.5(a) ")
            << QStringList{"Pevo.CASETYPE=H"} << QStringList{};
        // A review without a name is refused; {file} stands for the copy's path and is replaced in
        // reviewCases.
        QTest::newRow("a review without a name")
            << review.arg("NULL, '7000001', 'RC-1', '2025-01-02'", "382.201", "382.201") << QStringList{"Pevo.NAME="}
            << QStringList{"Q:Unable to create record for your selection",
                           "X:The review RC01 in the compliance-review database {file} has no name (NAME_). Give it "
                           "a name in TOLVO, then import it."};
        // 190 N's plus "AMEEND" is 196 characters; the ALTERs widen the source columns so the
        // review can hold values longer than the assessment keeps.
        const QString name = QString(190, QLatin1Char('N')) + QStringLiteral("AMEEND");
        // Traced cuts: the name keeps its first 120 characters, the 9-character Norvik# keeps its
        // last 7 ("3456789"), and the 10-character CTF # keeps its first 8 ("CT123456"); each cut
        // is reported in cutValues.
        QTest::newRow("over-long values are cut")
            << "ALTER TABLE REVIEW ALTER COLUMN NAME_ TYPE VARCHAR(250);\n"
               "ALTER TABLE CTFR ALTER COLUMN CT_NUM TYPE VARCHAR(12);\nCOMMIT;\n"
                + review.arg("'" + name + "', '123456789', 'RC-1', '2025-01-02'", "382.201", "382.201")
                + "INSERT INTO CTFR VALUES ('RC01', 'CT12345678');"
            << QStringList{"Pevo.NAME=" + name.left(120), "Pevo.FED_NUM=3456789", "Pevo.CT_NUM=CT123456"}
            << QStringList{"Name of the review RC01: \"" + name + "\" was kept as \"" + name.left(120)
                               + "\" (120 characters at most).",
                           "Norvik# of the review RC01: \"123456789\" was kept as \"3456789\" (7 characters at most).",
                           "CTF # of the review RC01: \"CT12345678\" was kept as \"CT123456\" (8 characters at "
                           "most)."};
    }
    void reviewCases()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, checks);
        QFETCH(QStringList, said);
        // Each row works on its own copy of the sample, so the inserted RC01 never reaches m_file
        // or other rows.
        const QString copy = m_sample.copy(QStringLiteral("cases.gdb"));
        QString error;
        QVERIFY2(test::review::run(copy, sql, &error), qPrintable(error));
        const QString key = QStringLiteral("RC01");
        test::ReviewRun run(copy);
        QStringList told;
        try {
            run.import.importReview(key, QStringLiteral("ROMEO LINES"));
        } catch (const PevoError& e) {
            told << QStringLiteral("X:") + e.message();
        }
        said.replaceInStrings(QStringLiteral("{file}"), copy);
        // The shown messages, the thrown error with its X: prefix, and the cut-value notes are
        // compared as one list, in that order.
        QCOMPARE(run.ui.kindsAndTexts() + told + run.import.cutValues, said);
        for (const QString& check : std::as_const(checks)) {
            const qsizetype dot = check.indexOf(u'.'), is = check.indexOf(u'=');
            // Same Table.FIELD=value parsing as in the inspection test, but read through
            // run.stored for any table.
            QCOMPARE(run.stored(check.left(dot), key, check.mid(dot + 1, is - dot - 1)).toString(), check.mid(is + 1));
        }
    }

    void missingDatabase()
    {
        ReviewDatabase db;
        const QString file = m_sample.dir.filePath(QStringLiteral("nowhere/TolvoIbdata.gdb"));
        db.setDatabaseName(file);
        try {
            // Opening a path that does not exist throws a PevoError naming the path; the database
            // stays closed.
            db.open();
            QFAIL("opened a missing file");
        } catch (const PevoError& e) {
            // No menu advice: pevo-cli tells the same.
            QVERIFY2(e.message().contains(file) && !e.message().contains(QLatin1String("Tools >")),
                     qPrintable(e.message()));
        }
        QVERIFY(!db.isOpen());
    }

    void oldFormats_data()
    {
        QTest::addColumn<QByteArray>("ods");
        QTest::addColumn<QString>("maker");
        // Firebird 3 writes on-disk structure 12 with its mark (0x8000).
        QTest::newRow("InterBase 6") << QByteArray("\x0a\x00", 2) << "InterBase 6 or Firebird 1";
        QTest::newRow("Firebird 2") << QByteArray("\x0b\x80", 2) << "Firebird 2";
    }
    void oldFormats()
    {
        QFETCH(QByteArray, ods);
        QFETCH(QString, maker);
        // A patched copy, so the shared sample keeps its header.
        const QString old = m_sample.copy(QStringLiteral("old.gdb"));
        QFile f(old);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(18));
        QVERIFY(f.write(ods) == 2);
        f.close();
        // The digest is taken after patching, so the comparison at the end shows that the failed
        // open left the file byte for byte as it was.
        const QByteArray before = test::review::digest(old);
        ReviewDatabase db;
        db.setDatabaseName(old);
        try {
            db.open();
            QFAIL("opened an old file");
        } catch (const ReviewFormatError& e) {
            QVERIFY2(e.message().contains(old) && e.message().contains(QLatin1String("gbak -b"))
                         && e.message().contains(QLatin1String("gbak -c"))
                         && e.message().contains(QStringLiteral("made by %1,").arg(maker)),
                     qPrintable(e.message()));
        }
        QCOMPARE(test::review::digest(old), before);
    }

    void changedFileIsReadAgain()
    {
        const QString copy = m_sample.copy(QStringLiteral("changed.gdb"));
        ReviewDatabase db;
        db.setDatabaseName(copy);
        const QString sql = QStringLiteral("select ViolDscv from ViolData where RevKey = ?");
        // The same ReviewDatabase object reads 2 before the file is changed and 4 after, so a
        // later query sees what the file holds then.
        QCOMPARE(db.query(sql, {QStringLiteral("RV01")}).value(0, QStringLiteral("VIOLDSCV")).toInt(), 2);
        QString error;
        QVERIFY2(
            test::review::run(copy, QStringLiteral("UPDATE VIOLDATA SET VIOLDSCV = 4 WHERE REVKEY = 'RV01';"), &error),
            qPrintable(error));
        QCOMPARE(db.query(sql, {QStringLiteral("RV01")}).value(0, QStringLiteral("VIOLDSCV")).toInt(), 4);
    }

    void accountSettings()
    {
        // TestHome gives the test its own settings, so changing ReviewPassword here does not leak
        // into other tests.
        test::TestHome home;
        QCOMPARE(ReviewDatabase::userName(), QStringLiteral("SYSDBA"));
        QCOMPARE(ReviewDatabase::password(), QStringLiteral("masterkey"));
        QVERIFY(setUserSetting(QStringLiteral("ReviewPassword"), QStringLiteral("other")));
        QCOMPARE(ReviewDatabase::password(), QStringLiteral("other"));
        // Embedded, the engine takes the account as given; the database still reads.
        ReviewDatabase db;
        db.setDatabaseName(m_file);
        // The sample holds 12 reviews; the count column comes back as COUNT.
        QCOMPARE(db.query(QStringLiteral("select count(*) from Review")).value(0, QStringLiteral("COUNT")).toInt(), 12);
    }
};

// Generates a main with a QCoreApplication and no GUI that runs this class's slots.
QTEST_GUILESS_MAIN(TstReviewImport)
#include "tst_reviewimport.moc"
