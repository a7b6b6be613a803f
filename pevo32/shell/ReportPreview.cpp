#include "shell/ReportPreview.h"

#include "errors/PevoError.h"
#include "reportlayout/ReportPdf.h"
#include "reportlayout/TdmReport.h"
#include "ui/UserInteraction.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace pevo {

TfReportPreview::TfReportPreview(const report::TdmReport& report, QPrinter& printer, const QString& suggestedFile,
                                 const QString& dataFolder, UserInteraction& ui, QWidget* parent)
    : QDialog(parent), m_report(report), m_printer(printer), m_suggested(suggestedFile), m_dataFolder(dataFolder),
      m_ui(ui)
{
    setWindowTitle(QStringLiteral("Pevo Report Viewer"));
    setObjectName(QStringLiteral("TfReportPreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 1000);
    exec = [](QDialog& d) { return d.exec(); };
    chooseFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save Report as PDF"), suggested,
                                            QStringLiteral("PDF files (*.pdf *.PDF)"));
    };

    m_view = new QPrintPreviewWidget(&m_printer, this);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        try {
            m_report.paint(*p);
        } catch (const PevoError& e) {
            m_ui.ShowMessageKind(e.message(), MessageKind::Error);
        }
    });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &TfReportPreview::showPageNumber);

    auto* bar = new QToolBar(this);
    const auto add = [&](const QString& name, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* a = bar->addAction(text, this, slot);
        a->setObjectName(name);
        a->setShortcut(keys);
        a->setToolTip(keys.isEmpty() ? text
                                     : text + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + u')');
        return a;
    };
    add(QStringLiteral("firstPage"), QStringLiteral("First"), QKeySequence(Qt::Key_Home),
        [this] { m_view->setCurrentPage(1); });
    add(QStringLiteral("previousPage"), QStringLiteral("Previous"), QKeySequence(Qt::Key_PageUp),
        [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    m_page = new QLabel(this);
    m_page->setObjectName(QStringLiteral("pageNumber"));
    m_page->setMinimumWidth(110);
    m_page->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_page);
    add(QStringLiteral("nextPage"), QStringLiteral("Next"), QKeySequence(Qt::Key_PageDown),
        [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    add(QStringLiteral("lastPage"), QStringLiteral("Last"), QKeySequence(Qt::Key_End),
        [this] { m_view->setCurrentPage(m_view->pageCount()); });
    bar->addSeparator();
    add(QStringLiteral("zoomIn"), QStringLiteral("Zoom In"), QKeySequence::ZoomIn, [this] { m_view->zoomIn(); });
    add(QStringLiteral("zoomOut"), QStringLiteral("Zoom Out"), QKeySequence::ZoomOut, [this] { m_view->zoomOut(); });
    add(QStringLiteral("fitWidth"), QStringLiteral("Fit Width"), QKeySequence(), [this] { m_view->fitToWidth(); });
    add(QStringLiteral("fitPage"), QStringLiteral("Whole Page"), QKeySequence(), [this] { m_view->fitInView(); });
    bar->addSeparator();
    add(QStringLiteral("print"), QStringLiteral("Print..."), QKeySequence::Print, [this] { printReport(); });
    add(QStringLiteral("saveAsPdf"), QStringLiteral("Save as PDF..."), QKeySequence::Save, [this] { saveAsPdf(); });
    bar->addSeparator();
    add(QStringLiteral("closePreview"), QStringLiteral("Close"), QKeySequence(), [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_view);
    m_view->fitToWidth();
    m_view->updatePreview();
}

int TfReportPreview::pageCount() const { return m_view->pageCount(); }

void TfReportPreview::showPageNumber()
{
    m_page->setText(QStringLiteral("Page %1 of %2").arg(m_view->currentPage()).arg(m_view->pageCount()));
}

void TfReportPreview::printReport()
{
    QPrintDialog dialog(&m_printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setMinMax(1, m_report.pageCount());
    if (exec(dialog) != QDialog::Accepted)
        return;
    try {
        m_report.paint(m_printer, {}, m_printer.fromPage(), m_printer.toPage());
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind(e.message() + QStringLiteral(" Check the printer and try again."), MessageKind::Error);
    }
}

void TfReportPreview::saveAsPdf()
{
    // The Reports folder is made when missing so the suggested name can be taken as it is.
    QDir().mkpath(QFileInfo(m_suggested).absolutePath());
    const QString file = chooseFile(m_suggested);
    if (file.isEmpty())
        return;
    try {
        report::writeReportPdf(m_report, file, m_dataFolder);
        m_ui.QuikMsg(QStringLiteral("Report saved to %1").arg(QDir::toNativeSeparators(file)), 2);
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind(e.message(), MessageKind::Error);
    }
}

} // namespace pevo
