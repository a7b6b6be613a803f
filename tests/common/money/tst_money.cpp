#include "money/Money.h"

#include <QTest>

using namespace pevo;

class TstMoney : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void reportTexts_data();
    void reportTexts();
    void convert_data();
    void convert();
};

void TstMoney::texts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("bracketed");
    QTest::newRow("zero") << 0.0 << "$0"
                          << "$0";
    QTest::newRow("negative zero") << -0.0 << "$0"
                                   << "$0";
    QTest::newRow("hundreds") << 400.0 << "$400"
                              << "$400";
    QTest::newRow("thousands") << 16864.0 << "$16,864"
                               << "$16,864";
    QTest::newRow("millions") << 1234567.0 << "$1,234,567"
                              << "$1,234,567";
    QTest::newRow("billions") << 65000000000.0 << "$65,000,000,000"
                              << "$65,000,000,000";
    QTest::newRow("negative") << -2500.0 << "-$2,500"
                              << "(2,500)";
    QTest::newRow("2.5 ties to even, down") << 2.5 << "$2"
                                            << "$2";
    QTest::newRow("3.5 ties to even, up") << 3.5 << "$4"
                                          << "$4";
    QTest::newRow("0.5 ties to even zero") << 0.5 << "$0"
                                           << "$0";
    QTest::newRow("2.51 is nearer 3") << 2.51 << "$3"
                                      << "$3";
    QTest::newRow("four decimals") << 1234.4999 << "$1,234"
                                   << "$1,234";
    QTest::newRow("-0.4 rounds to no sign") << -0.4 << "$0"
                                            << "$0";
    QTest::newRow("-0.5 ties to even zero") << -0.5 << "$0"
                                            << "$0";
    QTest::newRow("-2.5 ties to even") << -2.5 << "-$2"
                                       << "(2)";
    QTest::newRow("-1999.5 ties to even") << -1999.5 << "-$2,000"
                                          << "(2,000)";
}

void TstMoney::texts()
{
    QFETCH(double, amount);
    QFETCH(QString, currency);
    QFETCH(QString, bracketed);
    QCOMPARE(currencyText(amount), currency);
    QCOMPARE(bracketedCurrencyText(amount), bracketed);
}

// The report's texts: cents dropped (not rounded) in the whole-dollar text, padding on the left.
void TstMoney::reportTexts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("wholeNumber");
    QTest::addColumn<QString>("wholeDollar");
    QTest::addColumn<QString>("width10");
    QTest::newRow("zero") << 0.0 << "0"
                          << "$0"
                          << "        $0";
    QTest::newRow("thousands") << 20118.0 << "20,118"
                               << "$20,118"
                               << "   $20,118";
    QTest::newRow("half dollar is lost") << 1234.5 << "1,234"
                                         << "$1,234"
                                         << "    $1,234";
    QTest::newRow("cents dropped") << 1234567.89 << "1,234,567"
                                   << "$1,234,567"
                                   << "$1,234,568";
    QTest::newRow("a fraction of a cent rounds to the cent") << 1234.996 << "1,235"
                                                             << "$1,235"
                                                             << "    $1,235";
    QTest::newRow("not calculated") << -1.0 << "-1"
                                    << "$-1"
                                    << "       -$1";
    QTest::newRow("wider than the width") << 65000000000.0 << "65,000,000,000"
                                          << "$65,000,000,000"
                                          << "$65,000,000,000";
}

void TstMoney::reportTexts()
{
    QFETCH(double, amount);
    QFETCH(QString, wholeNumber);
    QFETCH(QString, wholeDollar);
    QFETCH(QString, width10);
    QCOMPARE(wholeNumberText(amount), wholeNumber);
    QCOMPARE(wholeDollarText(amount), wholeDollar);
    QCOMPARE(moneyText(amount, 10), width10);
}

void TstMoney::convert_data()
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

void TstMoney::convert()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(Convert(text), value);
}

QTEST_GUILESS_MAIN(TstMoney)
#include "tst_money.moc"
