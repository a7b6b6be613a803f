#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace pevo {

class UserInteraction;

// `wanted` made to fit the free area of the screen `near` is on (the primary screen without it).
QSize fittedSize(const QSize& wanted, const QWidget* near);
namespace report {
class TdmReport;
}

// "Pevo Report Viewer": the laid-out report page by page, with zoom and fit, printing through
// the system print dialog and saving as PDF.
class TfReportPreview : public QDialog {
    Q_OBJECT
public:
    // `printer` keeps the print dialog's settings for as long as the caller keeps it; no PDF is
    // saved in `dataFolder`, the open data folder.
    TfReportPreview(const report::TdmReport& report, QPrinter& printer, const QString& suggestedFile,
                    const QString& dataFolder, UserInteraction& ui, QWidget* parent = nullptr);

    QPrintPreviewWidget* view() const { return m_view; }
    int pageCount() const;

    void printReport();
    // Saves as PDF to the file chosen (the suggested one offered, its folder made when missing).
    void saveAsPdf();

    // Seams: how modal dialogs are shown and how the target file is chosen (empty: none chosen).
    std::function<int(QDialog&)> exec;
    std::function<QString(const QString& suggested)> chooseFile;

private:
    void showPageNumber();

    const report::TdmReport& m_report;
    QPrinter& m_printer;
    QString m_suggested;
    QString m_dataFolder;
    UserInteraction& m_ui;
    QPrintPreviewWidget* m_view;
    QLabel* m_page;
};

} // namespace pevo
