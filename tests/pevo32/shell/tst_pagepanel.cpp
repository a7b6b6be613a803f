/*
 * Checks layoutPageButtons, which splits a panel's height, less the height of a move control,
 * among five page buttons and gives each button's height and top; the data rows cover an even
 * split, a remainder and a panel too small to hold anything.
 */
#include "shell/PagePanel.h"

#include <QTest>

using namespace pevo;

class TstPagePanel : public QObject {
    Q_OBJECT
private slots:
    void panelLayout_data()
    {
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<int>("moveHeight");
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<QList<int>>("tops");
        // 503 − 23 = 480, which shared by five gives 96 each, so the tops step by 96.
        QTest::newRow("503 with 23") << 503 << 23 << QList<int>{96, 96, 96, 96, 96} << QList<int>{0, 96, 192, 288, 384};
        // 506 − 23 = 483 is 5 × 96 with 3 left over; the leftover goes to the fifth button (99),
        // and the tops stay the same.
        QTest::newRow("leftover to Memo")
            << 506 << 23 << QList<int>{96, 96, 96, 96, 99} << QList<int>{0, 96, 192, 288, 384};
        // With 10 < 23 there is no room, so every height and top is 0.
        QTest::newRow("too small") << 10 << 23 << QList<int>{0, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0, 0};
    }
    void panelLayout()
    {
        QFETCH(int, panelHeight);
        QFETCH(int, moveHeight);
        QFETCH(QList<int>, heights);
        QFETCH(QList<int>, tops);
        const PanelButtonLayout l = layoutPageButtons(panelHeight, moveHeight);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(l.height[i], heights[i]);
            QCOMPARE(l.top[i], tops[i]);
        }
    }
};

// Only a plain function is tested, so no GUI application is created.
QTEST_GUILESS_MAIN(TstPagePanel)
#include "tst_pagepanel.moc"
