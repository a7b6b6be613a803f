#pragma once

#include "backup/BraConfig.h"
#include "backup/RestoreListing.h"

#include <QDialog>
#include <functional>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace pevo {

class ListingModel;
class RestoreRun;
class SelectMenu;
class TableStore;
class UserInteraction;

// The restore window: lists the copies of subjects a backup set holds and puts the selected
// subjects back into the live tables. The work is RestoreRun's; the window keeps the listing,
// the two choices and the enabling.
class TfRestore : public QDialog {
    Q_OBJECT
public:
    // `live` is the store over the live tables; `programFolder` holds BRA.ini and OrigData.
    TfRestore(TableStore& live, UserInteraction& ui, const QString& programFolder, QWidget* parent = nullptr);
    ~TfRestore() override;

    void setMode(const QString& mode) { m_mode = mode; }
    QString mode() const { return m_mode; }
    // Asks for a folder with the given caption; empty when cancelled. The program sets the picker.
    std::function<QString(const QString& caption, const QString& fileFilter)> pickFolder;

    // The steps of the window, named as the program's other windows name theirs.
    void FormShow();
    void ShowInitialListing();
    void LoadListing(const QString& folder);
    void UpdateRestoreControls();
    void SwitchBackupKind();
    void OpenBackupFolder();
    void bbChangePathClick();
    void bbBRARsClick();

    QString listedFolder() const { return m_folder; }
    const QList<ListingRow>& listing() const { return m_rows; }
    bool panelShown() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool archiveChosen() const;
    bool restoreOrDelete() const;
    bool orderedListing() const;
    void setListedFolder(const QString& folder);
    void showPanel(bool shown);
    void enableChoices(bool on);
    bool openListing();
    void closeListing();
    void deleteFocusedRow();
    void setHint();

    TableStore& m_live;
    UserInteraction& m_ui;
    QString m_programFolder;
    QString m_mode;
    BraConfig m_config;
    std::unique_ptr<RestoreRun> m_run;
    QString m_folder; // the listed folder
    QList<ListingRow> m_rows;
    bool m_shown = false;

    ListingModel* m_model;
    std::unique_ptr<SelectMenu> m_select;
    QTableView* dbgRestore;
    QLabel* BraPanel;
    QStackedWidget* m_listArea;
    QToolButton* m_delete;
    QGroupBox *rgRestore, *rgDisplay;
    QButtonGroup *m_restoreGroup, *m_displayGroup;
    QLabel* ePath;
    QProgressBar* m_progress;
    QPushButton *bbBRARs, *bbChangePath, *bbClose;
};

// The main window's Restore command: the window over the program's live tables, with the folder
// picker TfGetPath2, shown modally.
void showRestoreWindow(TableStore& store, UserInteraction& ui, const QString& programHome, QWidget* parent);

} // namespace pevo
