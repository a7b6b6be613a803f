#pragma once

#include "pages/PageHost.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <initializer_list>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace pevo {

class Cover;
class FolderPicker;
class PagePanel;
class Dataset;
class ReviewConnection;
class TfdmPevo;
class UserInteraction;
struct ProgramState;

// Commands whose work lives in other parts of the shell. A command without its hook stays
// disabled (Import, Print, Backup, Archive, Restore) or does nothing (the rest).
struct ShellCommands {
    std::function<void()> New, Open, Close, Delete, Print, Memo;
    std::function<void()> Backup, Archive, Restore, Import, LoadDravik, CriteriaEditor, Help, About;
    // Brings the imported violations of a compliance-review assessment up to date before its list page.
    std::function<void()> RefreshImportedViolations;
};

// The main window: menus, toolbar, page-button panel, status bar and the page area.
class TfPevo : public QMainWindow, public PageHost {
    Q_OBJECT
public:
    // dm may be null when the data folder cannot be used: the window then offers only Exit and Help.
    TfPevo(TfdmPevo* dm, ProgramState& state, UserInteraction& ui, QWidget* parent = nullptr);
    ~TfPevo() override;

    // Seams: the folder picker of the locate command, the page makers, the review connection and
    // the folder where the companion programs (mendora) are looked for.
    void setFolderPicker(FolderPicker* picker) { m_picker = picker; }
    PageFactory& pageFactory() override { return m_pageFactory; }
    void setReviewConnection(ReviewConnection* c) { m_review = c; }
    ReviewConnection* reviewConnection() const { return m_review; }
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    ShellCommands commands;

    TfdmPevo* dataModule() const override { return m_dm; }
    ProgramState& state() const { return m_state; }
    UserInteraction& ui() const override { return m_ui; }

    // Services of the pages.
    void enableCloseCommands() override;
    void EnablePrint(bool on) override;
    bool adjustPerCountDown() const override;
    bool SubjectPageComplete();
    void SetPageButtons(int page);
    void ShowSubjectCaption();
    // "Selected Pevo Subject - " and the name given.
    void showSubjectCaption(const QString& name);
    void FindTolvoProgram();

    // Window states for New, Open and Close.
    void showAssessmentOpen(bool open);
    void enableOpened(bool on);
    void enableNotOpened(bool on);
    void setMemoEnabled(bool on);
    void setLocateEnabled(bool on);
    // "&Open" and its button, e.g. by whether Pevo.DB holds an assessment after an import.
    void setOpenEnabled(bool on);
    bool coverShowing() const;
    // Enabling of Open, Delete, Backup, Archive, repair and Restore by whether Pevo.DB is empty.
    void applyEmptyTableEnabling();
    // After Close and after Delete, by whether any assessment is still stored.
    void enableAfterClose(bool anyStored);
    void enableAfterDelete(bool anyStored);
    // "Adjust Per Count to Recommended" as an assessment opens (on for a new one).
    void setAdjustPerCount(bool on);
    // Commands whose window is not built (no hook in `commands`) stay disabled, whatever the
    // enabling rules say, and their hint says so. Run when the window is first shown.
    void disableUnbuiltCommands();
    static const QString kNotAvailableYet;

    // Pages.
    QWidget* page(PageKind kind) const;
    bool pageOpen(PageKind kind) const { return page(kind) != nullptr; }
    void closePage(PageKind kind);
    void closePages(std::initializer_list<PageKind> kinds);
    QWidget* currentPage() const;

    PagePanel* pagePanel() const { return m_panel; }
    bool panelOnRight() const { return m_panelRight; }
    void setPanelOnRight(bool right);
    void ShowToolbarButtons(bool on);
    QLabel* hintPanel() const { return m_hint; }
    QLabel* numPanel() const { return m_num; }

    // The window's own command handlers; menu items, toolbar twins and page buttons run these.
    // The assessment commands (New, Open, Close, Delete, Memo) and the others in `commands` are
    // hooked in from outside.
    void Exit1Click();
    void Subject1Click();
    void ViolationsList1Click();
    void ViolationCriteria1Click();
    void FineAssessment1Click();
    void LocateTOLVO1Click();
    void DBToolClick();
    void ShowToolbars1Click();
    void ImportfromDravik1Click();
    void ReportDetails1Click();

    // Brings the window to the front (a second start asked for it).
    void bringToFront();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAction *New1, *LoadDravik1, *Import1, *CriteriaEditor1, *Open1, *Close1, *Delete1, *PrintPevoReport1, *Exit1;
    QAction *Subject1, *ViolationsList1, *ViolationCriteria1, *FineAssessment1, *Memo1;
    QAction *Backup1, *Archive1, *Restore1, *LocateTOLVO1, *DatabaseRepair1;
    QAction *ShowToolbars1, *ImportfromDravik1, *ReportDetails1, *AdjustPerCount1, *ContentsandIndex1, *AboutPevo1;
    QAction *tbtnNew, *tbtnImport, *tbtnOpen, *tbtnClose, *tbtnDelete, *tbtnPrint, *tbtnBackup, *tbtnArchive,
        *tbtnRestore, *tbtnLocateTolvo, *tbtnRepair, *tbtnHelp;
    QMenu *FileMenu, *PagesMenu, *ToolsMenu, *PreferencesMenu, *HelpMenu;
    QToolBar* FileButtons = nullptr;
    QLabel* lVersion = nullptr;
    QLabel* lFOIA = nullptr;

    void buildActions();
    void buildMenus();
    void buildToolbar();
    void buildCentre();
    void FormCreate();
    void FormShow();
    QAction* command(const QString& name, const QString& caption, const QKeySequence& shortcut, const QString& hint,
                     std::function<void()> handler);
    QAction* twin(const QString& name, const QString& caption, const QString& hint, QAction* menuItem, int icon);
    void run(const std::function<void()>& handler);
    // A command: what the page on screen holds is taken first.
    void runCommand(const std::function<void()>& handler);
    // False when the page corrected what was typed and stays on it.
    bool commitPageEdits();
    void runHook(const std::function<void()>& hook);
    void Print1Click();
    void Restore1Click();
    bool commandAllowed(QAction* a) const;
    TfdmPevo& dm() const;
    // Creates and shows a page; false when that page kind cannot be made yet.
    bool showNewPage(PageKind kind, int pageButtons);
    // The open assessment's violations, for the checks of the Criteria and Fine commands.
    Dataset& restrictedViolations();
    void openReviewConnection();
    void setPage(PageKind kind, QWidget* w);
    QString assessmentSource() const;

    TfdmPevo* m_dm;
    ProgramState& m_state;
    UserInteraction& m_ui;
    FolderPicker* m_picker = nullptr;
    ReviewConnection* m_review = nullptr;
    PageFactory m_pageFactory;
    QString m_programFolder;
    QPointer<QWidget> m_pages[5];
    QStackedWidget* m_stack = nullptr;
    Cover* m_cover = nullptr;
    QWidget* m_centre = nullptr;
    PagePanel* m_panel = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_num = nullptr;
    QHash<QAction*, std::function<void()>> m_handlers;
    QList<QAction*> m_toolbarSeparators;
    QList<QAction*> m_categoryButtons; // File, Tools and Help toolbar buttons
    QActionGroup* m_unbuilt = nullptr; // disabled: its commands cannot be enabled
    bool m_panelRight = false;
    bool m_shownOnce = false;
    bool m_closing = false;
};

} // namespace pevo
