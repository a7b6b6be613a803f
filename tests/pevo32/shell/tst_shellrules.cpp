#include "shell/InstanceGuard.h"
#include "money/Money.h"
#include "rules/SubjectGate.h"
#include "shell/InstanceGuard.h"
#include "shell/PagePanel.h"
#include "version/ProgramVersion.h"

#include <QTest>

using namespace pevo;

Q_DECLARE_METATYPE(pevo::SubjectEntries)

class TstShellRules : public QObject {
    Q_OBJECT
private slots:
    void convert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("dollars and commas") << "$1,234,567" << 1234567.0;
        QTest::newRow("parenthesised") << "($500)" << 500.0;
        QTest::newRow("minus before dollar is lost") << "-$250" << 250.0;
        QTest::newRow("plain") << "12345" << 12345.0;
        QTest::newRow("decimals") << "$1,000.50" << 1000.5;
        QTest::newRow("blanks around") << " $ 42 " << 42.0;
        QTest::newRow("not a number") << "$abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void convert()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(Convert(text), value);
    }

    void readProgramVersion_data()
    {
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<QString>("shortened");
        QTest::newRow("4.0.0.43") << "4.0.0.43" << "4";
        QTest::newRow("2.6.1.5") << "2.6.1.5" << "2.6.1";
        QTest::newRow("3.0.2.0") << "3.0.2.0" << "3.0.2";
        QTest::newRow("4.1.0.7") << "4.1.0.7" << "4.1";
        QTest::newRow("5.0.1.0") << "5.0.1.0" << "5.0.1";
        QTest::newRow("no dots") << "7" << "7";
    }
    void readProgramVersion()
    {
        QFETCH(QString, fileVersion);
        QFETCH(QString, shortened);
        QCOMPARE(ReadProgramVersion(fileVersion), shortened);
    }

    void builtVersion() { QCOMPARE(ReadProgramVersion(), QStringLiteral("4")); }

    void stopSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("stop");
        QTest::newRow("slash lower") << QStringList{"/stop"} << true;
        QTest::newRow("slash upper") << QStringList{"/STOP"} << true;
        QTest::newRow("minus mixed") << QStringList{"-StOp"} << true;
        QTest::newRow("among others") << QStringList{"x", "-stop"} << true;
        QTest::newRow("no prefix") << QStringList{"stop"} << false;
        QTest::newRow("longer word") << QStringList{"/stopnow"} << false;
        QTest::newRow("double minus") << QStringList{"--stop"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }
    void stopSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, stop);
        QCOMPARE(hasStopSwitch(arguments), stop);
    }

    void guardNames()
    {
        const QString prefix(32, QLatin1Char('A'));
        QCOMPARE(InstanceGuard::objectName(prefix, QStringLiteral("pevo32")), prefix + QStringLiteral("pevo32"));
        const QString longName(300, QLatin1Char('x'));
        const QString name = InstanceGuard::objectName(prefix, longName);
        QCOMPARE(name.size(), 260);
        QCOMPARE(name, longName.right(260));
    }

    void panelLayout_data()
    {
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<int>("moveHeight");
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<QList<int>>("tops");
        QTest::newRow("503 with 23") << 503 << 23 << QList<int>{96, 96, 96, 96, 96} << QList<int>{0, 96, 192, 288, 384};
        QTest::newRow("leftover to Memo") << 506 << 23 << QList<int>{96, 96, 96, 96, 99} << QList<int>{0, 96, 192, 288, 384};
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

    void subjectGate_data()
    {
        QTest::addColumn<SubjectEntries>("entries");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<double>>("seconds");

        SubjectEntries full;
        full.name = QStringLiteral("ACME");
        full.caseTypeIndex = 0;
        full.reviewType = QStringLiteral("Compliance Review");
        full.reviewDate = QStringLiteral("2024-01-02");
        full.caseNumber = QStringLiteral("C1");
        full.grossRevenue = QStringLiteral("$10");
        full.norvikNumber = QStringLiteral("123");
        full.historyChosen = full.otherMattersChosen = full.culpabilityChosen = true;
        const QString blue = QStringLiteral("You must complete all blue labeled items");

        QTest::newRow("complete") << full << false << true << QStringList{} << QList<double>{};
        SubjectEntries e = full;
        e.reviewType.clear();
        QTest::newRow("no review type")
            << e << false << false << QStringList{"You must first select a review type"} << QList<double>{2};
        e = full;
        e.caseNumber.clear();
        QTest::newRow("no case number") << e << false << false << QStringList{blue} << QList<double>{2.5};
        QTest::newRow("closing is silent") << e << true << false << QStringList{} << QList<double>{};
        e = full;
        e.name.clear();
        e.norvikNumber.clear();
        QTest::newRow("no name")
            << e << false << false << QStringList{"Name must be completed before continuing"} << QList<double>{2.5};
        e = full;
        e.grossRevenue = QStringLiteral(" 5 ");
        QTest::newRow("revenue of one character") << e << false << false << QStringList{blue} << QList<double>{2.5};
        e.grossRevenueUnknown = true;
        QTest::newRow("revenue unknown") << e << false << true << QStringList{} << QList<double>{};
        e = full;
        e.reviewType = QStringLiteral("CTFR");
        QTest::newRow("CTFR needs CTF #") << e << false << false << QStringList{blue} << QList<double>{2.5};
        e.ctfNumber = QStringLiteral("77");
        QTest::newRow("CTFR with CTF #") << e << false << true << QStringList{} << QList<double>{};
        e = full;
        e.caseTypeIndex = -1;
        QTest::newRow("no case type") << e << false << false << QStringList{blue} << QList<double>{2.5};
        e = full;
        e.culpabilityChosen = false;
        QTest::newRow("no culpability") << e << false << false << QStringList{blue} << QList<double>{2.5};
        e = full;
        e.caseTypeIndex = kIndividualCaseTypeIndex;
        e.reviewType.clear();
        e.otherMattersChosen = e.culpabilityChosen = false;
        e.grossRevenue = QStringLiteral("5");
        QTest::newRow("individual complete") << e << false << true << QStringList{} << QList<double>{};
        e.historyChosen = false;
        QTest::newRow("individual without history, no review type")
            << e << false << false << QStringList{} << QList<double>{};
        e.reviewType = QStringLiteral("Compliance Review");
        QTest::newRow("individual without history") << e << false << false << QStringList{blue} << QList<double>{2.5};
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
        for (const Notice& n : out.notices) {
            gotTexts << n.text;
            gotSeconds << n.seconds;
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotSeconds, seconds);
    }
};

QTEST_GUILESS_MAIN(TstShellRules)
#include "tst_shellrules.moc"
