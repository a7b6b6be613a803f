// Generated assessments of every case type, written as PDF by pevo-cli report and read back:
// every amount whole, every line of arithmetic true, the totals adding up.
#include "CalcFixture.h"
#include "CliRun.h"
#include "ReportFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

Q_DECLARE_METATYPE(pevo::test::Subject)
Q_DECLARE_METATYPE(QList<pevo::test::Violation>)

namespace {

// Amounts in 1/10000 dollar, as the calculation rounds them; products in 128 bits.
using Units = long long;
__extension__ typedef __int128 Wide;
constexpr Units kUnit = 10000;

Units units(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    Units u = parts[0].toLongLong() * kUnit;
    if (parts.size() > 1)
        u +=
            (parts[0].startsWith(QLatin1Char('-')) ? -1 : 1) * parts[1].leftJustified(4, QLatin1Char('0')).toLongLong();
    return u;
}
Units whole(Wide u) { return Units(u / kUnit * kUnit); }
// num / den to the nearest unit, ties to even (den > 0).
Units nearest(Wide num, Wide den)
{
    Wide q = num / den, r = num % den;
    if (r < 0) {
        q -= 1;
        r += den;
    }
    if (2 * r > den || (2 * r == den && q % 2 != 0))
        q += 1;
    return Units(q);
}
// A percentage step: the result cut to whole dollars, or kept to the unit.
bool percentHolds(Units a, Wide percentTimes100, Units result)
{
    return result == whole(Wide(a) * percentTimes100 / 10000) || result == nearest(Wide(a) * percentTimes100, 10000);
}
long long dollars(const QString& money)
{
    return QString(money).remove(QLatin1Char('$')).remove(QLatin1Char(',')).toLongLong();
}

const QString kNum = QStringLiteral("(-?\\d+(?:\\.\\d+)?)");
QRegularExpression re(QString pattern)
{
    pattern.replace(QLatin1String("NUM"), kNum);
    return QRegularExpression(pattern);
}

struct Findings {
    QStringList failures;
    int linesChecked = 0;
    void check(bool ok, const QString& line)
    {
        ++linesChecked;
        if (!ok)
            failures << line;
    }
};

// Every line of arithmetic of the calculation texts, checked on its own figures.
void checkFormulaLines(const QString& text, Findings& f)
{
    static const QRegularExpression calculated = re(QStringLiteral(
        "Calculated Fine = \\[\\(NUM - NUM\\) x NUM% \\+ NUM\\] x \\(1 ([+-]) NUM%\\)(?: x NUM%)? = NUM"));
    static const QRegularExpression range = re(QStringLiteral("Penalty Range = NUM - NUM = NUM"));
    static const QRegularExpression factor = re(QStringLiteral("Violation factor = NUM x NUM% = NUM"));
    static const QRegularExpression add = re(QStringLiteral("Add range minimum = NUM \\+ NUM = NUM"));
    static const QRegularExpression subject = re(QStringLiteral("Subject factor = NUM x \\(1 ([+-]) NUM%\\) = NUM"));
    static const QRegularExpression small = re(QStringLiteral("Small business factor = NUM x NUM% = NUM"));
    static const QRegularExpression capped = re(QStringLiteral("Limited to Statutory Max = NUM / NUM = NUM"));
    static const QRegularExpression reduced =
        re(QStringLiteral("Reduced Fine = NUM - \\[\\(NUM - NUM\\) x NUM / NUM\\] = NUM"));
    const auto u = [](const QRegularExpressionMatch& m, int i) { return units(m.captured(i)); };
    const auto pct = [](const QRegularExpressionMatch& m, int i) { return Wide(units(m.captured(i))) / 100; };

    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.simplified();
        if (line.contains(QLatin1String("+ -")) || line.contains(QLatin1String("- -")))
            f.failures << line;
        if (const auto m = calculated.match(line); m.hasMatch()) {
            const Units hi = u(m, 1), lo = u(m, 2), w = u(m, 8);
            const Units share = whole(Wide(hi - lo) * pct(m, 3) / 10000);
            const Units base = share + u(m, 4);
            const Wide s = (m.captured(5) == QLatin1String("-") ? -1 : 1) * pct(m, 6);
            Units value = nearest(Wide(base) * (10000 + s), 10000);
            if (m.capturedLength(7) > 0)
                value = nearest(Wide(value) * pct(m, 7), 10000);
            f.check(lo == u(m, 4) && w == whole(value), line);
        } else if (const auto m = range.match(line); m.hasMatch()) {
            f.check(u(m, 1) - u(m, 2) == u(m, 3), line);
        } else if (const auto m = factor.match(line); m.hasMatch()) {
            f.check(u(m, 3) == whole(Wide(u(m, 1)) * pct(m, 2) / 10000), line);
        } else if (const auto m = add.match(line); m.hasMatch()) {
            f.check(u(m, 1) + u(m, 2) == u(m, 3), line);
        } else if (const auto m = subject.match(line); m.hasMatch()) {
            const Wide s = (m.captured(2) == QLatin1String("-") ? -1 : 1) * pct(m, 3);
            f.check(percentHolds(u(m, 1), 10000 + s, u(m, 4)), line);
        } else if (const auto m = small.match(line); m.hasMatch()) {
            f.check(percentHolds(u(m, 1), pct(m, 2), u(m, 3)), line);
        } else if (const auto m = capped.match(line); m.hasMatch()) {
            f.check(m.captured(3).toLongLong() == m.captured(1).toLongLong() / m.captured(2).toLongLong(), line);
        } else if (const auto m = reduced.match(line); m.hasMatch()) {
            const Wide i = m.captured(1).toLongLong(), p = m.captured(3).toLongLong();
            const Wide r = m.captured(4).toLongLong(), max = m.captured(5).toLongLong();
            f.check(i == m.captured(2).toLongLong()
                        && (max == 0 ? m.captured(6).toLongLong() == i
                                     : Wide(m.captured(6).toLongLong()) == (i * max - (i - p) * r) / max),
                    line);
        }
    }
}

// Violation types to draw from, by the case types they belong to.
const QStringList kSafety{"RKCL", "RKDL", "NDRV", "NHOS", "NOOS", "ONOO", "TC01", "TW01", "TZ01", "TR01"};
const QStringList kHazmat{"HSHP", "HMRK", "HPKG", "HTNK", "HTRN", "OUHM"};
const QStringList kHousehold{"GEST", "GDOC", "GDEL", "GCLM", "GTRF"};
const QStringList kIndividual{"EDRK", "EFTC", "EDRV", "EHMI"};

QList<Violation> generated(QRandomGenerator& g, const QStringList& types, int n)
{
    QList<Violation> out;
    const auto pick = [&g](const QList<int>& from) { return from[int(g.bounded(qsizetype(from.size())))]; };
    for (int i = 0; i < n; ++i) {
        Violation v;
        v.type = types[int(g.bounded(qsizetype(types.size())))];
        // Scores the shipped criterion tables offer; the calculation takes no other.
        v.circumstances = pick({-10, 0, 10, 20});
        v.gravity = pick({0, 10, 20, 30, 45, 60, 70});
        v.harm = pick({0, 10, 25, 40});
        v.compensation = pick({-10, 0, 15});
        v.checked = pick({1, 5, 20, 200, 9999});
        v.discovered = std::min(v.checked, pick({1, 2, 19, 100, 9999}));
        v.documented = pick({1, 2, 3, 12, 150, 9999});
        v.section1 = pick({0, 0, 0, 1}) ? QStringLiteral("177.804") : QString();
        v.s222 = g.bounded(8) == 0;
        v.fatal = g.bounded(6) == 0;
        v.zero = g.bounded(10) == 0;
        v.statutory = v.type == QLatin1String("TZ01");
        out << v;
    }
    // A section cited twice.
    Violation twice = out.first();
    twice.vkey = QStringLiteral("390.001");
    out.first().vkey = twice.vkey;
    twice.documented = 2;
    twice.zero = false;
    out << twice;
    return out;
}

} // namespace

class TstCliReportProperties : public QObject {
    Q_OBJECT
    // One data folder for every generated assessment, each under its own key.
    std::unique_ptr<CalcFolder> m_folder;

private slots:
    void initTestCase() { m_folder = std::make_unique<CalcFolder>(); }
    void cleanupTestCase() { m_folder.reset(); }

    void printedFiguresHold_data()
    {
        QTest::addColumn<Subject>("subject");
        QTest::addColumn<QList<Violation>>("violations");
        QRandomGenerator g(20261214);
        const auto subject = [&g](const QString& caseType, const QString& revType) {
            Subject s;
            s.caseType = caseType;
            s.revType = revType;
            const QList<int> history{0, 10, 25, 50}, culpability{0, 10, 25, 50}, other{-20, -10, 0, 10, 20};
            s.history = history[int(g.bounded(4))];
            s.culpability = culpability[int(g.bounded(4))];
            s.goodFaith = other[int(g.bounded(5))];
            const QList<double> revenue{0, 250'000, 10'000'000, 65'000'000'000.0};
            s.revenue = revenue[int(g.bounded(4))];
            s.sbrefa = g.bounded(2) == 0;
            s.grUnknown = g.bounded(5) == 0;
            return s;
        };
        QTest::newRow("F") << subject("F", "C") << generated(g, kSafety, 4);
        QTest::newRow("H") << subject("H", "C") << generated(g, kHazmat, 4);
        QTest::newRow("B") << subject("B", "C") << generated(g, kSafety + kHazmat, 5);
        QTest::newRow("G") << subject("G", "C") << generated(g, kHousehold, 4);
        QTest::newRow("X") << subject("X", "C") << generated(g, kHazmat + kHousehold + kSafety, 5);
        QTest::newRow("E") << subject("E", "E") << generated(g, kIndividual, 3);
        QTest::newRow("A") << subject("A", "R") << generated(g, kHousehold + kSafety, 4);
        // The largest accepted inputs: 9,999 counts at the top of the highest ranges.
        Subject most{.history = 50, .goodFaith = 20, .culpability = 50, .revenue = 65'000'000'000.0};
        QList<Violation> largest;
        for (const char* type : {"HSHP", "HTNK", "NOOS", "TC01"})
            largest << Violation{.type = QString::fromLatin1(type),
                                 .circumstances = 20,
                                 .gravity = 60,
                                 .discovered = 9999,
                                 .checked = 9999,
                                 .documented = 9999,
                                 .section1 = QStringLiteral("177.804")};
        largest << Violation{.type = "HSHP", .gravity = 60, .documented = 9999, .fatal = true};
        QTest::newRow("largest") << most << largest;
    }
    void printedFiguresHold()
    {
        QFETCH(Subject, subject);
        QFETCH(QList<Violation>, violations);
        CalcFolder& folder = *m_folder;
        const QString key = QStringLiteral("K-") + QLatin1String(QTest::currentDataTag());
        folder.addAssessment(key, subject, violations);
        const QString pdf = folder.home.path(key + QStringLiteral(".pdf"));
        const CliResult r = runCli(
            {QStringLiteral("report"), key, QStringLiteral("--pdf"), pdf, QStringLiteral("--data"), folder.folder()},
            folder.home.configDir());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // PEVO_SCREENSHOT_DIR keeps each report, to look at.
        if (const QString keep = qEnvironmentVariable("PEVO_SCREENSHOT_DIR"); !keep.isEmpty()) {
            QDir().mkpath(keep);
            const QString name =
                QDir(keep).filePath(QStringLiteral("case-%1.pdf").arg(QLatin1String(QTest::currentDataTag())));
            QFile::remove(name);
            QFile::copy(pdf, name);
        }
        const QString text = pdfPages(pdf).join(QLatin1Char('\f'));

        // Every amount whole: digits in groups of three after the sign, nothing cut.
        static const QRegularExpression money(QStringLiteral("\\$[\\d,]*"));
        static const QRegularExpression wholeMoney(QStringLiteral("^\\$\\d{1,3}(,\\d{3})*$"));
        for (const auto& m : money.globalMatch(text))
            QVERIFY2(wholeMoney.match(m.captured()).hasMatch(), qPrintable(m.captured()));

        // Per charge x charged = the violation's total, for every block.
        static const QRegularExpression block(
            QStringLiteral("Penalty per Charge:\\s+(\\$[\\d,]+).*?Number Charged:\\s+(\\d+).*?Total penalty for this "
                           "violation:\\s+(\\$[\\d,]+)"),
            QRegularExpression::DotMatchesEverythingOption);
        long long sum = 0;
        int blocks = 0;
        for (const auto& m : block.globalMatch(text)) {
            QCOMPARE(dollars(m.captured(1)) * m.captured(2).toLongLong(), dollars(m.captured(3)));
            sum += dollars(m.captured(3));
            ++blocks;
        }
        QCOMPARE(blocks, violations.size());

        // The violation totals add up to the supplement's total and, cut to tens, to the first page's.
        static const QRegularExpression proposed(QStringLiteral("Total Penalty Proposed:\\s+(\\$[\\d,]+)"));
        QCOMPARE(dollars(proposed.match(text).captured(1)), sum - sum % 10);
        static const QRegularExpression supplement(QStringLiteral("Total Penalty Proposed =\\s+(\\$[\\d,]+)"));
        if (const auto m = supplement.match(text); m.hasMatch())
            QCOMPARE(dollars(m.captured(1)), sum);

        Findings findings;
        checkFormulaLines(text, findings);
        QVERIFY2(findings.failures.isEmpty(), qPrintable(findings.failures.join(QLatin1Char('\n'))));
        if (text.contains(QLatin1String("SUBJECT CALCULATIONS")) && text.contains(QLatin1String("Calculated Fine =")))
            QVERIFY(findings.linesChecked > 0);
    }
};

QTEST_GUILESS_MAIN(TstCliReportProperties)
#include "tst_clireportproperties.moc"
