#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QPrinter;

namespace pevo {

class AssessmentCommands;
class TfPevo;
class TfReportPreview;
class TfdmPevo;

// The Print Pevo Report command: the memo rule, the recalculation, the report rows rebuilt and
// the report shown in the preview window. Lives with the main window, which owns it.
class PrintCommand : public QObject {
    Q_OBJECT
public:
    // Modal windows are shown through `commands.exec`; the Memo command opens the memo page.
    PrintCommand(TfPevo& main, AssessmentCommands& commands);
    ~PrintCommand() override;

    // Hooks the command into the window (which enables Print by it).
    void install();

    void PrintPevoRepNew1Click();
    // The print sequence after the memo rule: refuses incomplete criteria, rebuilds the report
    // rows and runs the report.
    void PrintAssessmentReport();
    // Lays out the report of `key` and shows it in the preview; any failure is reported as
    // "Unable to create report" and goes no further.
    void RunReport(const QString& key);

    // Fills RepMain2 and RepViols2 of the open assessment from its freshly calculated records.
    std::function<void(TfdmPevo&, const QString& key)> prepareReportTables;
    // Called with the preview before it is shown (tests set its file chooser here).
    std::function<void(TfReportPreview&)> previewReady;

    // Where "Save as PDF" suggests saving the report of a Norvik number.
    static QString suggestedReportFile(const QString& nrvNum);

private:
    TfdmPevo& dm() const;
    void restrictViolations();

    TfPevo& m_main;
    AssessmentCommands& m_commands;
    std::unique_ptr<QPrinter> m_printer; // the print dialog's settings, kept for the run
};

} // namespace pevo
