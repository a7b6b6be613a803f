/*
 * Checks evaluateSubjectGate, which takes the Subject page entries and a closing flag and returns
 * whether the subject is complete, together with the notices to show. subjectGate_data starts from
 * a fully filled SubjectEntries and changes a few entries in each row. subjectGate flattens the
 * returned notices into parallel text and seconds lists, so both their order and their count are
 * compared.
 */
#include "rules/SubjectGate.h"

#include <QTest>

using namespace pevo;

// Registers the entries struct so that it can be a QTest data column.
Q_DECLARE_METATYPE(pevo::SubjectEntries)

class TstSubjectGate : public QObject {
    Q_OBJECT
private slots:
    void subjectGate_data()
    {
        QTest::addColumn<SubjectEntries>("entries");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<double>>("seconds");

        // full passes the gate with no notice; every other row is a copy of it with some entries
        // changed.
        SubjectEntries full;
        full.name = QStringLiteral("ACME");
        full.caseTypeIndex = 0;
        full.reviewType = QStringLiteral("Compliance Review");
        full.reviewDate = QStringLiteral("2024-01-02");
        full.caseNumber = QStringLiteral("C1");
        full.grossRevenue = QStringLiteral("$10");
        full.norvikNumber = QStringLiteral("123");
        full.historyChosen = full.otherMattersChosen = full.culpabilityChosen = true;
        // Builds the blue-items message, naming what is still to be filled in after "\n\r".
        const auto blue = [](const QString& missing) {
            return QStringLiteral("You must complete all blue labeled items\n\rStill to fill in: %1.").arg(missing);
        };

        QTest::newRow("complete") << full << false << true << QStringList{} << QList<double>{};
        SubjectEntries e = full;
        e.reviewType.clear();
        // A missing review type gets its own notice, shown for 2 seconds; every other notice has 0
        // seconds.
        QTest::newRow("no review type") << e << false << false << QStringList{"You must first select a review type"}
                                        << QList<double>{2};
        e = full;
        e.caseNumber.clear();
        QTest::newRow("no case number") << e << false << false << QStringList{blue("Case #")} << QList<double>{0};
        // The same incomplete entries give no notice when closing, but the gate still reports
        // incomplete.
        QTest::newRow("closing is silent") << e << true << false << QStringList{} << QList<double>{};
        e = full;
        e.name.clear();
        e.norvikNumber.clear();
        // A missing name changes the opening words, and the list names every missing item, joined
        // by ", ".
        QTest::newRow("no name") << e << false << false
                                 << QStringList{"Name must be completed before continuing\n\rStill to fill in: Name, "
                                                "Norvik#."}
                                 << QList<double>{0};
        e = full;
        // " 5 " is refused as a revenue of one character.
        e.grossRevenue = QStringLiteral(" 5 ");
        QTest::newRow("revenue of one character")
            << e << false << false << QStringList{blue("Gross Revenue (or Gross Revenue is unknown)")}
            << QList<double>{0};
        // Marking the revenue unknown lets the same short revenue pass.
        e.grossRevenueUnknown = true;
        QTest::newRow("revenue unknown") << e << false << true << QStringList{} << QList<double>{};
        e = full;
        // A CTFR review type also needs a CTF number.
        e.reviewType = QStringLiteral("CTFR");
        QTest::newRow("CTFR needs CTF #") << e << false << false << QStringList{blue("CTF #")} << QList<double>{0};
        e.ctfNumber = QStringLiteral("77");
        QTest::newRow("CTFR with CTF #") << e << false << true << QStringList{} << QList<double>{};
        e = full;
        // -1 means that no case type is chosen.
        e.caseTypeIndex = -1;
        QTest::newRow("no case type") << e << false << false << QStringList{blue("a case type (Step 2)")}
                                      << QList<double>{0};
        e = full;
        e.culpabilityChosen = false;
        QTest::newRow("no culpability") << e << false << false << QStringList{blue("Culpability")} << QList<double>{0};
        e = full;
        // For the individual case type, review type, other matters and culpability are not needed,
        // and a one-character revenue "5" passes.
        e.caseTypeIndex = kIndividualCaseTypeIndex;
        e.reviewType.clear();
        e.otherMattersChosen = e.culpabilityChosen = false;
        e.grossRevenue = QStringLiteral("5");
        QTest::newRow("individual complete") << e << false << true << QStringList{} << QList<double>{};
        // Missing history with no review type gives incomplete, but without any notice.
        e.historyChosen = false;
        QTest::newRow("individual without history, no review type")
            << e << false << false << QStringList{} << QList<double>{};
        // Once a review type is set, the missing history is reported.
        e.reviewType = QStringLiteral("Compliance Review");
        QTest::newRow("individual without history")
            << e << false << false << QStringList{blue("History (past 6 years)")} << QList<double>{0};
    }
    void subjectGate()
    {
        QFETCH(SubjectEntries, entries);
        QFETCH(bool, closing);
        QFETCH(bool, complete);
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, seconds);
        const GateOutcome out = evaluateSubjectGate(entries, closing);
        QCOMPARE(out.complete, complete);
        QStringList gotTexts;
        QList<double> gotSeconds;
        // Flattens the notices so their texts and seconds can be compared with the expected lists.
        for (const Notice& n : out.notices) {
            gotTexts << n.text;
            gotSeconds << n.seconds;
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotSeconds, seconds);
    }
};

// Runs the gate checks without widgets, since evaluateSubjectGate works on plain entries.
QTEST_GUILESS_MAIN(TstSubjectGate)
#include "tst_subjectgate.moc"
