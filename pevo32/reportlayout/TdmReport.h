#pragma once

#include "reportlayout/ReportOptions.h"
#include "reportlayout/ReportRows.h"

#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace pevo::report {

// The assessment report: the violations section, the calculation supplement and the criteria
// tables of one assessment's report rows, on US Letter pages. Built in two passes: layout()
// places every line and so knows the page count; paint() draws the pages with "Page x of y".
class TdmReport {
public:
    // Work done so far out of the whole, for a progress display; called often on long reports.
    using Progress = std::function<void(int done, int total)>;

    TdmReport(ReportData data, ReportOptions options);

    // First pass. Resets and then fixes SummaryStartPage and NoCriteriaPrinted.
    void layout(const Progress& progress = {});
    int pageCount() const { return int(m_pages.size()); }
    // Second pass: pages `from` to `to` (1-based, 0 for the last) onto the device, which gets
    // pageLayout() when it has none of its own. Throws PevoError when the device cannot be painted.
    void paint(QPagedPaintDevice& device, const Progress& progress = {}, int from = 1, int to = 0) const;
    // US Letter portrait with the report's margins.
    static QPageLayout pageLayout();

    // 9999 until the supplement begins, then its first page; the "Violations Charged" box is
    // left off every page after it.
    int SummaryStartPage = 9999;
    // True until some violation prints its criteria lines; the supplement prints only then.
    bool NoCriteriaPrinted = true;

    // Lay-out units: 720 per inch.
    static constexpr double kUnitsPerInch = 720.0;

    enum class Face { Regular, Bold, Title, Heading, Group };
    struct Piece {
        enum class Kind { Text, Rule, Frame };
        Kind kind = Kind::Text;
        QRectF rect; // a rule is drawn along the top edge of its rect
        QString text;
        Face face = Face::Regular;
        int align = 0; // Qt::Alignment flags
    };
    struct Page {
        QList<Piece> pieces;
        bool box = true; // the "Violations Charged" box prints on this page
    };
    const QList<Page>& pages() const { return m_pages; }
    const ReportData& data() const { return m_data; }
    // The document's title (the case number and the subject's name) and author (the agency).
    QString documentTitle() const;
    QString documentAuthor() const;

    // Places the lines down the pages (the lay-out pass).
    class Flow;
    struct Row;

private:
    void titleBlock(Flow& flow) const;
    // `lead`: rows kept with the block's first lines (its group title).
    void violationBlock(Flow& flow, const ReportViolation& v, const QList<Row>& lead);
    void supplement(Flow& flow, const std::function<void()>& step);
    QList<Row> violationCalculation(const ReportViolation& v) const;
    void criteriaTables(Flow& flow) const;
    void paintPage(QPainter& p, int index) const;

    ReportData m_data;
    ReportOptions m_options;
    QList<Page> m_pages;
};

} // namespace pevo::report
