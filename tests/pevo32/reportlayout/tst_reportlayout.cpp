// The report laid out from report rows and written as PDF; what prints is read back with pdftotext.
#include "ReportFixture.h"
#include "TestHome.h"

#include "errors/PevoError.h"
#include "reportlayout/ReportPdf.h"
#include "reportlayout/TdmReport.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace pevo;
using namespace pevo::test;
using report::TdmReport;

namespace {

// Every test stores its subject and violations under this one key, and readReportRows reads them
// back by it; only the error test asks for a different key, to get a key with no rows.
const QString kKey = QStringLiteral("K1");

// Agency text, web address and print date passed to each report that build() makes;
// placeholdersNeverPrinted passes the first two empty instead, to see what prints without them.
report::ReportOptions options()
{
    return {QStringLiteral("Office of Penalty Review"), QStringLiteral("https://example.gov/penalties"),
            QDate(2024, 6, 3)};
}

// Lines of a page's text that hold `what`.
int count(const QString& page, const QString& what) { return int(page.count(what)); }

} // namespace

// Each test starts from the empty folder that init() makes, fills it with addReportSubject and
// addReportViolation, then builds the report. It then checks either the laid-out pages and their
// pieces directly, or what the PDF written from them reads back as text or as placed words.
class TestReportLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // The store is opened over m_home's data folder, so cleanup() resets it before the home that
    // holds that folder.
    std::unique_ptr<TableStore> m_store;

    // Reads the rows stored under kKey and lays them out once with no progress callback; tests
    // that need a callback or other options construct TdmReport themselves.
    TdmReport build()
    {
        // Throws PevoError when the key has no rows, as
        // missingRowsAndUnwritableTargetNameWhatFailed shows.
        TdmReport r(report::readReportRows(*m_store, kKey), options());
        r.layout();
        return r;
    }
    // Writes to the same report.pdf in the home on each call, so a later call within one test
    // overwrites the earlier file. Returns one text per page; pagesHeadersAndFooters relies on
    // that count matching pageCount().
    QStringList pdf(const TdmReport& r)
    {
        const QString file = m_home->path(QStringLiteral("report.pdf"));
        report::writeReportPdf(r, file, m_store->folder());
        // PEVO_SCREENSHOT_DIR keeps each report written, to look at.
        if (const QString keep = qEnvironmentVariable("PEVO_SCREENSHOT_DIR"); !keep.isEmpty()) {
            QDir().mkpath(keep);
            const QString name = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
            // QFile::copy does not overwrite an existing file, so without this remove a rerun
            // would leave the older PDF in place.
            QFile::remove(QDir(keep).filePath(name + QLatin1String(".pdf")));
            QFile::copy(file, QDir(keep).filePath(name + QLatin1String(".pdf")));
        }
        return pdfPages(file);
    }

    // Uses a file of its own, words.pdf, and returns each word with its page and box. Boxes are in
    // points, and page numbers count from 1 like SummaryStartPage, which is why the word tests
    // compare w.page with SummaryStartPage directly.
    QList<PdfWord> pdfWordsOf(const TdmReport& r)
    {
        const QString file = m_home->path(QStringLiteral("words.pdf"));
        report::writeReportPdf(r, file, m_store->folder());
        return pdfWords(file);
    }

private slots:
    // Qt Test calls init before every test function and before every data row, so no test sees
    // rows another one stored.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_store = std::make_unique<TableStore>(m_home->dataFolder());
    }
    void cleanup()
    {
        m_store.reset();
        m_home.reset();
    }

    // Twelve violations keyed V00 to V11 (arg pads 7 to "V07"), with sections 392.0 to 392.11, are
    // enough to span several pages, a supplement and the criteria tables.
    void pagesHeadersAndFooters()
    {
        addReportSubject(*m_store, kKey);
        for (int i = 0; i < 12; ++i)
            addReportViolation(*m_store, kKey, QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')),
                               {{QStringLiteral("SECTION1_F"), QStringLiteral("392.%1").arg(i)}});
        TdmReport r = build();
        const QStringList pages = pdf(r);
        // One text per laid-out page means pdfPages and the layout agree on page breaks.
        QCOMPARE(pages.size(), r.pageCount());
        QVERIFY2(r.pageCount() >= 5, qPrintable(QString::number(r.pageCount())));
        // SummaryStartPage is the 1-based page on which the supplement begins, so it must lie
        // after the first page and before the last.
        QVERIFY(r.SummaryStartPage > 1 && r.SummaryStartPage < r.pageCount());
        QVERIFY(!r.NoCriteriaPrinted);
        for (int i = 0; i < pages.size(); ++i) {
            const QString& page = pages[i];
            const QString firstLine = page.section(QLatin1Char('\n'), 0, 0);
            // The case number heads every page but the first.
            QCOMPARE(firstLine.contains(QLatin1String("AB12345678CD1234")), i > 0);
            QVERIFY2(page.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())), qPrintable(page));
            QVERIFY(page.contains(QLatin1String("Office of Penalty Review")));
            QVERIFY(page.contains(QLatin1String("Version 3.2")));
            QVERIFY(page.contains(QLatin1String("Printed")));
            // The box stops after the supplement's first page.
            QCOMPARE(page.contains(QLatin1String("Violations Charged")), i + 1 <= r.SummaryStartPage);
        }
        // On the first page the case number appears exactly once; it is not repeated at the top as
        // on later pages.
        QCOMPARE(count(pages[0], QStringLiteral("AB12345678CD1234")), 1); // the Case # line only
        QVERIFY(pages[0].contains(QLatin1String("PEVO")));
        QVERIFY(pages[0].contains(QLatin1String("This is NOT an official government document")));
        QVERIFY(pages[0].contains(QLatin1String("https://example.gov/penalties")));
        // Every violation once in the section, once in the supplement; the criteria tables last.
        const QString all = pages.join(QLatin1Char('\f'));
        // Each section is counted only when followed by a space or a newline, so "392.1" is not
        // also counted inside "392.10" and "392.11"; the sum must be 2, one in the section list
        // and one in the supplement.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(count(all, QStringLiteral("392.%1 ").arg(i)) + count(all, QStringLiteral("392.%1\n").arg(i)), 2);
        // SummaryStartPage is 1-based while the list is 0-based, hence the minus one.
        QVERIFY(pages[r.SummaryStartPage - 1].contains(QLatin1String("SUBJECT CALCULATIONS")));
        // The criteria tables must sit on the last page only, which the next two checks confirm
        // from both sides.
        QVERIFY(pages.last().contains(QLatin1String("CRITERIA TABLES")));
        QVERIFY(pages.last().contains(QLatin1String("10 One prior enforcement case")));
        QVERIFY(!pages[pages.size() - 2].contains(QLatin1String("CRITERIA TABLES")));
    }

    // Thirty default violations fill several pages, and each block's rule piece must start above a
    // fixed height: 247.65 - 7 - 55 = 185.65 mm, converted to layout units by kUnitsPerInch /
    // 25.4.
    void violationBlocksNeverStartLowOnAPage()
    {
        addReportSubject(*m_store, kKey);
        for (int i = 0; i < 30; ++i)
            addReportViolation(*m_store, kKey, QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')));
        const TdmReport r = build();
        // Runs over page indexes 0 to SummaryStartPage - 2, the pages before the supplement, whose
        // pieces are all violation blocks.
        for (int p = 0; p < r.SummaryStartPage - 1; ++p) {
            // Every block begins with its rule and keeps its lines with it on the page.
            int rules = 0, primaries = 0, descriptions = 0;
            for (const auto& piece : r.pages()[p].pieces) {
                rules += piece.kind == TdmReport::Piece::Kind::Rule;
                primaries += piece.text == QLatin1String("Primary #:");
                descriptions += piece.text == QLatin1String("Description:");
                if (piece.kind == TdmReport::Piece::Kind::Rule)
                    QVERIFY(piece.rect.top() < (247.65 - 7 - 55) * TdmReport::kUnitsPerInch / 25.4);
            }
            // Equal counts on each page mean every rule has its Primary and Description labels on
            // the same page, so no block is split right after its rule.
            QCOMPARE(primaries, rules);
            QCOMPARE(descriptions, rules);
        }
    }

    void omittedLinesCloseUp_data()
    {
        // Overrides for the subject row, overrides for the violation row, texts that must print on
        // the first page and texts that must not.
        QTest::addColumn<QVariantMap>("subject");
        QTest::addColumn<QVariantMap>("violation");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("all lines") << QVariantMap{{QStringLiteral("CtNum"), QStringLiteral("CT778")},
                                                  {QStringLiteral("Note"), QStringLiteral("Explained at the visit.")}}
                                   << QVariantMap{{QStringLiteral("SECTION2_F"), QStringLiteral("390.3")},
                                                  {QStringLiteral("ViolNotes"), QStringLiteral("Seen twice.")}}
                                   << QStringList{"Norvik #:",    "1234567", "CT #:",
                                                  "CT778",        "Notes:",  "Explained at the visit.",
                                                  "Secondary #:", "390.3",   "Violation Notes:",
                                                  "Seen twice."}
                                   << QStringList{};
        // The Norvik number is overridden with an empty value and the violation has no secondary
        // section or notes, so only the labels that always print are expected.
        QTest::newRow("empty lines left out")
            << QVariantMap{{QStringLiteral("NrvNum"), QString()}} << QVariantMap{}
            << QStringList{"Name:",          "Case #:",          "Review/Inspection Date:",
                           "Gross Revenue:", "Review/Activity:", "Total Penalty Proposed:",
                           "Primary #:",     "Description:"}
            << QStringList{"Norvik #:", "CT #:", "Notes:", "Secondary #:", "Violation Notes:"};
        // A violation flagged 222 prints the maximum statutory penalty line in place of the
        // criteria lines.
        QTest::newRow("section 222") << QVariantMap{} << QVariantMap{{QStringLiteral("222"), true}}
                                     << QStringList{"Section 222 Maximum Statutory Penalty"}
                                     << QStringList{"Operating (Non-HM)", "Circumstances:", "Gravity:", "Extent:"};
        // A household goods violation prints harm and compensation to the shipper and its
        // circumstances, but no gravity or extent.
        QTest::newRow("household goods") << QVariantMap{}
                                         << QVariantMap{{QStringLiteral("VIOLTYPE"), QStringLiteral("G")},
                                                        {QStringLiteral("ViolGroup"),
                                                         QStringLiteral("Household Goods")},
                                                        {QStringLiteral("HARM"), QStringLiteral("Minor harm")},
                                                        {QStringLiteral("COMPENSATION"), QStringLiteral("Fully paid")}}
                                         << QStringList{"Harm to Shipper:", "Minor harm",
                                                        "Compensation to Shipper:", "Fully paid", "Circumstances:"}
                                         << QStringList{"Gravity:", "Extent:"};
    }
    void omittedLinesCloseUp()
    {
        QFETCH(QVariantMap, subject);
        QFETCH(QVariantMap, violation);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Each test function stores just one subject and one violation, both built from the
        // fixture defaults plus the row's overrides.
        addReportSubject(*m_store, kKey, subject);
        addReportViolation(*m_store, kKey, QStringLiteral("V1"), violation);
        // value(0) yields an empty text when no page was written, so every present check then
        // fails with its message rather than crashing.
        const QString page1 = pdf(build()).value(0);
        for (const QString& s : present)
            QVERIFY2(page1.contains(s), qPrintable(s + QLatin1String(" missing in\n") + page1));
        for (const QString& s : absent)
            QVERIFY2(!page1.contains(s), qPrintable(s + QLatin1String(" printed in\n") + page1));
        // The extent prints its first word only.
        if (!violation.contains(QStringLiteral("222")) && !violation.contains(QStringLiteral("VIOLTYPE")))
            QVERIFY(QRegularExpression(QStringLiteral("Extent:\\s+High\\s*\\n")).match(page1).hasMatch());
    }

    void groupTitlesByCaseType_data()
    {
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<bool>("titles");
        // Only case types B and X are expected to print group titles; F, H, G, E and A print none.
        for (const char* t : {"B", "X"})
            QTest::newRow(t) << QString::fromLatin1(t) << true;
        for (const char* t : {"F", "H", "G", "E", "A"})
            QTest::newRow(t) << QString::fromLatin1(t) << false;
    }
    void groupTitlesByCaseType()
    {
        QFETCH(QString, caseType);
        QFETCH(bool, titles);
        // The three violations fall in three groups, the first left in the fixture's default
        // group, whose title the expected list gives as Brevan Violations.
        addReportSubject(*m_store, kKey, {{QStringLiteral("HorSorBoth"), caseType}});
        addReportViolation(*m_store, kKey, QStringLiteral("V1"));
        addReportViolation(*m_store, kKey, QStringLiteral("V2"),
                           {{QStringLiteral("ViolGroup"), QStringLiteral("HM Violations")},
                            {QStringLiteral("VIOLTYPE"), QStringLiteral("H")}});
        addReportViolation(*m_store, kKey, QStringLiteral("V3"),
                           {{QStringLiteral("ViolGroup"), QStringLiteral("Household Goods")},
                            {QStringLiteral("VIOLTYPE"), QStringLiteral("G")}});
        const TdmReport r = build();
        QStringList groupTitles;
        // Collects the Group-face pieces in page order and then piece order, so the comparison
        // also checks the order of the groups.
        for (const auto& page : r.pages())
            for (const auto& piece : page.pieces)
                if (piece.face == TdmReport::Face::Group)
                    groupTitles << piece.text;
        const QStringList expected =
            titles ? QStringList{"Brevan Violations", "HM Violations", "Household Goods"} : QStringList{};
        QCOMPARE(groupTitles, expected);
    }

    void supplementOnlyWhenSomeCriteriaPrinted_data()
    {
        QTest::addColumn<QVariantMap>("second");
        QTest::addColumn<bool>("supplement");
        // The first violation is always marked Gravity_Fatal; a supplement is expected only when
        // the second is left as the fixture makes it, not when it is flagged 222.
        QTest::newRow("one graded") << QVariantMap{} << true;
        QTest::newRow("222 and crash") << QVariantMap{{QStringLiteral("222"), true}} << false;
    }
    void supplementOnlyWhenSomeCriteriaPrinted()
    {
        QFETCH(QVariantMap, second);
        QFETCH(bool, supplement);
        addReportSubject(*m_store, kKey);
        addReportViolation(*m_store, kKey, QStringLiteral("V1"), {{QStringLiteral("Gravity_Fatal"), true}});
        addReportViolation(*m_store, kKey, QStringLiteral("V2"), second);
        const TdmReport r = build();
        const QStringList pages = pdf(r);
        const QString all = pages.join(QLatin1Char('\f'));
        QCOMPARE(r.NoCriteriaPrinted, !supplement);
        QCOMPARE(all.contains(QLatin1String("SUBJECT CALCULATIONS")), supplement);
        QCOMPARE(all.contains(QLatin1String("CRITERIA TABLES")), supplement);
        // Without a supplement SummaryStartPage is 9999, so the box test `i + 1 <=
        // SummaryStartPage` holds on every page; the loop below checks that the box really prints
        // on each one.
        QCOMPARE(r.SummaryStartPage, supplement ? 2 : 9999);
        if (!supplement)
            for (const QString& page : pages)
                QVERIFY(page.contains(QLatin1String("Violations Charged")));
    }

    void fineTableColumns_data()
    {
        QTest::addColumn<QVariantMap>("violation");
        QTest::addColumn<QStringList>("heads");
        // Left edge in millimetres of the Reduced Fine heading on the supplement page, rounded to
        // whole millimetres; 0 means that column is absent.
        QTest::addColumn<double>("reducedAt"); // mm, 0: no column
        QTest::newRow("plain") << QVariantMap{}
                               << QStringList{"Range Max", "Range Min", "Violation Factor", "Calculated Fine",
                                              "Min Fine"}
                               << 0.0;
        QTest::newRow("statutory, ceiling, reduced")
            << QVariantMap{{QStringLiteral("Statutory"), true},
                           {QStringLiteral("CapReg"), 25000.0},
                           {QStringLiteral("Reduced"), true}}
            << QStringList{"Range Max",     "Range Min",     "Violation Factor", "Calculated Fine",
                           "Statutory Min", "Statutory Max", "Reduced Fine"}
            << 155.0;
        QTest::newRow("reduced without ceiling")
            << QVariantMap{{QStringLiteral("Reduced"), true}}
            << QStringList{"Range Max", "Range Min", "Violation Factor", "Calculated Fine", "Min Fine", "Reduced Fine"}
            << 130.0;
    }
    void fineTableColumns()
    {
        QFETCH(QVariantMap, violation);
        QFETCH(QStringList, heads);
        QFETCH(double, reducedAt);
        addReportSubject(*m_store, kKey);
        addReportViolation(*m_store, kKey, QStringLiteral("V1"), violation);
        const TdmReport r = build();
        // With one violation the supplement's first page holds its fine table.
        const QString supplement = pdf(r).value(r.SummaryStartPage - 1);
        // The heading row and the value row of the table, as printed.
        const QStringList lines = supplement.split(QLatin1Char('\n'));
        // The loop does not break, so `at` ends on the last line holding "Range Max"; this page
        // has just one such line.
        int at = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(QLatin1String("Range Max")))
                at = i;
        QVERIFY(at >= 0);
        // The headings in their order, nothing else on the line.
        QString rest = lines[at];
        for (const QString& head : heads) {
            const qsizetype i = rest.indexOf(head);
            QVERIFY2(i >= 0 && rest.left(i).trimmed().isEmpty(), qPrintable(head + QLatin1String(" in ") + lines[at]));
            rest = rest.mid(i + head.size());
        }
        QVERIFY(rest.trimmed().isEmpty());
        // The fixture's default violation prints these five values. A CapReg ceiling adds 25000
        // and a reduced fine adds the dollar amount, so each row has as many values as headings:
        // 5, 7 and 6.
        QStringList values{"11000", "1000", "37%", "5170", "400"};
        if (violation.contains(QStringLiteral("CapReg")))
            values << QStringLiteral("25000");
        if (reducedAt > 0)
            values << QStringLiteral("$5,170");
        QCOMPARE(lines[at + 1].trimmed().split(QRegularExpression(QStringLiteral("\\s+"))), values);
        // Layout units are converted to millimetres by × 25.4 / kUnitsPerInch and rounded, then
        // compared with the row's reducedAt.
        for (const auto& piece : r.pages()[r.SummaryStartPage - 1].pieces)
            if (piece.text == QLatin1String("Reduced Fine"))
                QCOMPARE(qRound(piece.rect.left() * 25.4 / TdmReport::kUnitsPerInch), int(reducedAt));
        QVERIFY(supplement.contains(QLatin1String("Violation Factor =")));
        QVERIFY(supplement.contains(QLatin1String("Penalty Range = 11000 - 1000 = 10000")));
    }

    // V2 is set to zero with a calculation note. From its section number onward the supplement
    // shows only that note, and the single "Violation Criteria" on the page belongs to V1.
    void zeroPenaltyShowsOnlyItsHeadingAndNote()
    {
        addReportSubject(*m_store, kKey);
        addReportViolation(*m_store, kKey, QStringLiteral("V1"));
        addReportViolation(
            *m_store, kKey, QStringLiteral("V2"),
            {{QStringLiteral("SECTION1_F"), QStringLiteral("396.3")},
             {QStringLiteral("Zero"), true},
             {QStringLiteral("CalculationText"), QStringLiteral("(Penalty reduced to zero by Investigator)\n\r")}});
        const TdmReport r = build();
        const QString supplement = pdf(r).value(r.SummaryStartPage - 1);
        const QString zeroPart = supplement.mid(supplement.indexOf(QLatin1String("396.3")));
        QVERIFY(zeroPart.contains(QLatin1String("(Penalty reduced to zero by Investigator)")));
        QVERIFY(!zeroPart.contains(QLatin1String("Violation Criteria")));
        QCOMPARE(count(supplement, QStringLiteral("Violation Criteria")), 1);
    }

    // Three hundred violations. The callback must see `done` never go backwards and must end at
    // done == total == 600, two steps for each violation, over more than a hundred pages.
    void longReportReportsProgress()
    {
        addReportSubject(*m_store, kKey);
        for (int i = 0; i < 300; ++i)
            addReportViolation(*m_store, kKey, QStringLiteral("V%1").arg(i, 4, 10, QLatin1Char('0')));
        // Built here rather than with build(), which lays out without a callback.
        TdmReport r(report::readReportRows(*m_store, kKey), options());
        int calls = 0, lastDone = 0, lastTotal = 0;
        r.layout([&](int done, int total) {
            ++calls;
            QVERIFY(done >= lastDone);
            lastDone = done;
            lastTotal = total;
        });
        QVERIFY(calls >= 300);
        QCOMPARE(lastDone, lastTotal);
        QCOMPARE(lastTotal, 600);
        QVERIFY(r.pageCount() > 100);
    }

    // pdffonts lists one font per line after two heading lines, which mid(2) skips. Each line must
    // show "yes" in the embedded column, then two yes/no columns and the two object numbers.
    void fontIsEmbedded()
    {
        addReportSubject(*m_store, kKey);
        addReportViolation(*m_store, kKey, QStringLiteral("V1"));
        const QString file = m_home->path(QStringLiteral("fonts.pdf"));
        report::writeReportPdf(build(), file, m_store->folder());
        QProcess p;
        p.start(QStringLiteral("pdffonts"), {file});
        // waitForFinished(-1) waits with no time limit. It returns false if the tool could not be
        // started, which fails the test.
        QVERIFY(p.waitForFinished(-1));
        const QString fonts = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(fonts.contains(QLatin1String("LiberationSerif")), qPrintable(fonts));
        for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2))
            if (!line.trimmed().isEmpty())
                QVERIFY2(line.contains(QRegularExpression(
                             QStringLiteral("\\s(yes)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))),
                         qPrintable(fonts));
    }

    // A group title never stands alone at the foot of a page: its first block follows it there.
    // The first block's description grows a line at a time, moving the HM title down the page
    // through the place where the title alone would have fitted.
    void groupTitleKeepsWithItsFirstBlock_data()
    {
        QTest::addColumn<int>("lines");
        // Rows for 9 to 16 description lines, one test run each.
        for (int n = 9; n <= 16; ++n)
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void groupTitleKeepsWithItsFirstBlock()
    {
        QFETCH(int, lines);
        // Case type B makes group titles print, so the HM title of W1 appears under V1's block.
        addReportSubject(*m_store, kKey, {{QStringLiteral("HorSorBoth"), QStringLiteral("B")}});
        QStringList description;
        for (int i = 0; i < lines; ++i)
            description << QStringLiteral("Line %1 of the description.").arg(i);
        addReportViolation(*m_store, kKey, QStringLiteral("V1"),
                           {{QStringLiteral("DESCRIPTN"), description.join(QStringLiteral("\n\r"))}});
        addReportViolation(*m_store, kKey, QStringLiteral("W1"),
                           {{QStringLiteral("ViolGroup"), QStringLiteral("HM Violations")},
                            {QStringLiteral("VIOLTYPE"), QStringLiteral("H")}});
        const TdmReport r = build();
        // Every Group-face piece must have a "Primary #:" piece lower on the same page than the
        // title's bottom edge.
        for (const TdmReport::Page& page : r.pages())
            for (const TdmReport::Piece& title : page.pieces) {
                if (title.face != TdmReport::Face::Group)
                    continue;
                const bool blockBelow = std::any_of(page.pieces.begin(), page.pieces.end(), [&](const auto& p) {
                    return p.text == QLatin1String("Primary #:") && p.rect.top() > title.rect.bottom();
                });
                QVERIFY2(blockBelow, qPrintable(title.text + QLatin1String(" alone at the foot of a page")));
            }
    }

    // A block longer than the room left starts on a new page; one longer than a page goes on
    // under its section number and "(continued)" at the top of the next.
    void longBlockContinues()
    {
        addReportSubject(*m_store, kKey);
        addReportViolation(*m_store, kKey, QStringLiteral("V1"));
        // V2's description is one sentence repeated 120 times, longer than a page, so the block
        // must break and continue.
        addReportViolation(
            *m_store, kKey, QStringLiteral("V2"),
            {{QStringLiteral("SECTION1_F"), QStringLiteral("395.8")},
             {QStringLiteral("DESCRIPTN"),
              QStringLiteral("The driver's record of duty status was not kept for the day. ").repeated(120)}});
        const TdmReport r = build();
        const QList<PdfWord> words = pdfWordsOf(r);
        int continued = 0;
        // For each "(continued)" word, only header words may lie above it on its page, and the
        // section number 395.8 must sit on its line (tops within 2 points).
        for (const PdfWord& c : words) {
            if (c.text != QLatin1String("(continued)"))
                continue;
            ++continued;
            // The first line of the page's body: only the header (case number, box) is above it.
            for (const PdfWord& w : words)
                if (w.page == c.page && w.box.bottom() < c.box.top())
                    QVERIFY2(w.text == QLatin1String("AB12345678CD1234") || w.text == QLatin1String("Violations")
                                 || w.text == QLatin1String("Charged"),
                             qPrintable(w.text));
            bool section = false;
            for (const PdfWord& w : words)
                section |= w.page == c.page && w.text == QLatin1String("395.8") && qAbs(w.box.top() - c.box.top()) < 2;
            QVERIFY(section);
        }
        // Guards against a layout that never breaks the block, where the loop above would check
        // nothing.
        QVERIFY(continued > 0);
    }

    // The criteria tables keep with their heading: no heading at a page's foot, no table's rows
    // on a page without it.
    void criteriaTablesKeepWithTheirHeading()
    {
        // Fourteen tables, each a "Table t Points" heading and 3 + t % 4 rows: table 0 has 3 rows,
        // table 3 has 6 and table 4 has 3 again. Each row reads like "5 Score text of table 2".
        QString criteria = QStringLiteral("SUBJECT CRITERIA AND POINTS");
        for (int t = 0; t < 14; ++t) {
            criteria += QStringLiteral("\n\rTable %1 Points").arg(t);
            for (int row = 0; row < 3 + t % 4; ++row)
                criteria += QStringLiteral("\n\r%1 Score text of table %2").arg(row * 5).arg(t);
            criteria += QStringLiteral("\n\r");
        }
        addReportSubject(*m_store, kKey, {{QStringLiteral("CriteriaText"), criteria}});
        addReportViolation(*m_store, kKey, QStringLiteral("V1"));
        const QList<PdfWord> words = pdfWordsOf(build());
        QHash<QString, int> headingPage;
        // The capitalised "Table" with "Points" two words on marks a heading; the lowercase "of
        // table N" marks one of its rows. Each row's page must equal the page recorded for heading
        // N.
        for (qsizetype i = 0; i + 2 < words.size(); ++i)
            if (words[i].text == QLatin1String("Table") && words[i + 2].text == QLatin1String("Points"))
                headingPage.insert(words[i + 1].text, words[i].page);
        QVERIFY(!headingPage.isEmpty());
        for (qsizetype i = 1; i + 1 < words.size(); ++i)
            if (words[i].text == QLatin1String("table") && words[i - 1].text == QLatin1String("of"))
                QCOMPARE(words[i].page, headingPage.value(words[i + 1].text));
    }

    // Amounts on one edge, a memo on its column, the fine table's headings apart.
    void amountsLineUp()
    {
        // Subject amounts written with uneven runs of spaces before them; the layout must still
        // right-align them with one another.
        addReportSubject(
            *m_store, kKey,
            {{QStringLiteral("SubjectText"),
              QStringLiteral("\n\rGross Revenue Cap =     $100,000\n\r\n\rTotal Reducible Amount =    $8,000"
                             "\n\rTotal Reduction Amount =         $2,000\n\r\n\r\n\rTotal Penalty "
                             "Proposed =  $15,510\n\r")}});
        addReportViolation(*m_store, kKey, QStringLiteral("V1"));
        addReportViolation(*m_store, kKey, QStringLiteral("V2"),
                           {{QStringLiteral("RecFine"), QStringLiteral("$89,678")},
                            {QStringLiteral("DOCUMENTED"), QStringLiteral("150")},
                            {QStringLiteral("DocFine"), QStringLiteral("$13,451,700")},
                            {QStringLiteral("CapReg"), 25000.0},
                            {QStringLiteral("Reduced"), true}});
        const TdmReport r = build();
        const QList<PdfWord> words = pdfWordsOf(r);
        // Right edges of the amounts right of `from` (points) on lines that also hold `with`; the
        // footer (below 700 points) left out.
        const auto rightEdges = [&](const QRegularExpression& what, int page, double from, const QString& with) {
            QList<double> edges;
            for (const PdfWord& w : words) {
                if (w.page != page || w.box.left() < from || w.box.top() > 700 || !what.match(w.text).hasMatch())
                    continue;
                const bool onLine = with.isEmpty() || std::any_of(words.begin(), words.end(), [&](const PdfWord& o) {
                                        return o.page == page && o.text == with && qAbs(o.box.top() - w.box.top()) < 1;
                                    });
                if (onLine)
                    edges << w.box.right();
            }
            return edges;
        };
        // Every edge must lie within half a point of the first; fewer than two edges fails, since
        // nothing would be compared.
        const auto sameEdge = [](const QList<double>& edges) {
            QVERIFY(edges.size() > 1);
            for (double e : edges)
                QVERIFY2(qAbs(e - edges.first()) < 0.5,
                         qPrintable(QStringLiteral("%1 against %2").arg(e).arg(edges.first())));
        };
        // The violation amounts and counts on the page's edge; the subject amounts under the points.
        sameEdge(rightEdges(QRegularExpression(QStringLiteral("^(\\$[\\d,]+|\\d+)$")), 1, 333, QString()));
        // On the supplement's first page, the dollar amounts on lines that also hold an "=" word
        // must share one right edge.
        sameEdge(
            rightEdges(QRegularExpression(QStringLiteral("^\\$[\\d,]+$")), r.SummaryStartPage, 0, QStringLiteral("=")));
        // A memo without a label starts on its column (12 mm inside the margin).
        const double column = (12.7 + 12) * 72 / 25.4;
        for (const PdfWord& w : words)
            if (w.text == QLatin1String("Calculated") && w.page == r.SummaryStartPage && w.box.left() < 100)
                QVERIFY2(qAbs(w.box.left() - column) < 0.5, qPrintable(QString::number(w.box.left())));
        // Heading after heading on the fine table's heading lines (every heading is two words),
        // with a clear gap between them.
        int tables = 0;
        // Each "Range" followed by "Max" starts a table's heading line. That line's words are
        // sorted by left edge, must come in pairs, and between the second word of one heading and
        // the first of the next (indexes h and h + 1) there must be more than 5 points.
        for (qsizetype i = 0; i + 1 < words.size(); ++i) {
            if (words[i].text != QLatin1String("Range") || words[i + 1].text != QLatin1String("Max"))
                continue;
            ++tables;
            QList<PdfWord> line;
            for (const PdfWord& w : words)
                if (w.page == words[i].page && qAbs(w.box.top() - words[i].box.top()) < 1)
                    line << w;
            std::sort(line.begin(), line.end(),
                      [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
            QVERIFY(line.size() % 2 == 0);
            for (qsizetype h = 1; h + 1 < line.size(); h += 2)
                QVERIFY2(line[h + 1].box.left() - line[h].box.right() > 5,
                         qPrintable(line[h].text + QLatin1String(" touches ") + line[h + 1].text));
        }
        // One fine table for each of the two violations.
        QCOMPARE(tables, 2);
    }

    void placeholdersNeverPrinted()
    {
        addReportSubject(*m_store, kKey);
        addReportViolation(*m_store, kKey, QStringLiteral("V1"));
        // Empty agency text and web address, so the sentence about the web site must not print and
        // the footer shows Pevo directly before the page number.
        TdmReport r(report::readReportRows(*m_store, kKey), report::ReportOptions{{}, {}, QDate(2024, 6, 3)});
        r.layout();
        const QStringList pages = pdf(r);
        QVERIFY(!pages.join(u'\f').contains(QLatin1String("visit our web site")));
        for (const QString& page : pages)
            QVERIFY(QRegularExpression(QStringLiteral("\\n\\s*Pevo\\s+Page \\d+ of")).match(page).hasMatch());
    }

    // PDF/A-1b, with the case number and the subject in its title and the agency as its creator.
    void archivalDocument()
    {
        // pdfinfo must report a title holding the case number and something after it, the agency
        // text as creator, and a creation date. The raw file bytes must hold the PDF/A part 1,
        // conformance B marker.
        addReportSubject(*m_store, kKey);
        addReportViolation(*m_store, kKey, QStringLiteral("V1"));
        const QString file = m_home->path(QStringLiteral("archive.pdf"));
        report::writeReportPdf(build(), file, m_store->folder());
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {file});
        QVERIFY(p.waitForFinished(-1));
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Pevo Report - AB12345678CD1234 - \\S"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Office of Penalty Review"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("CreationDate:\\s+\\S"))), qPrintable(info));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains("pdfaid:part=\"1\" pdfaid:conformance=\"B\""));
    }

    // A key with no rows must raise PevoError naming that key. A target inside a folder never
    // created must raise an error naming the path in native separators and leave no file behind.
    void missingRowsAndUnwritableTargetNameWhatFailed()
    {
        try {
            report::readReportRows(*m_store, QStringLiteral("NOPE"));
            QFAIL("no error");
        } catch (const PevoError& e) {
            QVERIFY(e.message().contains(QLatin1String("NOPE")));
        }
        addReportSubject(*m_store, kKey);
        const QString target = m_home->path(QStringLiteral("no-such-folder/report.pdf"));
        try {
            report::writeReportPdf(build(), target, m_store->folder());
            QFAIL("no error");
        } catch (const PevoError& e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(target)), qPrintable(e.message()));
        }
        QVERIFY(!QFile::exists(target));
    }
};

// QTEST_MAIN creates the application object and runs each private slot, with init and cleanup
// around it.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
