#pragma once

#include "imports/DravikImport.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace pevo {

class AssessmentCommands;
class ReviewImportCommands;
class TableStore;
class TfDravikImport;
class TfPevo;

// The inspection side of the main window: Import while "Import from Dravik" is on, with its
// picker, and the hidden "Load Dravik" command that hands an XML file to the loader library.
class DravikCommands : public QObject {
    Q_OBJECT
public:
    DravikCommands(TfPevo& main, AssessmentCommands& commands);
    ~DravikCommands() override;

    // Hooks the inspection import into the review side's Import and "Load Dravik" into the window.
    void install(ReviewImportCommands& review);

    void ImportInspectionReview();
    void btnDravikClick();

    // The file chosen in the "Dravik XML" dialog; empty when cancelled. Tests set it.
    std::function<QString()> chooseXmlFile;
    TfDravikImport* picker() const;

private:
    TfPevo& m_main;
    AssessmentCommands& m_commands;
    std::unique_ptr<TableStore> m_store;
    std::unique_ptr<DravikImport> m_import;
    QPointer<TfDravikImport> m_picker;
};

} // namespace pevo
