/*
 * Runs the Import command of the main window. Import1Click checks the configured TOLVO folder,
 * opens the assessment table and creates the picker if there is none. FormShow fills the picker,
 * and once it is accepted importPicked imports each chosen review through ReviewImport.
 * importPicked deletes the picker at the end, which turns the QPointer null, so the next Import
 * builds a fresh one. The Connection wrapper lets the main window open the same ReviewDatabase.
 */
#include "shell/ImportCommand.h"

#include "data/Configuration.h"
#include "data/DataModule.h"
#include "imports/TolvoViolations.h"
#include "lifecycle/Lifecycle.h"
#include "lifecycle/StoredAssessments.h"
#include "paths/FileNoCase.h"
#include "shell/AssessmentCommands.h"
#include "shell/Import.h"
#include "shell/PevoMain.h"
#include "ui/UnhandledError.h"
#include "ui/UserInteraction.h"
#include "ui/WaitCursor.h"
#include "util/Finally.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>

namespace pevo {

namespace {

// Searched for without regard to letter case inside the configured folder.
const QString kDatabaseFile = QStringLiteral("TolvoIbdata.gdb");

} // namespace

void ReviewImportCommands::Connection::open()
{
    try {
        m_db.open();
    } catch (const ReviewFormatError& e) {
        m_main.ui().ShowMessageKind(e.message(), MessageKind::Warning);
        throw;
    }
}

ReviewImportCommands::ReviewImportCommands(TfPevo& main, AssessmentCommands& commands)
    : QObject(&main), m_main(main), m_commands(commands), m_import(*main.dataModule(), m_db), m_connection(m_db, main)
{
    // ReviewImport reports progress captions through this hook, and they appear in the main
    // window's title bar.
    m_import.showCaption = [this](const QString& caption) { m_main.setWindowTitle(caption); };
}

ReviewImportCommands::~ReviewImportCommands() { delete m_picker; }

TfImport* ReviewImportCommands::picker() const { return m_picker; }

void ReviewImportCommands::install()
{
    m_main.setReviewConnection(&m_connection);
    m_main.commands.Import = [this] { Import1Click(); };
    m_main.commands.RefreshImportedViolations = [this] { refreshImportedViolations(); };
}

QString ReviewImportCommands::databaseFile() const
{
    const QString folder = m_main.state().settings.TolvoDataPath;
    const QString found = findFileNoCase(folder, kDatabaseFile);
    // Gives the file's real spelling when it is found; otherwise the plain name joined to the
    // folder, e.g. folder/TolvoIbdata.gdb.
    return found.isEmpty() ? QDir(folder).filePath(kDatabaseFile) : found;
}

void ReviewImportCommands::refreshImportedViolations() { RefreshTolvoViolations(*m_main.dataModule(), m_import); }

void ReviewImportCommands::createPicker()
{
    // Reopens the database on the current file. A failure is only reported, and the picker is
    // created regardless.
    try {
        m_db.close();
        m_db.setDatabaseName(databaseFile());
        m_db.open();
    } catch (const PevoError& e) {
        // The Locate TOLVO hint is added only when the file does not exist; when it exists, the
        // error text is shown alone.
        const QString advice = QFileInfo::exists(databaseFile())
            ? QString()
            : QStringLiteral(" Use Tools > Locate TOLVO to choose the folder that holds TolvoIbdata.gdb.");
        m_main.ui().ShowMessageKind(QStringLiteral("TOLVO data is not available.\n\r") + e.message() + advice,
                                    MessageKind::Warning);
    }
    m_picker = new TfImport(m_import, m_main.ui(), &m_main);
}

void ReviewImportCommands::Import1Click()
{
    ProgramState& state = m_main.state();
    UserInteraction& ui = m_main.ui();
    // With the inspection-import preference on, TOLVO is not touched: either the hook runs or the
    // user is told it is unavailable.
    if (state.settings.inspectionImport) {
        if (inspectionImport)
            inspectionImport();
        else
            ui.ShowMessageKind(QStringLiteral("Importing from the inspection store is not available in this version. "
                                              "Turn off Preferences > Import from Dravik to import from TOLVO."),
                               MessageKind::Information);
        return;
    }
    TfdmPevo& dm = *m_main.dataModule();
    {
        // The wait cursor covers only the checks and opens in this block, not the modal picker.
        WaitCursor wait;
        const QString folder = state.settings.TolvoDataPath;
        // Tolvo.exe must be in the folder; otherwise Locate is enabled for the user and the
        // command ends.
        if (folder.isEmpty() || findFileNoCase(folder, QStringLiteral("Tolvo.exe")).isEmpty()) {
            ui.ShowMessageKind(
                QStringLiteral("Location of TOLVO not found\n\rChoose the folder of the compliance-review "
                               "database with Tools > Locate TOLVO, then Import again."),
                MessageKind::Warning);
            m_main.setLocateEnabled(true);
            return;
        }
        Configuration(dm.tPevoCfg).FindTolvoProgram(state.settings);
        m_main.setLocateEnabled(false);
        if (!dm.tPevo.isOpen())
            dm.tPevo.open();
        // Created only when missing, and kept until importPicked deletes it.
        if (!m_picker)
            createPicker();
    }
    // A false FormShow means the user has already been told why; a cancelled picker also ends the
    // command.
    if (!m_picker->FormShow() || m_commands.exec(*m_picker) != QDialog::Accepted)
        return;
    importPicked();
}

void ReviewImportCommands::importPicked()
{
    TfdmPevo& dm = *m_main.dataModule();
    UserInteraction& ui = m_main.ui();
    bool endMessage = true;
    bool failed = true;
    // Declared after the WaitCursor, so the cleanup below runs before the cursor is restored.
    WaitCursor wait;
    // Whatever happens, the picker goes and the assessments are shown unrestricted again.
    const Finally cleanUp{[&] {
        delete m_picker;
        // Values cut to fit are told even when the end message is not due.
        QStringList end;
        // Import Finished is shown only when no review reported NoViolations and the loop
        // completed, because failed is cleared only after the loop.
        if (endMessage && !failed)
            end << QStringLiteral("Import Finished");
        if (!m_import.cutValues.isEmpty())
            end << QStringLiteral("Cut to fit the assessment:\n") + m_import.cutValues.join(u'\n');
        m_import.cutValues.clear();
        if (!end.isEmpty())
            ui.ShowMessageKind(end.join(QStringLiteral("\n\r")), MessageKind::Information);
        // Reopens the assessment table without its filter, so Open is enabled only when an
        // assessment exists. Errors here are reported instead of leaving the cleanup.
        try {
            dm.qPevo.close();
            dm.tPevo.close();
            dm.tPevo.clearFilter();
            dm.tPevo.open();
            m_main.setOpenEnabled(!assessmentTableEmpty(dm));
        } catch (const PevoError& e) {
            reportUnhandledError(ui, e.message());
        }
    }};
    // The picker is hidden first, but its selection is still read below, before the cleanup
    // deletes it.
    m_picker->hide();
    if (Lifecycle* life = m_commands.lifecycle())
        life->ResetCalculationLog();
    // Points the database at the file the current settings lead to before any review is read.
    m_db.setDatabaseName(databaseFile());
    const QList<QPair<QString, QString>> picked = m_picker->selectedReviews();
    for (const auto& [key, name] : picked) {
        m_main.setMemoEnabled(true);
        // Any review that finds no violations suppresses the final Import Finished message.
        if (m_import.importReview(key, name) == ReviewImport::Outcome::NoViolations)
            endMessage = false;
    }
    failed = false;
}

} // namespace pevo
