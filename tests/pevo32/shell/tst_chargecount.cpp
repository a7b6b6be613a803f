// The recommended number of charges behind the print command's number-charged memo rule.
#include "rules/ChargeCount.h"

#include <QTest>

using namespace pevo;

class TestChargeCount : public QObject {
    Q_OBJECT
private slots:
    // Each row gives one set of charge facts and the count RecommendedCharges must return. The
    // ratio rows trace like this: 30 found of 60 checked gives a tenth of 60, so 6. For 69
    // checked, 6.9 is cut to 6. For 2 found of 100, the tenth (10) is held down to the 2 found.
    // For 5 of 5, the tenth (0) is raised to 1. A ratio under 10% (5 of 100), or none checked,
    // gives 3.
    void recommended_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("individual");
        QTest::addColumn<double>("fines");
        QTest::addColumn<QString>("type222");
        QTest::addColumn<bool>("s222");
        QTest::addColumn<int>("discovered");
        QTest::addColumn<int>("checked");
        QTest::addColumn<double>("capReg"); // -1: no CAPREG "H" row
        QTest::addColumn<double>("perReg"); // -1: no PERREG "U" row
        QTest::addColumn<int>("expected");
        // Rows that do not test the pattern-of-violations case leave the 222 type empty.
        const QString none;
        QTest::newRow("below 10% gives 3") << false << false << 500.0 << none << false << 5 << 100 << -1.0 << -1.0 << 3;
        QTest::newRow("a tenth of those checked")
            << false << false << 500.0 << none << false << 30 << 60 << -1.0 << -1.0 << 6;
        QTest::newRow("tenth cut to whole")
            << false << false << 500.0 << none << false << 30 << 69 << -1.0 << -1.0 << 6;
        QTest::newRow("never more than discovered")
            << false << false << 500.0 << none << false << 2 << 100 << -1.0 << -1.0 << 2;
        QTest::newRow("at least one") << false << false << 500.0 << none << false << 5 << 5 << -1.0 << -1.0 << 1;
        // 19 of 200 is 9.5%, which still takes the tenth path: the tenth of 200 is 20, and it is
        // held down to the 19 found.
        QTest::newRow("9.5% rounds to 10")
            << false << false << 500.0 << none << false << 19 << 200 << -1.0 << -1.0 << 19;
        QTest::newRow("10.5% rounds to 10")
            << false << false << 500.0 << none << false << 21 << 200 << -1.0 << -1.0 << 20;
        // With 0 checked there is no ratio to take, and the row expects the fixed 3 rather than a
        // division by zero.
        QTest::newRow("none checked") << false << false << 500.0 << none << false << 4 << 0 << -1.0 << -1.0 << 3;
        // Single-count, individual, zero-penalty and pattern rows all force 1 whatever the ratio
        // would give.
        QTest::newRow("single-count type") << true << false << 500.0 << none << false << 30 << 60 << -1.0 << -1.0 << 1;
        QTest::newRow("individual or single incident")
            << false << true << 500.0 << none << false << 30 << 60 << -1.0 << -1.0 << 1;
        QTest::newRow("penalty of 0") << false << false << 0.0 << none << false << 30 << 60 << -1.0 << -1.0 << 1;
        QTest::newRow("pattern of violations") << false << false << 500.0 << QStringLiteral("Pattern of Violations")
                                               << true << 30 << 60 << -1.0 << -1.0 << 1;
        // The ceiling is CAPREG over PERREG: 10000 / 2500 = 4, which is below the ratio's 6, so 4
        // wins.
        QTest::newRow("ceiling over per count")
            << false << false << 500.0 << none << false << 30 << 60 << 10000.0 << 2500.0 << 4;
        // 10000 / 3000 = 3.33, cut to 3.
        QTest::newRow("ceiling quotient cut")
            << false << false << 500.0 << none << false << 30 << 60 << 10000.0 << 3000.0 << 3;
        // With s222 set, the same ceiling that gave 3 above is ignored and the ratio's 6 stands.
        QTest::newRow("ceiling not for 222")
            << false << false << 500.0 << none << true << 30 << 60 << 10000.0 << 3000.0 << 6;
        QTest::newRow("ceiling needs both rows")
            << false << false << 500.0 << none << false << 30 << 60 << 10000.0 << -1.0 << 6;
        QTest::newRow("per-count amount of 0 sets no bound")
            << false << false << 500.0 << none << false << 30 << 60 << 10000.0 << 0.0 << 6;
    }
    void recommended()
    {
        QFETCH(bool, single);
        QFETCH(bool, individual);
        QFETCH(double, fines);
        QFETCH(QString, type222);
        QFETCH(bool, s222);
        QFETCH(int, discovered);
        QFETCH(int, checked);
        QFETCH(double, capReg);
        QFETCH(double, perReg);
        QFETCH(int, expected);
        ChargeFacts f;
        f.singleCountType = single;
        f.individualOrSingleIncident = individual;
        f.fines = fines;
        f.type222 = type222;
        f.s222 = s222;
        f.discovered = discovered;
        f.checked = checked;
        // A negative column value leaves the optional field unset, so rows can test a missing
        // CAPREG or PERREG row apart from a zero amount.
        if (capReg >= 0)
            f.capRegH = capReg;
        if (perReg >= 0)
            f.perRegU = perReg;
        QCOMPARE(RecommendedCharges(f), expected);
    }
};

QTEST_GUILESS_MAIN(TestChargeCount)
#include "tst_chargecount.moc"
