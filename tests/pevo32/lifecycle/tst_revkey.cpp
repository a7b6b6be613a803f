/*
 * Checks the revision-key builder piece by piece and then as a whole: the count letters, the day
 * digits, the time stamp, the two name letters and the joined key. Every call gets its KeySources
 * from fixed, which gives a clock frozen at one instant and random draws taken from a scripted
 * queue, so each expected string is exact. The whole-key rows also check that each result stays
 * within kRevKeyLength. One case passes GenerateRevKey a predicate that reports which keys are
 * already in use.
 */
#include "lifecycle/RevKey.h"

#include <QTest>

using namespace pevo;

namespace {
// Sources with a fixed clock and scripted random draws.
KeySources fixed(const QDateTime& now, QList<int> draws = {})
{
    KeySources s;
    s.now = [now] { return now; };
    // The queue sits behind a shared_ptr so that every copy of the randomBelow function takes from
    // the same list in order; a list captured by value would give each copy its own script.
    auto shared = std::make_shared<QList<int>>(draws);
    s.randomBelow = [shared](int bound) {
        // When the queue is empty the draw is bound - 1, the highest value allowed, so rows that
        // script nothing always get the top of each range.
        const int n = shared->isEmpty() ? bound - 1 : shared->takeFirst();
        // A scripted draw outside [0, bound) is an error in the row's data and stops a debug build
        // here.
        Q_ASSERT(n >= 0 && n < bound);
        return n;
    };
    return s;
}
// Its time stamp is "tq1ebz", which is also the first six characters of every key built at this
// instant further down.
const QDateTime kDec13(QDate(2026, 12, 13), QTime(10, 0, 0));
} // namespace

class TstRevKey : public QObject {
    Q_OBJECT
private slots:
    void countPart_data();
    void countPart();
    void dayPart_data();
    void dayPart();
    void timeStamp_data();
    void timeStamp();
    void oneLetterNameDrawsSecondLetter();
    void wholeKey_data();
    void wholeKey();
    void existingKeyNeverReused();
};

void TstRevKey::countPart_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("part");
    // There are always at least two letters, with A standing for zero: 26 carries into the first
    // letter as BA, 675 = 25 x 26 + 25 gives ZZ, and 676 needs a third letter, BAA.
    QTest::newRow("0") << 0 << "AA";
    QTest::newRow("1") << 1 << "AB";
    QTest::newRow("25") << 25 << "AZ";
    QTest::newRow("26") << 26 << "BA";
    QTest::newRow("675") << 675 << "ZZ";
    QTest::newRow("676") << 676 << "BAA";
}

void TstRevKey::countPart()
{
    QFETCH(int, stored);
    QFETCH(QString, part);
    QCOMPARE(pevo::countPart(stored), part);
}

void TstRevKey::dayPart_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<QString>("part");
    // Days 181 and 366 are expected as ten times the day (1810, 3660) with no draw added. Day 41
    // instead gets a draw of at least 100 added before the tenfold, as the inline products show.
    QTest::newRow("day 181") << 181 << QList<int>{} << "1ea";
    QTest::newRow("day 41, draws below 100 skipped") << 41 << QList<int>{50, 99, 100} << "136"; // 10 x 141 = 1410
    QTest::newRow("day 41, highest draw") << 41 << QList<int>{899} << "794";                    // 10 x 940 = 9400
    QTest::newRow("day 366") << 366 << QList<int>{} << "2to";
}

void TstRevKey::dayPart()
{
    QFETCH(int, day);
    QFETCH(QList<int>, draws);
    QFETCH(QString, part);
    QCOMPARE(pevo::dayPart(day, fixed(kDec13, draws)), part);
}

void TstRevKey::timeStamp_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("part");
    QTest::newRow("December") << kDec13 << "tq1ebz"; // the floating-point sum lands just under a whole second
    // In double precision the sum lands just under the whole second here (extended precision gave "t8eq8f").
    QTest::newRow("January counts as last year's month 11")
        << QDateTime(QDate(2026, 1, 5), QTime(8, 30, 15)) << "t8eq8e";
    QTest::newRow("after January 2038") << QDateTime(QDate(2038, 2, 1), QTime(0, 0)) << "zj7su0";
    QTest::newRow("seventh digit") << QDateTime(QDate(2040, 6, 1), QTime(12, 0)) << "10r0rjz";
}

void TstRevKey::timeStamp()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, part);
    QCOMPARE(timeStampPart(when), part);
}

void TstRevKey::oneLetterNameDrawsSecondLetter()
{
    // Draws below 90 until one is at least 65: 10 is skipped, 70 is "F".
    QCOMPARE(namePart(QStringLiteral("X"), fixed(kDec13, {10, 70})), QStringLiteral("XF"));
    QCOMPARE(namePart(QStringLiteral("X"), fixed(kDec13, {89})), QStringLiteral("XY"));
    // With nothing scripted no draw is needed: a name of two or more characters keeps its first
    // two, apostrophe included.
    QCOMPARE(namePart(QStringLiteral("O'BRIEN"), fixed(kDec13)), QStringLiteral("O'"));
}

void TstRevKey::wholeKey_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("key");
    // Day 347 x 10 = 3470 = "2oe".
    QTest::newRow("25 stored") << kDec13 << "ACME" << 25 << "TQ1EBZAC2OEAZ";
    QTest::newRow("26 stored") << kDec13 << "ACME" << 26 << "TQ1EBZAC2OEBA";
    QTest::newRow("apostrophe") << kDec13 << "O'BRIEN" << 0 << "TQ1EBZO'2OEAA";
    // countPart(676) is "BAA", but the key ends in "AA". Likewise 700 ("BAY") ends in "AY", so
    // only the last two count letters go into the key.
    QTest::newRow("676 stored keeps 13") << kDec13 << "ACME" << 676 << "TQ1EBZAC2OEAA";
    QTest::newRow("700 stored") << kDec13 << "ACME" << 700 << "TQ1EBZAC2OEAY";
    // A seven-character time stamp leaves room for one count letter: 3 is "AD", and the key keeps
    // only "D", which still gives 13 characters.
    QTest::newRow("seven-digit time") << QDateTime(QDate(2040, 6, 1), QTime(12, 0)) << "ACME" << 3 << "10R0RJZAC6IAD";
}

void TstRevKey::wholeKey()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, name);
    QFETCH(int, stored);
    QFETCH(QString, key);
    // No in-use predicate is passed here; existingKeyNeverReused covers that path.
    const QString got = GenerateRevKey(name, stored, {}, fixed(when));
    QCOMPARE(got, key);
    QVERIFY(got.size() <= kRevKeyLength);
}

void TstRevKey::existingKeyNeverReused()
{
    // The two taken keys differ only in the time stamp. tq1ebz and tq1ec0 are consecutive, because
    // z carries into the next digit.
    QStringList taken{QStringLiteral("TQ1EBZAC2OEAZ"), QStringLiteral("TQ1EC0AC2OEAZ")};
    const QString key = GenerateRevKey(
        QStringLiteral("ACME"), 25, [&](const QString& k) { return taken.contains(k); }, fixed(kDec13));
    QVERIFY(!taken.contains(key));
    // The time stamp moved forward past both taken keys to tq1ec1, while the name, day and count
    // parts stayed the same.
    QCOMPARE(key, QStringLiteral("TQ1EC1AC2OEAZ"));
}

// The guiless main creates no widgets, since these checks call only the key functions.
QTEST_GUILESS_MAIN(TstRevKey)
#include "tst_revkey.moc"
