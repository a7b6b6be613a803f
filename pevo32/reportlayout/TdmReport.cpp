#include "reportlayout/TdmReport.h"

#include "errors/PevoError.h"
#include "ui/UserInteraction.h"
#include "util/ShownDate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <utility>

namespace pevo::report {

namespace {

constexpr double kUnitsPerMm = TdmReport::kUnitsPerInch / 25.4;
constexpr double mm(double v) { return v * kUnitsPerMm; }

// The printable area of a US Letter page inside the report's margins.
constexpr double kWidth = mm(190.5);
constexpr double kHeight = mm(247.65);
constexpr double kFooterTop = kHeight - mm(7);
constexpr double kBodyBottom = kFooterTop - mm(1.5);
constexpr double kBoxHeight = mm(10);
constexpr double kNewPageBelow = mm(55); // a violation or group starts on a new page below this
constexpr double kCriteriaLine = mm(6);
constexpr int kCriteriaLines = 4;

using Face = TdmReport::Face;
using Piece = TdmReport::Piece;

QFont fontOf(Face face)
{
    // Pixel sizes in lay-out units: 10 units are one point.
    static const auto make = [](int pixels, bool bold) {
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(pixels);
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(false);
        return f;
    };
    static const QFont regular = make(100, false), bold = make(100, true), title = make(200, true),
                       heading = make(180, true), group = make(160, true);
    switch (face) {
    case Face::Bold:
        return bold;
    case Face::Title:
        return title;
    case Face::Heading:
        return heading;
    case Face::Group:
        return group;
    case Face::Regular:
        break;
    }
    return regular;
}

double lineHeight(Face face = Face::Regular) { return QFontMetricsF(fontOf(face)).lineSpacing() * 1.1; }

double widthOf(const QString& text, Face face) { return QFontMetricsF(fontOf(face)).horizontalAdvance(text); }

// The lines of a text wrapped to `width`; its line breaks kept, trailing empty lines dropped.
QStringList wrapped(const QString& text, Face face, double width)
{
    QStringList lines;
    const QFont font = fontOf(face);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& para : displayText(text).split(QLatin1Char('\n'))) {
        if (para.trimmed().isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout tl(para, font);
        tl.setTextOption(option);
        tl.beginLayout();
        for (QTextLine l = tl.createLine(); l.isValid(); l = tl.createLine()) {
            l.setLineWidth(width);
            lines << para.mid(l.textStart(), l.textLength());
        }
        tl.endLayout();
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

Piece text(double x, double y, double w, const QString& s, Face face = Face::Regular, int align = Qt::AlignLeft)
{
    return Piece{Piece::Kind::Text, QRectF(x, y, w, lineHeight(face)), s, face, align | int(Qt::AlignTop)};
}

Piece rule(double x1, double x2, double y)
{
    return Piece{Piece::Kind::Rule, QRectF(x1, y, x2 - x1, 0), QString(), Face::Regular, 0};
}

// The agency's name, or the program's when none is configured.
QString footerName(const ReportOptions& o)
{
    const QString agency = o.agencyName.trimmed();
    return agency.isEmpty() ? QStringLiteral("Pevo") : agency;
}

// Amounts of float columns: plain numbers, no sign, no separators.
QString plain(double v) { return QString::number(v, 'g', 15); }

} // namespace

// One line of the report (or a gap), positions relative to its top.
struct TdmReport::Row {
    QList<Piece> pieces;
    double height = 0;
};

namespace {
using Row = TdmReport::Row;
} // namespace

// Places blocks down the pages, starting a new page where a block does not fit.
class TdmReport::Flow {
public:
    explicit Flow(TdmReport& report) : m_report(report) { newPage(); }

    int pageNumber() const { return int(m_report.m_pages.size()); }
    double remaining() const { return kBodyBottom - m_y; }
    void startPageBelow(double space)
    {
        if (remaining() < space)
            newPage();
    }
    void skip(double h) { m_y += h; }

    void newPage()
    {
        Page page;
        page.box = pageNumber() + 1 <= m_report.SummaryStartPage;
        m_report.m_pages.append(page);
        m_y = lineHeight() + mm(1);
        if (page.box)
            m_y += kBoxHeight + mm(3);
        m_top = m_y;
    }

    void add(const Row& row)
    {
        if (m_y + row.height > kBodyBottom && m_y > m_top)
            newPage();
        for (Piece p : row.pieces) {
            p.rect.translate(0, m_y);
            m_report.m_pages.last().pieces.append(p);
        }
        m_y += row.height;
    }

    // Rows kept on one page where they fit on one; a block longer than a page breaks where the
    // page is full and goes on under `continued` (when given) on the next page.
    void addBlock(const QList<Row>& rows, const Row& continued = {})
    {
        double total = 0;
        for (const Row& r : rows)
            total += r.height;
        if (total > remaining() && total <= kBodyBottom - m_top)
            newPage();
        for (const Row& r : rows) {
            if (m_y + r.height > kBodyBottom && m_y > m_top) {
                newPage();
                if (!continued.pieces.isEmpty())
                    add(continued);
            }
            add(r);
        }
    }

private:
    TdmReport& m_report;
    double m_y = 0;
    double m_top = 0;
};

namespace {

// A label and its value, the value wrapped within [valueX, right]; the value moves right of a
// label wider than its room. One row per value line; an empty value gives the label alone.
QList<QList<Piece>> labelled(double labelX, const QString& label, Face labelFace, double valueX, const QString& value,
                             Face valueFace, double right = kWidth, int align = Qt::AlignLeft)
{
    const double x = label.isEmpty() ? valueX : std::max(valueX, labelX + widthOf(label, labelFace) + mm(1.5));
    QStringList lines = wrapped(value, valueFace, right - x);
    if (lines.isEmpty())
        lines << QString();
    QList<QList<Piece>> rows;
    for (int i = 0; i < lines.size(); ++i) {
        QList<Piece> row;
        if (i == 0 && !label.isEmpty())
            row << text(labelX, 0, x - labelX, label, labelFace);
        if (!lines[i].isEmpty())
            row << text(x, 0, right - x, lines[i], valueFace, align);
        rows << row;
    }
    return rows;
}

} // namespace

TdmReport::TdmReport(ReportData data, ReportOptions options)
    : m_data(std::move(data)), m_options(std::move(options)) { }

QString TdmReport::documentTitle() const
{
    QStringList parts{QStringLiteral("Pevo Report")};
    for (const QString& part : {m_data.subject.caseNum.trimmed(), m_data.subject.name.trimmed()})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" - "));
}

QString TdmReport::documentAuthor() const { return footerName(m_options); }

QPageLayout TdmReport::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 19.05),
                       QPageLayout::Millimeter);
}

namespace {

Row rowOf(QList<Piece> pieces, double height = lineHeight()) { return Row{std::move(pieces), height}; }

void addRows(TdmReport::Flow& flow, const QList<QList<Piece>>& rows)
{
    for (const auto& r : rows)
        flow.add(rowOf(r));
}

QList<Row> rowsOf(const QList<QList<Piece>>& rows)
{
    QList<Row> out;
    for (const auto& r : rows)
        out << rowOf(r);
    return out;
}

// The line that opens the next page of a block broken across pages.
Row continuedRow(const QString& section)
{
    return rowOf({text(mm(1), 0, kWidth - mm(1), section.trimmed() + QStringLiteral(" (continued)"), Face::Bold)});
}

} // namespace

void TdmReport::layout(const Progress& progress)
{
    m_pages.clear();
    SummaryStartPage = 9999;
    NoCriteriaPrinted = true;
    const int n = int(m_data.violations.size());
    int done = 0;
    const auto step = [&] {
        if (progress)
            progress(++done, 2 * n);
    };

    Flow flow(*this);
    titleBlock(flow);
    const QString caseType = m_data.subject.horSorBoth.trimmed().toUpper();
    const bool groupTitles = caseType == QLatin1String("B") || caseType == QLatin1String("X");
    QString group;
    for (int i = 0; i < n; ++i) {
        const ReportViolation& v = m_data.violations[i];
        // A group title keeps with the first block of its group.
        QList<Row> lead;
        if (groupTitles && (i == 0 || v.violGroup != group)) {
            group = v.violGroup;
            lead << rowOf({}, mm(2))
                 << rowOf({text(0, 0, kWidth, group, Face::Group, Qt::AlignHCenter)}, lineHeight(Face::Group));
        }
        violationBlock(flow, v, lead);
        step();
    }
    if (!NoCriteriaPrinted)
        supplement(flow, step);
    if (progress)
        progress(2 * n, 2 * n);
}

void TdmReport::titleBlock(Flow& flow) const
{
    const ReportSubject& s = m_data.subject;
    flow.add(
        rowOf({text(0, 0, kWidth, QStringLiteral("PEVO"), Face::Title, Qt::AlignHCenter)}, lineHeight(Face::Title)));
    flow.add(rowOf({text(0, 0, kWidth, QStringLiteral("This is NOT an official government document"), Face::Bold,
                         Qt::AlignHCenter)}));
    flow.skip(mm(3));
    flow.add(rowOf({text(0, 0, kWidth, QStringLiteral("Subject Information"), Face::Bold)}));

    const double labelX = mm(4), valueX = mm(42);
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("Name:"), s.name},
        {QStringLiteral("Case #:"), s.caseNum},
        {QStringLiteral("Review/Inspection Date:"), s.revDate},
        {QStringLiteral("Gross Revenue:"), s.gRevenue},
        {QStringLiteral("Review/Activity:"), s.caseType2},
        {QStringLiteral("Norvik #:"), s.nrvNum},
        {QStringLiteral("CT #:"), s.ctNum},
    };
    for (const auto& [label, value] : lines) {
        const bool omitWhenEmpty = label == QLatin1String("Norvik #:") || label == QLatin1String("CT #:");
        if (omitWhenEmpty && value.trimmed().isEmpty())
            continue;
        addRows(flow, labelled(labelX, label, Face::Regular, valueX, value.trimmed(), Face::Regular, valueX + mm(148)));
    }
    addRows(flow,
            labelled(labelX, QStringLiteral("Total Penalty Proposed:"), Face::Bold, valueX, s.assPenalty.trimmed(),
                     Face::Regular));
    // Without a configured web address the sentence would end on nothing; it is left out.
    if (!m_options.webAddress.trimmed().isEmpty()) {
        flow.skip(mm(2));
        flow.add(rowOf({text(labelX, 0, kWidth - labelX,
                             QStringLiteral("For a detailed explanation of the calculations that appear on this "
                                            "report, visit our web site at"))}));
        flow.add(rowOf({text(labelX, 0, kWidth - labelX, m_options.webAddress.trimmed())}));
    }
    if (!displayText(s.note).trimmed().isEmpty()) {
        flow.skip(mm(2));
        addRows(flow, labelled(0, QStringLiteral("Notes:"), Face::Bold, mm(12), s.note, Face::Regular));
    }
    flow.skip(mm(3));
}

void TdmReport::violationBlock(Flow& flow, const ReportViolation& v, const QList<Row>& lead)
{
    double leadHeight = 0;
    for (const Row& r : lead)
        leadHeight += r.height;
    flow.startPageBelow(kNewPageBelow + leadHeight);
    QList<Row> rows = lead;
    rows << rowOf({rule(0, kWidth, mm(1))}, mm(2.5));

    // Two columns side by side; an omitted line closes up its own column.
    QList<QList<Piece>> left, right;
    left << labelled(mm(1), QStringLiteral("Primary #:"), Face::Bold, mm(23.5), v.section1, Face::Bold, mm(100));
    if (!v.section2.trimmed().isEmpty())
        left << labelled(mm(1), QStringLiteral("Secondary #:"), Face::Bold, mm(23.5), v.section2, Face::Bold, mm(100));
    left << labelled(mm(1), QStringLiteral("Nature of Violation:"), Face::Bold, mm(35),
                     v.s222 ? QStringLiteral("Section 222 Maximum Statutory Penalty") : v.category, Face::Bold,
                     mm(103));
    // Amounts and counts on the page's right edge, so that their digits line up.
    right << labelled(mm(105), QStringLiteral("Penalty per Charge:"), Face::Regular, mm(152), v.recFine.trimmed(),
                      Face::Regular, kWidth, Qt::AlignRight);
    right << labelled(mm(105), QStringLiteral("Number Charged:"), Face::Regular, mm(152), v.documented.trimmed(),
                      Face::Regular, kWidth, Qt::AlignRight);
    right << labelled(mm(105), QStringLiteral("Total penalty for this violation:"), Face::Regular, mm(152),
                      v.docFine.trimmed(), Face::Regular, kWidth, Qt::AlignRight);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i)
        rows << rowOf(left.value(i) + right.value(i));

    rows << rowsOf(labelled(mm(1), QStringLiteral("Description:"), Face::Bold, mm(22.5), v.descriptn, Face::Regular));
    if (!displayText(v.violNotes).trimmed().isEmpty())
        rows << rowsOf(
            labelled(mm(1), QStringLiteral("Violation Notes:"), Face::Bold, mm(28), v.violNotes, Face::Regular));

    if (!v.s222 && !v.gravityFatal) {
        NoCriteriaPrinted = false;
        const double labelX = mm(2), valueX = mm(45);
        rows << rowsOf(
            labelled(labelX, QStringLiteral("Circumstances:"), Face::Regular, valueX, v.circumstances, Face::Regular));
        if (!v.violType.startsWith(QLatin1Char('G'))) {
            rows << rowsOf(
                labelled(labelX, QStringLiteral("Gravity:"), Face::Regular, valueX, v.gravity, Face::Regular));
            rows << rowsOf(
                labelled(labelX, QStringLiteral("Extent:"), Face::Regular, valueX, v.special.left(4), Face::Regular));
        } else {
            rows << rowsOf(
                labelled(labelX, QStringLiteral("Harm to Shipper:"), Face::Regular, valueX, v.harm, Face::Regular));
            rows << rowsOf(labelled(labelX, QStringLiteral("Compensation to Shipper:"), Face::Regular, valueX,
                                    v.compensation, Face::Regular));
        }
    }
    rows << rowOf({}, mm(3));
    flow.addBlock(rows, continuedRow(v.section1));
}

void TdmReport::supplement(Flow& flow, const std::function<void()>& step)
{
    flow.newPage();
    SummaryStartPage = flow.pageNumber();
    const ReportSubject& s = m_data.subject;

    flow.add(rowOf({text(0, 0, kWidth, QStringLiteral("SUBJECT CALCULATIONS"), Face::Bold)}));
    flow.add(rowOf({text(0, 0, kWidth,
                         QStringLiteral("* Reference Subject Criteria section for all available selections and points "
                                        "associated."))}));
    flow.skip(mm(2));
    QList<Row> subject;
    subject << rowOf({text(mm(12), 0, mm(38), QStringLiteral("Subject Criteria")),
                      text(mm(171), 0, kWidth - mm(171), QStringLiteral("Points"))});
    const std::tuple<QString, QString, int> factors[] = {
        {QStringLiteral("History"), s.textHistory, s.scoreHistory},
        {QStringLiteral("Culpability"), s.textCulpability, s.scoreCulpability},
        {QStringLiteral("Other Matters"), s.textOtherMatters, s.scoreOtherMatters},
    };
    for (const auto& [label, what, points] : factors) {
        auto rows = labelled(mm(12), label, Face::Regular, mm(50), what, Face::Regular, mm(163));
        rows[0] << text(mm(163), 0, mm(17), QString::number(points), Face::Regular, Qt::AlignRight);
        subject << rowsOf(rows);
    }
    subject << rowOf({rule(mm(165), mm(180), mm(1))}, mm(2));
    subject << rowOf({text(mm(50), 0, mm(100), QStringLiteral("Subject Factor =")),
                      text(mm(150), 0, mm(30), s.scas.trimmed(), Face::Regular, Qt::AlignRight)});
    subject << rowOf({}, mm(2));
    // Each amount of the subject text on the points column's right edge, its words before it.
    for (const QString& line : wrapped(s.subjectText, Face::Regular, mm(170))) {
        const qsizetype eq = line.indexOf(QLatin1String(" = "));
        if (eq < 0) {
            subject << rowOf({text(mm(50), 0, kWidth - mm(50), line.trimmed())});
            continue;
        }
        subject << rowOf({text(mm(50), 0, mm(100), line.left(eq + 2).trimmed()),
                          text(mm(130), 0, mm(50), line.mid(eq + 3).trimmed(), Face::Regular, Qt::AlignRight)});
    }
    subject << rowOf({text(mm(50), 0, mm(100), QStringLiteral("Total Penalty Proposed (Rounded) =")),
                      text(mm(130), 0, mm(50), s.assPenalty.trimmed(), Face::Regular, Qt::AlignRight)});
    flow.addBlock(subject);
    flow.skip(mm(5));

    // The heading keeps with the first violation's calculation.
    QList<Row> heading{rowOf({text(0, 0, kWidth, QStringLiteral("VIOLATION CALCULATIONS"), Face::Bold)}),
                       rowOf({text(0, 0, kWidth,
                                   QStringLiteral("* Reference Violations Criteria section for all available "
                                                  "selections and points associated."))}),
                       rowOf({}, mm(2))};
    for (const ReportViolation& v : m_data.violations) {
        flow.addBlock(heading + violationCalculation(v), continuedRow(v.section1));
        heading.clear();
        step();
    }
    if (!heading.isEmpty())
        flow.addBlock(heading);

    flow.newPage();
    criteriaTables(flow);
}

void TdmReport::criteriaTables(Flow& flow) const
{
    // A table is its "... Points" heading and the lines under it; headings in capitals keep
    // with the table that follows them.
    QList<QList<Row>> tables{{rowOf({text(0, 0, kWidth, QStringLiteral("CRITERIA TABLES"), Face::Bold)})}};
    bool headingsOnly = true; // the table being gathered has no lines under its headings yet
    for (const QString& line : displayText(m_data.subject.criteriaText).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        const bool heading = trimmed.endsWith(QLatin1String(" Points")) || trimmed.endsWith(QLatin1String(" POINTS"));
        if (heading && !headingsOnly) {
            tables << QList<Row>{};
            headingsOnly = true;
        }
        if (!heading && !trimmed.isEmpty())
            headingsOnly = false;
        // Set solid (no added leading), so that all the tables of a case fit on one page.
        for (Row row : rowsOf(labelled(0, QString(), Face::Regular, 0, line, Face::Regular))) {
            row.height = QFontMetricsF(fontOf(Face::Regular)).lineSpacing();
            tables.last() << row;
        }
    }
    for (const QList<Row>& table : tables)
        flow.addBlock(table);
}

QList<TdmReport::Row> TdmReport::violationCalculation(const ReportViolation& v) const
{
    QList<Row> rows;
    rows << rowOf({text(0, 0, kWidth, v.section1, Face::Bold)});
    if (!v.s222 && !v.zero && !v.gravityFatal) {
        rows << rowOf({text(mm(12), 0, mm(38), QStringLiteral("Violation Criteria")),
                       text(mm(168), 0, kWidth - mm(168), QStringLiteral("Points"))});
        std::vector<std::tuple<QString, QString, int>> lines{
            {QStringLiteral("Circumstances"), v.circumstances, v.scoreCircum}};
        if (v.violGroup != QLatin1String("Household Goods")) {
            lines.emplace_back(QStringLiteral("Gravity"), v.gravity, v.scoreGravity);
            lines.emplace_back(QStringLiteral("Extent"), v.special, v.scoreExtent);
        } else {
            lines.emplace_back(QStringLiteral("Harm to Shipper"), v.harm, v.scoreHarm);
            lines.emplace_back(QStringLiteral("Compensation to Shipper"), v.compensation, v.scoreComp);
        }
        // Room for four lines whatever prints, so every fine table sits as far below its heading.
        double used = 0;
        for (const auto& [label, what, points] : lines) {
            auto wrappedRows = labelled(mm(12), label, Face::Regular, mm(50), what, Face::Regular, mm(160));
            wrappedRows[0] << text(mm(160), 0, mm(17), QString::number(points), Face::Regular, Qt::AlignRight);
            QList<Row> lineRows = rowsOf(wrappedRows);
            lineRows.last().height += std::max(0.0, kCriteriaLine - lineHeight() * double(lineRows.size()));
            for (const auto& r : lineRows)
                used += r.height;
            rows << lineRows;
        }
        if (used < kCriteriaLine * kCriteriaLines)
            rows << rowOf({}, kCriteriaLine * kCriteriaLines - used);

        rows << rowOf({rule(mm(162), mm(177), mm(1))}, mm(2));
        rows << rowOf({text(mm(50), 0, mm(100), QStringLiteral("Violation Factor =")),
                       text(mm(147), 0, mm(30), v.criteriaScore.trimmed(), Face::Regular, Qt::AlignRight)});
        rows << rowOf({}, mm(2));
        // Columns by their left edge and width in millimetres, each text centred in its column.
        std::vector<std::tuple<double, double, QString, QString>> columns{
            {11, 20.5, QStringLiteral("Range Max"), plain(v.maxFine)},
            {31.5, 24.5, QStringLiteral("Range Min"), plain(v.minFine)},
            {56, 27, QStringLiteral("Violation Factor"), v.criteriaScore.trimmed()},
            {83, 23, QStringLiteral("Calculated Fine"), QString::number(v.initFine)},
            {107.5, 22, v.statutory ? QStringLiteral("Statutory Min") : QStringLiteral("Min Fine"), plain(v.pevoMin)},
        };
        if (v.capReg)
            columns.emplace_back(129.5, 25.5, QStringLiteral("Statutory Max"), plain(*v.capReg));
        if (v.reduced)
            columns.emplace_back(v.capReg ? 155 : 130, 25, QStringLiteral("Reduced Fine"), v.recFine.trimmed());
        // A heading wider than its column widens it, and the next column moves right, so that
        // headings never touch.
        QList<Piece> heads, values;
        double right = 0;
        for (const auto& [left, width, head, value] : columns) {
            const double w =
                std::max(mm(width), std::max(widthOf(head, Face::Regular), widthOf(value, Face::Regular)) + mm(2));
            const double x = std::max(mm(left), right);
            heads << text(x, 0, w, head, Face::Regular, Qt::AlignHCenter);
            values << text(x, 0, w, value, Face::Regular, Qt::AlignHCenter);
            right = x + w;
        }
        rows << rowOf(heads) << rowOf(values) << rowOf({}, mm(2));
    }
    rows << rowsOf(labelled(mm(12), QString(), Face::Regular, mm(12), v.calculationText, Face::Regular));
    rows << rowOf({}, mm(4));
    return rows;
}

void TdmReport::paint(QPagedPaintDevice& device, const Progress& progress, int from, int to) const
{
    const int last = to <= 0 ? pageCount() : std::min(to, pageCount());
    const int first = std::max(1, from);
    QPainter p;
    if (!p.begin(&device))
        throw PevoError(QStringLiteral("The report pages could not be drawn on the output."));
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(device.logicalDpiX() / kUnitsPerInch, device.logicalDpiY() / kUnitsPerInch);
    for (int i = first; i <= last; ++i) {
        if (i > first && !device.newPage())
            throw PevoError(QStringLiteral("A new report page could not be started on the output."));
        paintPage(p, i - 1);
        if (progress)
            progress(i - first + 1, last - first + 1);
    }
    if (!p.end())
        throw PevoError(QStringLiteral("The report pages could not be finished on the output."));
}

void TdmReport::paintPage(QPainter& p, int index) const
{
    const Page& page = m_pages[index];
    const auto draw = [&p](const Piece& piece) {
        switch (piece.kind) {
        case Piece::Kind::Text:
            p.setFont(fontOf(piece.face));
            p.drawText(piece.rect, piece.align | Qt::TextSingleLine | Qt::TextDontClip, piece.text);
            break;
        case Piece::Kind::Rule:
            p.setPen(QPen(Qt::black, 5));
            p.drawLine(piece.rect.topLeft(), piece.rect.topRight());
            break;
        case Piece::Kind::Frame:
            p.setPen(QPen(Qt::black, 20));
            p.drawRect(piece.rect);
            break;
        }
        p.setPen(Qt::black);
    };

    // Page header: the case number from page 2, then the box until the supplement has begun.
    if (index > 0)
        draw(text(mm(150), 0, kWidth - mm(150), m_data.subject.caseNum.trimmed(), Face::Regular, Qt::AlignRight));
    if (page.box) {
        const QRectF box(mm(0.3), lineHeight() + mm(1), mm(190), kBoxHeight);
        draw(Piece{Piece::Kind::Frame, box, QString(), Face::Regular, 0});
        draw(Piece{Piece::Kind::Text, box, QStringLiteral("Violations Charged"), Face::Heading, int(Qt::AlignCenter)});
    }
    for (const Piece& piece : page.pieces)
        draw(piece);

    // Page footer.
    const double y = kFooterTop + mm(1.5);
    draw(rule(0, kWidth, kFooterTop));
    const QString agency =
        QFontMetricsF(fontOf(Face::Regular)).elidedText(footerName(m_options), Qt::ElideRight, mm(95));
    draw(text(0, y, mm(95), agency));
    draw(text(mm(97), y, mm(30), QStringLiteral("Page %1 of %2").arg(index + 1).arg(pageCount())));
    draw(text(mm(128), y, mm(30), QStringLiteral("Version ") + m_data.subject.pevoVersion.trimmed()));
    draw(text(mm(159), y, mm(12), QStringLiteral("Printed")));
    draw(text(mm(171), y, kWidth - mm(171), reportDate(m_options.printDate)));
}

} // namespace pevo::report
