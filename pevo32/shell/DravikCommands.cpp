/*
 * Hooks the inspection import and the "Load Dravik" command into the main window. On first use,
 * the import builds a TableStore on the Dravik data folder, a DravikImport over it and the
 * window's data module, and the picker. It keeps these for later runs until an accepted import
 * deletes the picker. The picker runs through AssessmentCommands::exec, so tests can drive it.
 * Loading XML asks chooseXmlFile for a file, then hands it to the loader library.
 */
#include "shell/DravikCommands.h"

#include "imports/DravikLibrary.h"
#include "paths/DravikFolder.h"
#include "paths/ProgramHome.h"
#include "shell/AssessmentCommands.h"
#include "shell/DravikPicker.h"
#include "shell/Import.h"
#include "shell/ImportCommand.h"
#include "shell/PevoMain.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"
#include "ui/WaitCursor.h"
#include "util/Finally.h"

#include <QDir>
#include <QFileDialog>

namespace pevo {

// The window is the QObject parent, so this object goes when the window goes.
DravikCommands::DravikCommands(TfPevo& main, AssessmentCommands& commands)
    : QObject(&main), m_main(main), m_commands(commands)
{
    chooseXmlFile = [this] {
        // The dialog opens on Dravik_data.txt in the program home folder and offers a txt filter,
        // then an xml one.
        return QFileDialog::getOpenFileName(&m_main, QStringLiteral("Dravik XML"),
                                            QDir(programHome()).filePath(QStringLiteral("Dravik_data.txt")),
                                            QStringLiteral("txt (*.txt);;xml (*.xml)"));
    };
}

// m_picker is a QPointer, so if the picker is already gone this deletes null and does nothing.
DravikCommands::~DravikCommands() { delete m_picker; }

TfDravikImport* DravikCommands::picker() const { return m_picker; }

void DravikCommands::install(ReviewImportCommands& review)
{
    // install must run before the review side's Import or the window's "Load Dravik" can reach
    // these commands.
    review.inspectionImport = [this] { ImportInspectionReview(); };
    m_main.commands.LoadDravik = [this] { btnDravikClick(); };
}

void DravikCommands::ImportInspectionReview()
{
    if (!dravikDataExists()) {
        m_main.ui().ShowMessageKind(QStringLiteral("Dravik data is not available."), MessageKind::Warning);
        return;
    }
    // Everything is built again only when no picker exists: on the first run, or after an accepted
    // import has deleted it.
    if (!m_picker) {
        WaitCursor wait;
        m_store = std::make_unique<TableStore>(dravikDataFolder());
        m_import = std::make_unique<DravikImport>(*m_main.dataModule(), *m_store);
        m_picker = new TfDravikImport(*m_import, m_main.ui(), &m_main);
    }
    // FormShow can rethrow a PevoError after its short alert; the error then leaves here and the
    // picker is kept.
    m_picker->FormShow();
    if (m_commands.exec(*m_picker) != QDialog::Accepted)
        return; // the picker is kept for the next time
    WaitCursor wait;
    // The load is copied out before the picker is freed, so the import does not depend on the
    // picker.
    const DravikLoad load = m_picker->currentLoad();
    // Whatever happens, the picker goes; an error goes on to the general error report.
    const Finally freePicker{[this] { delete m_picker; }};
    m_import->ImportInspectionReview(load);
}

void DravikCommands::btnDravikClick()
{
    const QString file = chooseXmlFile();
    if (file.isEmpty())
        return;
    WaitCursor wait;
    const QString failure = DravikLoadXML(dravikLibraryPath(), file);
    // An empty result means the load worked; any other text is the failure to show.
    if (failure.isEmpty())
        m_main.ui().ShowMessageKind(QStringLiteral("Finished loading Dravik data."), MessageKind::Information);
    else
        m_main.ui().ShowMessageKind(QStringLiteral("Error Printing Report: ") + failure, MessageKind::Error);
}

} // namespace pevo
