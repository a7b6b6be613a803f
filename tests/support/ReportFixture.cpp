#include "ReportFixture.h"

#include "TableRows.h"

#include <QProcess>
#include <QRegularExpression>

namespace pevo::test {

namespace {
// Texts of the report rows keep the line-feed-then-return breaks of the preparation.
const QString kBreak = QStringLiteral("\n\r");

QVariantMap with(QVariantMap values, const QVariantMap& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        values.insert(it.key(), it.value());
    return values;
}
} // namespace

void addReportSubject(TableStore& store, const QString& key, const QVariantMap& changes)
{
    addRow(store, QStringLiteral("RepMain2"),
           with({{QStringLiteral("Revkey"), key},
                 {QStringLiteral("HorSorBoth"), QStringLiteral("F")},
                 {QStringLiteral("RevDate"), QStringLiteral("3/5/2024")},
                 {QStringLiteral("Name"), QStringLiteral("HARBOR LINE TRUCKING")},
                 {QStringLiteral("Casenum"), QStringLiteral("AB12345678CD1234")},
                 {QStringLiteral("G_Revenue"), QStringLiteral("$2,500,000")},
                 {QStringLiteral("CaseType2"), QStringLiteral("Investigation")},
                 {QStringLiteral("CaseType"), QStringLiteral("Investigatio")},
                 {QStringLiteral("NrvNum"), QStringLiteral("1234567")},
                 {QStringLiteral("SCAS_S"), QStringLiteral("10%")},
                 {QStringLiteral("AssPenalty_S"), QStringLiteral(" $15,510")},
                 {QStringLiteral("Changed"), true},
                 {QStringLiteral("PevoVersion"), QStringLiteral("3.2")},
                 {QStringLiteral("TextHistory"), QStringLiteral("One prior enforcement case")},
                 {QStringLiteral("TextCulpability"), QStringLiteral("No culpability")},
                 {QStringLiteral("TextOtherMatters"), QStringLiteral("No other matters")},
                 {QStringLiteral("ScoreHistory"), 10},
                 {QStringLiteral("ScoreCulpability"), 0},
                 {QStringLiteral("ScoreOtherMatters"), 0},
                 {QStringLiteral("SubjectText"),
                  kBreak + QStringLiteral("Gross Revenue Cap =  $100,000") + kBreak + kBreak
                      + QStringLiteral("Not reducible") + kBreak + kBreak + kBreak
                      + QStringLiteral("Total Penalty Proposed =  $15,510") + kBreak},
                 {QStringLiteral("CriteriaText"),
                  QStringLiteral("SUBJECT CRITERIA AND POINTS") + kBreak + QStringLiteral("History Points") + kBreak
                      + QStringLiteral("0 No history") + kBreak + QStringLiteral("10 One prior enforcement case")}},
                changes));
}

void addReportViolation(TableStore& store, const QString& key, const QString& vkey, const QVariantMap& changes)
{
    const QString p20(20, QLatin1Char(' '));
    addRow(store, QStringLiteral("RepViols2"),
           with({{QStringLiteral("REVKEY"), key},
                 {QStringLiteral("ViolGroup"), QStringLiteral("Brevan Violations")},
                 {QStringLiteral("VKEY"), vkey},
                 {QStringLiteral("SECTION1_F"), QStringLiteral("392.2")},
                 {QStringLiteral("RecFine"), QStringLiteral("$5,170")},
                 {QStringLiteral("DOCUMENTED"), QStringLiteral("3")},
                 {QStringLiteral("DocFine"), QStringLiteral("$15,510")},
                 {QStringLiteral("EXTENT"), QStringLiteral("25%")},
                 {QStringLiteral("Special"), QStringLiteral("High (3 Discovered out of 12 Checked = 25%)")},
                 {QStringLiteral("GRAVITY"), QStringLiteral("Moderate risk to safety")},
                 {QStringLiteral("DESCRIPTN"), QStringLiteral("Failing to comply with the applicable rules.")},
                 {QStringLiteral("Category"), QStringLiteral("Operating (Non-HM)")},
                 {QStringLiteral("VIOLCHKD"), QStringLiteral("12")},
                 {QStringLiteral("VIOLDSCV"), QStringLiteral("3")},
                 {QStringLiteral("VIOLTYPE"), QStringLiteral("O")},
                 {QStringLiteral("CIRCUMSTANCES"), QStringLiteral("No aggravating circumstances")},
                 {QStringLiteral("222"), false},
                 {QStringLiteral("PevoMin"), 400.0},
                 {QStringLiteral("MinFine"), 1000.0},
                 {QStringLiteral("MaxFine"), 11000.0},
                 {QStringLiteral("Statutory"), false},
                 {QStringLiteral("ScoreCircum"), 0},
                 {QStringLiteral("ScoreGravity"), 20},
                 {QStringLiteral("ScoreExtent"), 17},
                 {QStringLiteral("Gravity_Fatal"), false},
                 {QStringLiteral("CriteriaScore"), QStringLiteral("37%")},
                 {QStringLiteral("InitFine"), 5170},
                 {QStringLiteral("CalculationText"),
                  kBreak + QStringLiteral("Calculated Fine = [(11000 - 1000) x 37% + 1000] x (1 + 10%) = 5170") + kBreak
                      + p20 + QStringLiteral("Penalty Range = 11000 - 1000 = 10000") + kBreak + p20
                      + QStringLiteral("Violation factor = 10000 x 37% = 3700") + kBreak + p20
                      + QStringLiteral("Add range minimum = 3700 + 1000 = 4700") + kBreak + p20
                      + QStringLiteral("Subject factor = 4700 x (1 + 10%) = 5170") + kBreak + kBreak},
                 {QStringLiteral("Zero"), false}},
                changes));
}

QStringList pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<PdfWord> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("<page ")))
            ++page;
        else if (const auto m = word.match(line); m.hasMatch())
            words << PdfWord{m.captured(5).replace(QLatin1String("&amp;"), QLatin1String("&")), page,
                             QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                    QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))};
    }
    return words;
}

} // namespace pevo::test
