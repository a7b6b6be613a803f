/*
 * Shows a laid-out report in a QPrintPreviewWidget, which repaints by calling the report's paint
 * on each paintRequested, with a toolbar for moving between pages, zooming, printing and saving as
 * PDF. The window opens at its last closed size, which is kept in the user's settings as
 * WIDTHxHEIGHT and trimmed to the screen. Printing and saving go through the exec and chooseFile
 * function members, so both dialogs can be replaced. PevoError failures from either are shown
 * through UserInteraction instead of propagating. The QPrinter belongs to the caller, so settings
 * chosen in the print dialog outlive the viewer.
 */
#include "shell/ReportPreview.h"

#include "errors/PevoError.h"
#include "paths/UserSettings.h"
#include "reportlayout/ReportPdf.h"
#include "reportlayout/TdmReport.h"
#include "ui/UserInteraction.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace pevo {

namespace {

// The user-settings key under which the viewer's size is remembered.
const QString kSizeKey = QStringLiteral("ReportViewerSize");

// Gives the form that storedSize splits on 'x', e.g. "900x1000".
QString sizeText(const QSize& size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// The size the viewer last closed with; 900 x 1000 the first time.
QSize storedSize()
{
    const QStringList parts = userSetting(kSizeKey, QString()).split(QLatin1Char('x'));
    bool w = false, h = false;
    // Anything other than two parts that both parse as numbers, such as "900" or "axb", or a side
    // of zero or less, falls back to the default size.
    const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(&w), parts[1].toInt(&h)) : QSize();
    return w && h && size.width() > 0 && size.height() > 0 ? size : QSize(900, 1000);
}

} // namespace

QSize fittedSize(const QSize& wanted, const QWidget* near)
{
    const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    // Without any screen, the size is returned as asked.
    if (!screen)
        return wanted;
    // Room for the window's frame and title bar inside the screen's free area.
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    // Example: a free area of 1920 x 1040 gives room of 1904 x 992, so 900 x 1000 becomes 900 x
    // 992; the result is never smaller than 320 x 240, even when the room is.
    return wanted.boundedTo(room).expandedTo(QSize(320, 240));
}

TfReportPreview::TfReportPreview(const report::TdmReport& report, QPrinter& printer, const QString& suggestedFile,
                                 const QString& dataFolder, UserInteraction& ui, QWidget* parent)
    : QDialog(parent), m_report(report), m_printer(printer), m_suggested(suggestedFile), m_dataFolder(dataFolder),
      m_ui(ui)
{
    setWindowTitle(QStringLiteral("Pevo Report Viewer"));
    setObjectName(QStringLiteral("TfReportPreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(fittedSize(storedSize(), parent));
    exec = [](QDialog& d) { return d.exec(); };
    chooseFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save Report as PDF"), suggested,
                                            QStringLiteral("PDF files (*.pdf *.PDF)"));
    };

    m_view = new QPrintPreviewWidget(&m_printer, this);
    // The preview asks for pages whenever it needs them; a PevoError raised while painting is
    // shown as an error message rather than leaving the signal handler.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        try {
            m_report.paint(*p);
        } catch (const PevoError& e) {
            m_ui.ShowMessageKind(e.message(), MessageKind::Error);
        }
    });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &TfReportPreview::showPageNumber);

    auto* bar = new QToolBar(this);
    // The tooltip adds the shortcut in brackets after the text, but only when the action has a
    // shortcut.
    const auto add = [&](const QString& name, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* a = bar->addAction(text, this, slot);
        a->setObjectName(name);
        a->setShortcut(keys);
        a->setToolTip(keys.isEmpty() ? text
                                     : text + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + u')');
        return a;
    };
    // Every move and zoom shows the page it leads to; scrolling does too.
    const auto go = [this](int page) {
        m_view->setCurrentPage(page);
        showPageNumber();
    };
    const auto zoom = [this](const std::function<void()>& how) {
        how();
        showPageNumber();
    };
    add(QStringLiteral("firstPage"), QStringLiteral("First"), QKeySequence(Qt::Key_Home), [go] { go(1); });
    add(QStringLiteral("previousPage"), QStringLiteral("Previous"), QKeySequence(Qt::Key_PageUp),
        [this, go] { go(m_view->currentPage() - 1); });
    // The page label is added between the Previous and Next actions so it sits between them on the
    // bar.
    m_page = new QLabel(this);
    m_page->setObjectName(QStringLiteral("pageNumber"));
    m_page->setMinimumWidth(110);
    m_page->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_page);
    add(QStringLiteral("nextPage"), QStringLiteral("Next"), QKeySequence(Qt::Key_PageDown),
        [this, go] { go(m_view->currentPage() + 1); });
    add(QStringLiteral("lastPage"), QStringLiteral("Last"), QKeySequence(Qt::Key_End),
        [this, go] { go(m_view->pageCount()); });
    bar->addSeparator();
    add(QStringLiteral("zoomIn"), QStringLiteral("Zoom In"), QKeySequence::ZoomIn,
        [this, zoom] { zoom([this] { m_view->zoomIn(); }); });
    add(QStringLiteral("zoomOut"), QStringLiteral("Zoom Out"), QKeySequence::ZoomOut,
        [this, zoom] { zoom([this] { m_view->zoomOut(); }); });
    add(QStringLiteral("fitWidth"), QStringLiteral("Fit Width"), QKeySequence(),
        [this, zoom] { zoom([this] { m_view->fitToWidth(); }); });
    add(QStringLiteral("fitPage"), QStringLiteral("Whole Page"), QKeySequence(),
        [this, zoom] { zoom([this] { m_view->fitInView(); }); });
    bar->addSeparator();
    add(QStringLiteral("print"), QStringLiteral("Print..."), QKeySequence::Print, [this] { printReport(); });
    add(QStringLiteral("saveAsPdf"), QStringLiteral("Save as PDF..."), QKeySequence::Save, [this] { saveAsPdf(); });
    bar->addSeparator();
    add(QStringLiteral("closePreview"), QStringLiteral("Close"), QKeySequence(), [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_view);
    // The zoom mode is set before the first updatePreview, so the first pages are laid out at
    // fit-to-width.
    m_view->fitToWidth();
    m_view->updatePreview();
    // Following both scroll bars keeps the page label current while the user scrolls; if no scroll
    // area is found, only moves and zooms update the label.
    if (auto* pages = m_view->findChild<QAbstractScrollArea*>()) {
        connect(pages->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfReportPreview::showPageNumber);
        connect(pages->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TfReportPreview::showPageNumber);
    }
    // Saved whichever way the dialog ends, since each way emits finished.
    connect(this, &QDialog::finished, this, [this] { setUserSetting(kSizeKey, sizeText(size())); });
}

int TfReportPreview::pageCount() const { return m_view->pageCount(); }

void TfReportPreview::showPageNumber()
{
    m_page->setText(QStringLiteral("Page %1 of %2").arg(m_view->currentPage()).arg(m_view->pageCount()));
}

void TfReportPreview::printReport()
{
    // The suggested file's folder is made first, because Print to File is offered that name.
    QDir().mkpath(QFileInfo(m_suggested).absolutePath());
    QPrintDialog dialog(&m_printer, this);
    // Print to File offers the file name Save as PDF suggests, until another file was printed to.
    if (m_printer.outputFileName().isEmpty())
        if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            file->setText(m_suggested);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    // The dialog offers pages 1 to the report's page count; the range chosen is then read back
    // from the printer.
    dialog.setMinMax(1, m_report.pageCount());
    // Cancelling the print dialog prints nothing.
    if (exec(dialog) != QDialog::Accepted)
        return;
    try {
        // Printing calls the report's paint directly with the chosen range, not through the
        // preview widget.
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
        // The two-second notice shows the saved file's path with native separators.
        m_ui.QuikMsg(QStringLiteral("Report saved to %1").arg(QDir::toNativeSeparators(file)), 2);
    } catch (const PevoError& e) {
        m_ui.ShowMessageKind(e.message(), MessageKind::Error);
    }
}

} // namespace pevo
