/*
 * Builds and drives the program's main window: the actions of the menus and the toolbar, the
 * page-button panel and a stacked page area whose first widget is a cover shown while no
 * assessment is open. Each command goes through command() or twin(), then runCommand(), which
 * commits the edits of the page on screen before the handler runs and reports any PevoError or
 * std::exception through run(). Many commands call hooks in `commands`, and an empty hook makes
 * its command do nothing. The enable... methods switch whole sets of actions between the
 * no-assessment and open-assessment states. Pages come from m_pageFactory, are kept in m_pages and
 * the flags of m_state.pages, and exist only while shown. The constructor must build the actions
 * before the menus, toolbar and centre, and FormShow runs once, on the first show.
 */
#include "shell/PevoMain.h"

#include "data/Configuration.h"
#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "errors/PevoError.h"
#include "lifecycle/StoredAssessments.h"
#include "paths/DravikFolder.h"
#include "paths/FileNoCase.h"
#include "paths/ProgramHome.h"
#include "paths/UserSettings.h"
#include "reportlayout/ReportOptions.h"
#include "rules/FineRules.h"
#include "rules/SubjectGate.h"
#include "rules/ViolationChecks.h"
#include "schema/CaseFields.h"
#include "shell/Cover.h"
#include "shell/FolderPicker.h"
#include "shell/PagePanel.h"
#include "shell/ReportDetails.h"
#include "shell/ReviewConnection.h"
#include "shell/ShellIcons.h"
#include "tables/Dataset.h"
#include "ui/UnhandledError.h"
#include "ui/UserInteraction.h"
#include "ui/WaitCursor.h"
#include "util/Finally.h"
#include "version/ProgramVersion.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <exception>
#include <tuple>

namespace pevo {

namespace P = fields::Pevo;
namespace V = fields::PevoViol;

namespace {

// Prefix of the window title while a subject is selected; showSubjectCaption appends the subject's
// name to it.
const QString kSelectedCaption = QStringLiteral("Selected Pevo Subject - ");

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TfPevo::TfPevo(TfdmPevo* dm, ProgramState& state, UserInteraction& ui, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_state(state), m_ui(ui), m_programFolder(QCoreApplication::applicationDirPath())
{
    setObjectName(QStringLiteral("fPevo"));
    setWindowTitle(QStringLiteral("Pevo  Version"));
    setWindowIcon(shellIcon(ShellIcon::Program));
    setMinimumSize(877, 671);
    resize(960, 700);
    // The order matters: menus, toolbar and centre all use the action pointers made here, and
    // twin() looks up handlers that command() has already registered.
    buildActions();
    buildMenus();
    buildToolbar();
    buildCentre();

    // Status tips of every action end up in this label through event(), not as status-bar
    // messages.
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("hintPanel"));
    m_hint->setMinimumWidth(200);
    // Starts as "NUM"; eventFilter clears or restores it from key presses of the number pad.
    m_num = new QLabel(QStringLiteral("NUM"), this);
    m_num->setObjectName(QStringLiteral("numPanel"));
    m_num->setAlignment(Qt::AlignCenter);
    m_num->setMinimumWidth(56);
    statusBar()->setObjectName(QStringLiteral("dxStatusBar1"));
    statusBar()->addWidget(m_hint, 1);
    statusBar()->addPermanentWidget(m_num);
    statusBar()->setSizeGripEnabled(true);
    // Application-wide, so key presses and tooltips of every widget, dialogs included, pass
    // through eventFilter; the destructor removes it.
    qApp->installEventFilter(this);

    // Runs only after all widgets exist, because it sets the panel side, the toolbar buttons and
    // the checks of menu items.
    FormCreate();
    // Centres after FormCreate, which may have resized the window from stored settings; e.g. a
    // 960x700 window on an available area of 1920x1040 at the origin gets its top-left at
    // (480,170).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

TfPevo::~TfPevo() { qApp->removeEventFilter(this); }

// Makes a menu action with shortcut and hint. The handler is recorded even when null, so twin()
// finds an entry for every item made here. A non-null handler runs only when commandAllowed
// agrees, and then through runCommand.
QAction* TfPevo::command(const QString& name, const QString& caption, const QKeySequence& shortcut, const QString& hint,
                         std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    m_handlers.insert(a, handler);
    if (handler)
        connect(a, &QAction::triggered, this, [this, a, handler] {
            if (commandAllowed(a))
                runCommand(handler);
        });
    return a;
}

// Makes a toolbar action that runs the handler recorded for menuItem, so menuItem must already
// have come from command(). For an item made with a null handler the button gets an empty function
// and does nothing. Only the button's own enabled state governs it.
QAction* TfPevo::twin(const QString& name, const QString& caption, const QString& hint, QAction* menuItem, int icon)
{
    auto* a = new QAction(shellIcon(ShellIcon(icon)), caption, this);
    a->setObjectName(name);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    // A toolbar button runs the handler of its menu item, whatever that item's own enabling.
    const auto handler = m_handlers.value(menuItem);
    connect(a, &QAction::triggered, this, [this, handler] {
        if (handler)
            runCommand(handler);
    });
    return a;
}

// A disabled action is refused outright, and so is an action of the Pages or Tools menu while that
// menu's own action is off, as happens in enableNotOpened and enableOpened.
bool TfPevo::commandAllowed(QAction* a) const
{
    if (!a->isEnabled())
        return false;
    // A shortcut must not reach a command whose menu is disabled as a group.
    for (QMenu* m : {PagesMenu, ToolsMenu})
        if (m && m->actions().contains(a) && !m->menuAction()->isEnabled())
            return false;
    return true;
}

// Runs a handler and reports a PevoError or std::exception as an unhandled error, so the event
// loop goes on; exceptions of any other type pass through.
void TfPevo::run(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const PevoError& e) {
        reportUnhandledError(m_ui, e.message());
    } catch (const std::exception& e) {
        reportUnhandledError(m_ui, QString::fromLocal8Bit(e.what()));
    }
}

// The handler is skipped when the page on screen refuses to commit its edits. Capturing the
// handler by reference holds because run() calls the lambda before returning.
void TfPevo::runCommand(const std::function<void()>& handler)
{
    run([this, &handler] {
        if (commitPageEdits())
            handler();
    });
}

// With the cover on screen currentPage() is null, and a page that does not implement PageEdits has
// nothing to commit; both count as committed.
bool TfPevo::commitPageEdits()
{
    auto* page = dynamic_cast<PageEdits*>(currentPage());
    return !page || page->commitEdits();
}

// Empty hooks are ignored, so a command whose hook has not been set does nothing.
void TfPevo::runHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

void TfPevo::buildActions()
{
    // Builds key sequences from portable text such as "Ctrl+N".
    const auto ctrl = [](const char* k) { return QKeySequence(QString::fromLatin1(k)); };
    New1 = command(QStringLiteral("New1"), QStringLiteral("&New"), ctrl("Ctrl+N"),
                   QStringLiteral("Create New Assessment"), [this] { runHook(commands.New); });
    // Made with a null handler, so command() connects nothing; the connect below runs it through
    // runCommand without the commandAllowed check. The item stays hidden.
    LoadDravik1 = command(QStringLiteral("LoadDravik1"), QStringLiteral("Load Dravik"), {},
                          QStringLiteral("Load Dravik XML"), nullptr);
    connect(LoadDravik1, &QAction::triggered, this, [this] { runCommand([this] { runHook(commands.LoadDravik); }); });
    LoadDravik1->setVisible(false);
    // Import is one of the commands that disableUnbuiltCommands puts out of reach while its hook
    // is empty.
    Import1 = command(QStringLiteral("Import1"), QStringLiteral("&Import"), ctrl("Ctrl+I"),
                      QStringLiteral("Import from TOLVO"), [this] { runHook(commands.Import); });
    CriteriaEditor1 = command(QStringLiteral("CriteriaEditor1"), QStringLiteral("Criteria Editor"), {},
                              QStringLiteral("Criteria Editor"), nullptr);
    connect(CriteriaEditor1, &QAction::triggered, this,
            [this] { runCommand([this] { runHook(commands.CriteriaEditor); }); });
    CriteriaEditor1->setVisible(false);
    Open1 = command(QStringLiteral("Open1"), QStringLiteral("&Open"), ctrl("Ctrl+O"), QStringLiteral("Open Assessment"),
                    [this] { runHook(commands.Open); });
    Close1 = command(QStringLiteral("Close1"), QStringLiteral("Close"), ctrl("Ctrl+Alt+C"),
                     QStringLiteral("Close Assessment"), [this] { runHook(commands.Close); });
    Delete1 = command(QStringLiteral("Delete1"), QStringLiteral("&Delete"), ctrl("Ctrl+D"),
                      QStringLiteral("Delete Assessment"), [this] { runHook(commands.Delete); });
    // Print goes through Print1Click so the Subject page must be complete first.
    PrintPevoReport1 = command(QStringLiteral("PrintPevoReport1"), QStringLiteral("&Print Pevo Report"), ctrl("Ctrl+P"),
                               QStringLiteral("Print Pevo Report"), [this] { Print1Click(); });
    Exit1 = command(QStringLiteral("Exit1"), QStringLiteral("&Exit"), ctrl("Ctrl+E"), QStringLiteral("Exit Pevo"),
                    [this] { Exit1Click(); });

    Subject1 = command(QStringLiteral("Subject1"), QStringLiteral("&Subject"), ctrl("Ctrl+S"),
                       QStringLiteral("Subject"), [this] { Subject1Click(); });
    ViolationsList1 = command(QStringLiteral("ViolationsList1"), QStringLiteral("Violation &List"), ctrl("Ctrl+L"),
                              QStringLiteral("Violation List"), [this] { ViolationsList1Click(); });
    ViolationCriteria1 =
        command(QStringLiteral("ViolationCriteria1"), QStringLiteral("Violation Criteria"), ctrl("Ctrl+Alt+V"),
                QStringLiteral("Violation Criteria"), [this] { ViolationCriteria1Click(); });
    FineAssessment1 = command(QStringLiteral("FineAssessment1"), QStringLiteral("&Fine Assessment"), ctrl("Ctrl+F"),
                              QStringLiteral("Fine Assessment"), [this] { FineAssessment1Click(); });
    Memo1 = command(QStringLiteral("Memo1"), QStringLiteral("&Memo"), ctrl("Ctrl+M"), QStringLiteral("Memo"),
                    [this] { runHook(commands.Memo); });
    // Captions of the page buttons.
    const std::pair<QAction*, ShellIcon> pageItems[] = {{Subject1, ShellIcon::Subject},
                                                        {ViolationsList1, ShellIcon::List},
                                                        {ViolationCriteria1, ShellIcon::Criteria},
                                                        {FineAssessment1, ShellIcon::Fine},
                                                        {Memo1, ShellIcon::Memo}};
    // These texts become the icon texts, which the page panel's buttons show once the actions are
    // their default actions.
    const char* const pageCaptions[] = {"Subject", "List", "Criteria", "Fine", "Memo"};
    for (int i = 0; i < 5; ++i) {
        pageItems[i].first->setIcon(shellIcon(pageItems[i].second));
        pageItems[i].first->setIconText(QString::fromLatin1(pageCaptions[i]));
    }

    Backup1 = command(QStringLiteral("Backup1"), QStringLiteral("&Backup"), ctrl("Ctrl+B"),
                      QStringLiteral("Backup Assessment(s)"), [this] { runHook(commands.Backup); });
    Archive1 = command(QStringLiteral("Archive1"), QStringLiteral("&Archive"), ctrl("Ctrl+A"),
                       QStringLiteral("Archive Assessment(s)"), [this] { runHook(commands.Archive); });
    Restore1 = command(QStringLiteral("Restore1"), QStringLiteral("&Restore"), ctrl("Ctrl+R"),
                       QStringLiteral("Restore from Backup or Archive"), [this] { Restore1Click(); });
    LocateTOLVO1 = command(QStringLiteral("LocateTOLVO1"), QStringLiteral("Loca&te TOLVO"), ctrl("Ctrl+T"),
                           QStringLiteral("Locate TOLVO"), [this] { LocateTOLVO1Click(); });
    DatabaseRepair1 = command(QStringLiteral("DatabaseRepair1"), QStringLiteral("Database Repair"), ctrl("Ctrl+Q"),
                              QStringLiteral("Database Repair"), [this] { DBToolClick(); });

    // Checkable: ShowToolbars1Click reads the check after Qt has toggled it.
    ShowToolbars1 = command(QStringLiteral("ShowToolbars1"), QStringLiteral("S&how Toolbars"), ctrl("Ctrl+H"),
                            QStringLiteral("Show Toolbars"), [this] { ShowToolbars1Click(); });
    ShowToolbars1->setCheckable(true);
    ImportfromDravik1 = command(QStringLiteral("ImportfromDravik1"), QStringLiteral("Import from Dravik"), {},
                                QStringLiteral("Import from Dravik"), [this] { ImportfromDravik1Click(); });
    ImportfromDravik1->setCheckable(true);
    ReportDetails1 =
        command(QStringLiteral("ReportDetails1"), QStringLiteral("&Report Details..."), {},
                QStringLiteral("Agency name and web address printed on the report"), [this] { ReportDetails1Click(); });
    // Null handler, so none of command()'s enabling check applies; its own connect below handles
    // it.
    AdjustPerCount1 = command(QStringLiteral("AdjustPerCount1"), QStringLiteral("Ad&just Per Count to Recommended"),
                              ctrl("Ctrl+J"), QStringLiteral("Adjust Per Count to Recommended"), nullptr);
    AdjustPerCount1->setCheckable(true);
    AdjustPerCount1->setChecked(true);
    // Added to the window because it sits on no menu; without this its Ctrl+J shortcut would never
    // fire.
    addAction(AdjustPerCount1); // on no menu; its shortcut still works
    // `checked` is the new state. It is stored only when a data module exists and an assessment
    // page is on screen; otherwise only the check changes.
    connect(AdjustPerCount1, &QAction::triggered, this, [this](bool checked) {
        if (m_dm && !coverShowing())
            run([&] { StoreAdjustPerCount(*m_dm, checked); });
    });

    // F1 here serves the main window; inside modal dialogs eventFilter handles F1 instead.
    ContentsandIndex1 =
        command(QStringLiteral("ContentsandIndex1"), QStringLiteral("Contents and Index"), QKeySequence(Qt::Key_F1),
                QStringLiteral("Contents and Index"), [this] { runHook(commands.Help); });
    AboutPevo1 = command(QStringLiteral("AboutPevo1"), QStringLiteral("About &Pevo"), ctrl("Ctrl+U"),
                         QStringLiteral("About Pevo"), [this] { runHook(commands.About); });

    // The icon number is cast back to ShellIcon inside twin().
    tbtnNew = twin(QStringLiteral("tbtnNew"), QStringLiteral("New"), QStringLiteral("Create New Assessment"), New1,
                   int(ShellIcon::New));
    tbtnImport = twin(QStringLiteral("tbtnImport"), QStringLiteral("Import"), QStringLiteral("Import from TOLVO"),
                      Import1, int(ShellIcon::Import));
    tbtnOpen = twin(QStringLiteral("tbtnOpen"), QStringLiteral("Open"), QStringLiteral("Open Assessment"), Open1,
                    int(ShellIcon::Open));
    tbtnClose = twin(QStringLiteral("tbtnClose"), QStringLiteral("Close"), QStringLiteral("Close Assessment"), Close1,
                     int(ShellIcon::Close));
    tbtnDelete = twin(QStringLiteral("tbtnDelete"), QStringLiteral("Delete"), QStringLiteral("Delete Assessment(s)"),
                      Delete1, int(ShellIcon::Delete));
    tbtnPrint = twin(QStringLiteral("tbtnPrint"), QStringLiteral("Print Pevo Report"),
                     QStringLiteral("Print Pevo Report"), PrintPevoReport1, int(ShellIcon::Print));
    tbtnBackup = twin(QStringLiteral("tbtnBackup"), QStringLiteral("Backup"), QStringLiteral("Backup Assessment(s)"),
                      Backup1, int(ShellIcon::Backup));
    tbtnArchive = twin(QStringLiteral("tbtnArchive"), QStringLiteral("Archive"),
                       QStringLiteral("Archive Assessment(s)"), Archive1, int(ShellIcon::Archive));
    tbtnRestore = twin(QStringLiteral("tbtnRestore"), QStringLiteral("Restore"),
                       QStringLiteral("Restore from Backup or Archive"), Restore1, int(ShellIcon::Restore));
    tbtnLocateTolvo = twin(QStringLiteral("tbtnLocateTolvo"), QStringLiteral("Locate Tolvo"),
                           QStringLiteral("Locate TOLVO"), LocateTOLVO1, int(ShellIcon::Locate));
    tbtnRepair = twin(QStringLiteral("tbtnRepair"), QStringLiteral("Database Repair"),
                      QStringLiteral("Repair Database"), DatabaseRepair1, int(ShellIcon::Repair));
    // One command, one state: the menu item (and Ctrl+Q) follow the wrench wherever it is set.
    connect(tbtnRepair, &QAction::enabledChanged, DatabaseRepair1, &QAction::setEnabled);
    tbtnHelp = twin(QStringLiteral("tbtnHelp"), QStringLiteral("Help"), QStringLiteral("Contents and Index"),
                    ContentsandIndex1, int(ShellIcon::Help));
    // Every toolbar button except tbtnRepair; ShowToolbarButtons hides or shows these, so the
    // repair button stays.
    m_categoryButtons = {tbtnNew,    tbtnImport,  tbtnOpen,    tbtnClose,       tbtnDelete, tbtnPrint,
                         tbtnBackup, tbtnArchive, tbtnRestore, tbtnLocateTolvo, tbtnHelp};

    // The menu items carry the toolbar pictures too.
    New1->setIcon(tbtnNew->icon());
    Import1->setIcon(tbtnImport->icon());
    Open1->setIcon(tbtnOpen->icon());
    Close1->setIcon(tbtnClose->icon());
    Delete1->setIcon(tbtnDelete->icon());
    PrintPevoReport1->setIcon(tbtnPrint->icon());
    Backup1->setIcon(tbtnBackup->icon());
    Archive1->setIcon(tbtnArchive->icon());
    Restore1->setIcon(tbtnRestore->icon());
    LocateTOLVO1->setIcon(tbtnLocateTolvo->icon());
    DatabaseRepair1->setIcon(tbtnRepair->icon());
    ContentsandIndex1->setIcon(tbtnHelp->icon());
}

void TfPevo::buildMenus()
{
    // Menu object names keep the form "<name>1" used by the actions.
    QMenuBar* bar = menuBar();
    FileMenu = bar->addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("File1"));
    FileMenu->addActions({New1, LoadDravik1, Import1, CriteriaEditor1});
    FileMenu->addSeparator();
    FileMenu->addActions({Open1, Close1, Delete1});
    FileMenu->addSeparator();
    FileMenu->addAction(PrintPevoReport1);
    FileMenu->addSeparator();
    FileMenu->addAction(Exit1);

    // Enabling this menu's own action switches all page commands at once, shortcuts included
    // through commandAllowed.
    PagesMenu = bar->addMenu(QStringLiteral("&Pages"));
    PagesMenu->setObjectName(QStringLiteral("Pages1"));
    PagesMenu->addActions({Subject1, ViolationsList1, ViolationCriteria1, FineAssessment1});
    PagesMenu->addSeparator();
    PagesMenu->addAction(Memo1);

    // Same for the Tools menu: enableNotOpened switches it as a group.
    ToolsMenu = bar->addMenu(QStringLiteral("&Tools"));
    ToolsMenu->setObjectName(QStringLiteral("Tools1"));
    ToolsMenu->addActions({Backup1, Archive1, Restore1});
    ToolsMenu->addSeparator();
    ToolsMenu->addAction(LocateTOLVO1);
    ToolsMenu->addSeparator();
    ToolsMenu->addAction(DatabaseRepair1);

    PreferencesMenu = bar->addMenu(QStringLiteral("P&references"));
    PreferencesMenu->setObjectName(QStringLiteral("Preferences1"));
    PreferencesMenu->addActions({ShowToolbars1, ImportfromDravik1, ReportDetails1});

    HelpMenu = bar->addMenu(QStringLiteral("&Help"));
    HelpMenu->setObjectName(QStringLiteral("Help1"));
    HelpMenu->addAction(ContentsandIndex1);
    HelpMenu->addSeparator();
    HelpMenu->addAction(AboutPevo1);
    // Menu hints go to the status bar through status tips, so menu tooltips are turned off.
    for (QMenu* m : {FileMenu, PagesMenu, ToolsMenu, PreferencesMenu, HelpMenu})
        m->setToolTipsVisible(false);
}

void TfPevo::buildToolbar()
{
    FileButtons = addToolBar(QStringLiteral("FileButtons"));
    FileButtons->setObjectName(QStringLiteral("FileButtons"));
    FileButtons->setMovable(false);
    FileButtons->setFloatable(false);
    FileButtons->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FileButtons->setIconSize(QSize(24, 24));
    // The toolbar cannot be hidden through its view action; only its buttons can, through Show
    // Toolbars.
    FileButtons->toggleViewAction()->setEnabled(false); // the toolbar row itself always stays
    const QList<QList<QAction*>> groups = {{tbtnNew, tbtnImport},
                                           {tbtnOpen, tbtnClose, tbtnDelete},
                                           {tbtnPrint},
                                           {tbtnBackup, tbtnArchive, tbtnRestore},
                                           {tbtnLocateTolvo},
                                           {tbtnRepair},
                                           {tbtnHelp}};
    // A separator goes before each group but the first, so seven groups give six separators, kept
    // for ShowToolbarButtons.
    for (int i = 0; i < groups.size(); ++i) {
        if (i > 0)
            m_toolbarSeparators << FileButtons->addSeparator();
        FileButtons->addActions(groups[i]);
    }
    // No context menu on the window, which also removes the toolbar's own show/hide menu.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TfPevo::buildCentre()
{
    // The centre is one row: the page panel and the page stack, whose order setPanelOnRight
    // changes.
    m_centre = new QWidget(this);
    auto* row = new QHBoxLayout(m_centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_panel = new PagePanel(m_centre);
    const QAction* items[5] = {Subject1, ViolationsList1, ViolationCriteria1, FineAssessment1, Memo1};
    // Each panel button takes its caption, icon, enabling and trigger from its action; the
    // const_cast only undoes the const of the local array.
    for (int i = 0; i < 5; ++i)
        m_panel->button(i)->setDefaultAction(const_cast<QAction*>(items[i]));
    // The move button flips the side from the current m_panelRight.
    connect(m_panel->moveButton(), &QToolButton::clicked, this, [this] { setPanelOnRight(!m_panelRight); });
    m_stack = new QStackedWidget(m_centre);
    m_stack->setObjectName(QStringLiteral("pageArea"));
    // The cover is the first widget of the stack; coverShowing and currentPage compare against it.
    m_cover = new Cover(m_stack);
    m_cover->setObjectName(QStringLiteral("cover"));
    lVersion = m_cover->addLabel(QStringLiteral("lVersion"), QStringLiteral("Version"));
    lFOIA = m_cover->addLabel(QStringLiteral("lFOIA"), QStringLiteral("Public Version"));
    // Shown only by FormShow.
    lFOIA->hide();
    m_stack->addWidget(m_cover);
    row->addWidget(m_panel);
    row->addWidget(m_stack, 1);
    // Hidden until an assessment is open; showAssessmentOpen shows it.
    m_panel->hide();
    setCentralWidget(m_centre);
}

TfdmPevo& TfPevo::dm() const
{
    // Throws instead of returning, so a command started without a data folder ends in the error
    // report of run().
    if (!m_dm)
        throw PevoError(QStringLiteral("No data folder is in use, so this command cannot run."));
    return *m_dm;
}

// ---------------------------------------------------------------------------------------------
// Creation and display

void TfPevo::FormCreate()
{
    // Sets the font of every tooltip in the program.
    QToolTip::setFont(QFont(QStringLiteral("Tahoma"), 10, QFont::Bold));
    // ExeFolder always ends in '/', so file names can be appended directly.
    m_state.ExeFolder = QDir(programHome()).absolutePath() + QLatin1Char('/');
    // Without a data module, settings keep their defaults and none of the table work below runs.
    if (!m_dm)
        return;
    Settings& s = m_state.settings;
    // Each step runs in its own run(), so a failing step is reported and the later steps still
    // run.
    run([&] { Configuration(m_dm->tPevoCfg).loadCreationSettings(s); });
    // Only the exact text "RIGHT" puts the panel on the right; any other stored value puts it on
    // the left.
    setPanelOnRight(s.panel == QLatin1String("RIGHT"));
    ShowToolbarButtons(s.showToolbars);
    ShowToolbars1->setChecked(s.showToolbars);
    // Closing then opening runs the query afresh; only the Fatal_score value of its current row is
    // kept.
    run([&] {
        Dataset& q = m_dm->qfatality;
        q.close();
        q.open();
        m_state.FatalGravityScore = q.integer(QStringLiteral("Fatal_score"));
        q.close();
    });
    // The Dravik import option is offered only when Dravik data exists; otherwise the setting is
    // turned off in memory for this run.
    if (dravikDataExists()) {
        ImportfromDravik1->setVisible(true);
        ImportfromDravik1->setChecked(s.inspectionImport);
    } else {
        ImportfromDravik1->setVisible(false);
        s.inspectionImport = false;
    }
    // A stored dimension of zero or less keeps the current one: width 0 with height 800 gives
    // resize(960, 800) on a fresh window.
    if (s.width > 0 || s.height > 0)
        resize(s.width > 0 ? s.width : width(), s.height > 0 ? s.height : height());
    run([&] { deleteOrphanViolations(*m_dm); });
}

// FormShow runs on the first show only; a window shown again after hiding keeps its state.
void TfPevo::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfPevo::FormShow()
{
    // The check for another case-management program's window is left out on this platform.
    m_state.publicVersion = true;
    lFOIA->show();
    m_state.pageSwitching = false;
    m_state.ProgramVersion = ReadProgramVersion();
    // A Calculations.Txt left in the program folder is deleted, whatever the case of its name.
    if (const QString log = findFileNoCase(m_state.ExeFolder, QStringLiteral("Calculations.Txt")); !log.isEmpty())
        QFile::remove(log);
    m_state.reportPrinting = false;

    // Runs before the enabling sets below: actions in the disabled group stay off even when those
    // sets enable them.
    disableUnbuiltCommands();
    if (m_dm) {
        run([&] { Configuration(m_dm->tPevoCfg).loadDisplaySettings(m_state.settings, m_state.ProgramVersion); });
        enableNotOpened(true);
        enableOpened(false);
        m_panel->hide();
        // After enableNotOpened so it can turn off again the commands that need stored
        // assessments.
        run([&] { applyEmptyTableEnabling(); });
        tbtnClose->setEnabled(false);
        // No assessment is open yet, so Close stays off until enableCloseCommands.
        openReviewConnection();
    } else {
        // Without a data folder only Exit and Help make sense.
        enableOpened(false);
        enableNotOpened(false);
        m_panel->hide();
        // Turning tbtnRepair off also turns DatabaseRepair1 off through their link.
        for (QAction* a : {ShowToolbars1, ImportfromDravik1, tbtnClose, tbtnRepair, DatabaseRepair1})
            a->setEnabled(false);
        Exit1->setEnabled(true);
    }

    // The title becomes "Pevo  Version " plus the program version, then " (Public)" is appended.
    setWindowTitle(windowTitle() + QLatin1Char(' ') + m_state.ProgramVersion);
    lVersion->setText(lVersion->text() + QLatin1Char(' ') + m_state.ProgramVersion);
    setWindowTitle(windowTitle() + QStringLiteral(" (Public)"));
    lVersion->adjustSize();
    // A resize event with unchanged size makes the cover lay out its labels again after lVersion
    // grew.
    QResizeEvent re(m_cover->size(), m_cover->size());
    QCoreApplication::sendEvent(m_cover, &re);

    // Clears the case flags carried over from any earlier state.
    m_state.flags = CaseFlags{};
    unsetCursor();
}

// Appended to the hints of commands put out of reach because their hook is empty.
const QString TfPevo::kNotAvailableYet = QStringLiteral(" (not available yet)");

// For each of the five listed commands whose hook is empty, puts the menu item and its toolbar
// button into one disabled group and marks their hints.
void TfPevo::disableUnbuiltCommands()
{
    // The group is made once and stays disabled; ExclusionPolicy None keeps it from making
    // checkable actions exclusive of each other.
    if (!m_unbuilt) {
        m_unbuilt = new QActionGroup(this);
        m_unbuilt->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
        m_unbuilt->setEnabled(false);
    }
    // Binding the hook by reference reads the current contents of `commands`.
    const std::tuple<QAction*, QAction*, const std::function<void()>&> items[] = {
        {Import1, tbtnImport, commands.Import},
        {PrintPevoReport1, tbtnPrint, commands.Print},
        {Backup1, tbtnBackup, commands.Backup},
        {Archive1, tbtnArchive, commands.Archive},
        {Restore1, tbtnRestore, commands.Restore}};
    for (const auto& [item, button, hook] : items) {
        // Skipping members already in the group keeps the suffix from being added twice when this
        // runs again.
        if (hook || item->actionGroup() == m_unbuilt)
            continue;
        for (QAction* a : {item, button}) {
            m_unbuilt->addAction(a);
            a->setStatusTip(a->statusTip() + kNotAvailableYet);
            a->setToolTip(a->toolTip() + kNotAvailableYet);
        }
    }
}

// Nothing changes when at least one assessment is stored. With none, only Restore remains of the
// stored-assessment commands; tbtnRepair also takes DatabaseRepair1 with it.
void TfPevo::applyEmptyTableEnabling()
{
    if (!assessmentTableEmpty(dm()))
        return;
    for (QAction* a : {Open1, Delete1, Backup1, Archive1, tbtnOpen, tbtnDelete, tbtnBackup, tbtnArchive, tbtnRepair})
        a->setEnabled(false);
    Restore1->setEnabled(true);
    tbtnRestore->setEnabled(true);
}

// Locate is offered first and withdrawn only when the configuration reports that it found TOLVO.
void TfPevo::FindTolvoProgram()
{
    setLocateEnabled(true);
    if (Configuration(dm().tPevoCfg).FindTolvoProgram(m_state.settings))
        setLocateEnabled(false);
}

// Connects the compliance-review reader at start-up when TOLVO and its database file are found.
// Every std::exception is swallowed.
void TfPevo::openReviewConnection()
{
    try {
        FindTolvoProgram();
        const QString gdb = findFileNoCase(m_state.settings.TolvoDataPath, QStringLiteral("TolvoIbdata.gdb"));
        // Without the database file Locate stays offered and no connection is tried.
        if (gdb.isEmpty()) {
            setLocateEnabled(true);
            return;
        }
        if (!m_review)
            throw PevoError(QStringLiteral("No compliance-review reader."));
        // The compliance-review reader opens the database here.
        m_review->close();
        m_review->setDatabaseName(gdb);
        m_review->open();
    } catch (const std::exception&) {
        // Silent at start-up; Import stays available and tells the user each time it is tried.
    }
}

// ---------------------------------------------------------------------------------------------
// Enabling

void TfPevo::enableNotOpened(bool on)
{
    // Includes the Tools menu's own action, so the whole Tools menu and, through commandAllowed,
    // its shortcuts follow this switch.
    for (QAction* a : {New1, Import1, Open1, Delete1, Exit1, ToolsMenu->menuAction(), tbtnNew, tbtnImport, tbtnOpen,
                       tbtnDelete, tbtnBackup, tbtnArchive, tbtnRestore, tbtnLocateTolvo})
        a->setEnabled(on);
    // Refinements that hold whatever the group says.
    if (on)
        tbtnLocateTolvo->setEnabled(LocateTOLVO1->isEnabled());
}

void TfPevo::enableOpened(bool on)
{
    // Includes the Pages menu's own action, so every page command follows this switch.
    for (QAction* a : {PagesMenu->menuAction(), PrintPevoReport1, Close1, tbtnPrint})
        a->setEnabled(on);
}

void TfPevo::setMemoEnabled(bool on) { Memo1->setEnabled(on); }

// While an assessment is open Close is offered and Database Repair is not, menu item and button
// alike.
void TfPevo::enableCloseCommands()
{
    Close1->setEnabled(true);
    tbtnClose->setEnabled(true);
    DatabaseRepair1->setEnabled(false);
    tbtnRepair->setEnabled(false);
}

// With assessments still stored, only Close goes off and Repair comes back. With none, Open,
// Backup, Archive, Restore, Delete, Close and Repair all go off, menu items and buttons.
void TfPevo::enableAfterClose(bool anyStored)
{
    if (anyStored) {
        tbtnClose->setEnabled(false);
        tbtnRepair->setEnabled(true);
        return;
    }
    for (QAction* a : {Open1, tbtnOpen, Backup1, tbtnBackup, Archive1, tbtnArchive, Restore1, tbtnRestore, Delete1,
                       tbtnDelete, Close1, tbtnClose, DatabaseRepair1, tbtnRepair})
        a->setEnabled(false);
}

// Open and Delete go off only when no assessment is left; Close's button goes off either way.
void TfPevo::enableAfterDelete(bool anyStored)
{
    if (!anyStored)
        for (QAction* a : {Open1, tbtnOpen, Delete1, tbtnDelete})
            a->setEnabled(false);
    tbtnClose->setEnabled(false);
}

// The check state of Adjust Per Count, which starts checked.
bool TfPevo::adjustPerCountDown() const { return AdjustPerCount1->isChecked(); }

void TfPevo::setAdjustPerCount(bool on) { AdjustPerCount1->setChecked(on); }

// The button needs the Tools menu on as well: while an assessment is open, setLocateEnabled(true)
// enables only the menu item, and enableNotOpened(true) later copies that state to the button.
void TfPevo::setLocateEnabled(bool on)
{
    LocateTOLVO1->setEnabled(on);
    tbtnLocateTolvo->setEnabled(on && ToolsMenu->menuAction()->isEnabled());
}

// Switches between the two enabling sets and the panel; on closing, the cover comes back on
// screen.
void TfPevo::showAssessmentOpen(bool open)
{
    enableNotOpened(!open);
    enableOpened(open);
    m_panel->setVisible(open);
    if (!open)
        m_stack->setCurrentWidget(m_cover);
}

bool TfPevo::coverShowing() const { return m_stack->currentWidget() == m_cover; }

// page is 0 to 3 for Subject, List, Criteria or Fine. E.g. page 2 disables only Violation Criteria
// and highlights button 2; any other value enables all four and clears the highlight. Memo is
// never touched here.
void TfPevo::SetPageButtons(int page)
{
    QAction* const items[4] = {Subject1, ViolationsList1, ViolationCriteria1, FineAssessment1};
    for (int i = 0; i < 4; ++i)
        items[i]->setEnabled(i != page);
    m_panel->setCurrent(page >= 0 && page < 4 ? page : -1);
}

void TfPevo::EnablePrint(bool on)
{
    PrintPevoReport1->setEnabled(on);
    tbtnPrint->setEnabled(on);
}

// Reads NAME from the current row of tPevo; dm() throws without a data module.
void TfPevo::ShowSubjectCaption() { showSubjectCaption(dm().tPevo.str(P::NAME)); }

void TfPevo::showSubjectCaption(const QString& name) { setWindowTitle(kSelectedCaption + name); }

// Moves the panel in the row: index 0 puts it left of the stack, index 1 right of it.
void TfPevo::setPanelOnRight(bool right)
{
    m_panelRight = right;
    auto* row = static_cast<QHBoxLayout*>(m_centre->layout());
    row->removeWidget(m_panel);
    row->insertWidget(right ? 1 : 0, m_panel);
    // Lays out the row now rather than on the next event pass.
    row->activate();
    // The panel itself is told the side as well, for its own drawing.
    m_panel->setOnRight(right);
}

void TfPevo::ShowToolbarButtons(bool on)
{
    for (QAction* a : m_categoryButtons)
        a->setVisible(on);
    // Separators only make sense between visible groups; the repair button always stays.
    for (QAction* s : m_toolbarSeparators)
        s->setVisible(on);
}

// ---------------------------------------------------------------------------------------------
// Pages

QWidget* TfPevo::page(PageKind kind) const { return m_pages[int(kind)].data(); }

// Null while the cover is on screen, so callers such as commitPageEdits treat the cover as no
// page.
QWidget* TfPevo::currentPage() const
{
    QWidget* w = m_stack->currentWidget();
    return w == m_cover ? nullptr : w;
}

namespace {
// Maps a page kind to its flag in OpenPages. Fine is reached after the switch, so every path
// returns a reference; any value outside the listed kinds also maps to fine.
bool& pageFlag(OpenPages& p, PageKind kind)
{
    switch (kind) {
    case PageKind::Subject:
        return p.subject;
    case PageKind::List:
        return p.list;
    case PageKind::TolvoList:
        return p.tolvoList;
    case PageKind::Criteria:
        return p.criteria;
    case PageKind::Fine:
        break;
    }
    return p.fine;
}
} // namespace

// Records the page, adds it to the stack and marks it open; it does not make it the current
// widget.
void TfPevo::setPage(PageKind kind, QWidget* w)
{
    m_pages[int(kind)] = w;
    m_stack->addWidget(w);
    pageFlag(m_state.pages, kind) = true;
}

// Does nothing when no page of that kind exists.
void TfPevo::closePage(PageKind kind)
{
    QWidget* w = page(kind);
    if (!w)
        return;
    // The page saves its edits as it closes.
    w->close();
    // The page leaves the stack and the records before it is deleted, so no pointer to it remains.
    m_stack->removeWidget(w);
    m_pages[int(kind)] = nullptr;
    pageFlag(m_state.pages, kind) = false;
    // Closing the Subject page also forgets the subject name and case type kept in the state.
    if (kind == PageKind::Subject) {
        m_state.pages.subjectName.clear();
        m_state.pages.subjectCaseType.clear();
    }
    delete w;
}

void TfPevo::closePages(std::initializer_list<PageKind> kinds)
{
    for (PageKind k : kinds)
        closePage(k);
}

// When the factory returns no widget nothing changes and false is returned.
bool TfPevo::showNewPage(PageKind kind, int pageButtons)
{
    QWidget* w = m_pageFactory.create(kind, *this);
    if (!w)
        return false;
    setPage(kind, w);
    // The hourglass while the page is put up, restored on every way out.
    const WaitCursor wait;
    // The page buttons are set before the page is shown, so the panel already marks it.
    SetPageButtons(pageButtons);
    m_stack->setCurrentWidget(w);
    return true;
}

// Decides whether the Subject page may be left. No Subject page counts as complete; an entry that
// cannot be stored blocks without any notice.
bool TfPevo::SubjectPageComplete()
{
    auto* view = dynamic_cast<SubjectPageView*>(page(PageKind::Subject));
    if (!view)
        return true;
    if (view->holdsUnstorableEntry())
        return false;
    SubjectEntries e = view->subjectEntries();
    // With a name typed and the focus still in the name field, the field is left first so its
    // leaving work runs, then the entries are read again.
    if (!e.name.isEmpty() && view->nameHasFocus()) {
        view->leaveName();
        e = view->subjectEntries();
    }
    const GateOutcome out = evaluateSubjectGate(e, m_state.assessmentClosing);
    // A notice with seconds above zero is a timed message; one with zero or less is a warning the
    // user must dismiss.
    for (const Notice& n : out.notices)
        if (n.seconds > 0)
            m_ui.QuikMsg(n.text, n.seconds);
        else
            m_ui.ShowMessageKind(n.text, MessageKind::Warning);
    return out.complete;
}

// "U" when the assessment table is closed or empty, which the callers treat as a user-made
// assessment.
QString TfPevo::assessmentSource() const
{
    const Dataset& t = dm().tPevo;
    return t.isOpen() && !t.isEmpty() ? t.str(P::SOURCE) : QStringLiteral("U");
}

// ---------------------------------------------------------------------------------------------
// Page commands

void TfPevo::Subject1Click()
{
    // Nothing closes when the factory cannot make the page. The Subject page is rebuilt fresh; an
    // open TolvoList page stays.
    if (!m_pageFactory.canCreate(PageKind::Subject))
        return;
    closePages({PageKind::Subject, PageKind::Criteria, PageKind::Fine, PageKind::List});
    m_state.pageSwitching = true;
    showNewPage(PageKind::Subject, 0);
}

// Source "U" shows the List page; any other source shows the TolvoList page, and source "C" first
// needs the compliance-review database.
void TfPevo::ViolationsList1Click()
{
    const QString source = assessmentSource();
    const bool reviewSource = source == QLatin1String("C");
    // The Subject page must pass its gate before it may be left.
    if (pageOpen(PageKind::Subject) && !SubjectPageComplete())
        return;
    const bool userMade = source == QLatin1String("U");
    if (!m_pageFactory.canCreate(userMade ? PageKind::List : PageKind::TolvoList))
        return;
    m_state.pageSwitching = true;
    closePages({PageKind::Criteria, PageKind::Fine, PageKind::List});

    if (userMade) {
        // The Subject page closes only once the List page is actually up.
        if (showNewPage(PageKind::List, 1))
            closePage(PageKind::Subject);
        return;
    }
    if (reviewSource) {
        // Without the database file the user is warned and taken straight to Locate TOLVO.
        const QString gdb = findFileNoCase(m_state.settings.TolvoDataPath, QStringLiteral("TolvoIbdata.gdb"));
        if (gdb.isEmpty()) {
            m_ui.ShowMessageKind(QStringLiteral("Location of TOLVO not found. You must first locate TolvoIBData.gdb."),
                                 MessageKind::Warning);
            setLocateEnabled(true);
            LocateTOLVO1Click();
            return;
        }
        try {
            if (!m_review)
                throw PevoError(QStringLiteral("No compliance-review reader."));
            // Reconnects only when the database moved or the connection is closed.
            if (m_review->databaseName() != gdb || !m_review->isOpen()) {
                m_review->close();
                m_review->setDatabaseName(gdb);
                m_review->open();
            }
        } catch (const std::exception&) {
            // Told each time: the user tries again once TOLVO is back.
            m_ui.ShowMessageKind(QStringLiteral("TOLVO data is not available."), MessageKind::Warning);
            return;
        }
    }
    try {
        TfdmPevo& d = dm();
        if (!d.tTolvoViol.isOpen())
            d.tTolvoViol.open();
        // Restricts the assessment's violations to the current review key before the page reads
        // them.
        d.tPevoViol.setFilter({{V::REVKEY, m_state.CurrentRevKey}});
        if (!d.tPevoViol.isOpen())
            d.tPevoViol.open();
        // Only review-sourced assessments refresh their imported violations.
        if (reviewSource)
            runHook(commands.RefreshImportedViolations);
        closePage(PageKind::TolvoList);
        if (!showNewPage(PageKind::TolvoList, 1))
            return;
        // Puts the first TOLVO violation row into edit mode when the table has one.
        if (d.tTolvoViol.first())
            d.tTolvoViol.edit();
        closePage(PageKind::Subject);
    } catch (const PevoError&) {
        m_ui.QuikMsg(QStringLiteral("Unable to open TOLVO Violation table."), 2);
        throw;
    }
}

// Returns tPevoViol restricted to the current review key. When it is already open with that filter
// and a List, Criteria or Fine page is open, only pending changes are posted; otherwise the filter
// is set and the table opened.
Dataset& TfPevo::restrictedViolations()
{
    Dataset& v = dm().tPevoViol;
    const Dataset::Filter wanted{{V::REVKEY, m_state.CurrentRevKey}};
    if (v.isOpen() && v.filter() == wanted
        && (pageOpen(PageKind::List) || pageOpen(PageKind::Criteria) || pageOpen(PageKind::Fine))) {
        // The page on screen works on these rows: a change it has not saved yet is saved where it
        // is, and the row it shows stays current, so a refused command leaves the page as it was.
        if (v.modified())
            v.post();
        return v;
    }
    v.setFilter(wanted);
    if (!v.isOpen())
        v.open();
    return v;
}

// Violations are checked before anything closes; any problem leaves the current pages as they are.
void TfPevo::ViolationCriteria1Click()
{
    if (pageOpen(PageKind::Subject) && !SubjectPageComplete())
        return;
    m_state.pageSwitching = true;
    Dataset& v = restrictedViolations();
    // false selects the check for the Criteria page; FineAssessment1Click passes true.
    const ViolationProblem problem = checkViolations(v, false);
    // The notice, if any, depends on the problem, whether the List page is open and whether the
    // assessment is closing.
    if (const auto n = criteriaNotice(problem, pageOpen(PageKind::List), m_state.assessmentClosing))
        m_ui.QuikMsg(n->text, n->seconds);
    if (problem != ViolationProblem::None || !m_pageFactory.canCreate(PageKind::Criteria))
        return;
    // With the Fine page open, the violations dataset is closed before the pages are.
    if (pageOpen(PageKind::Fine))
        v.close();
    closePages({PageKind::Subject, PageKind::List, PageKind::Fine, PageKind::Criteria});
    showNewPage(PageKind::Criteria, 2);
}

void TfPevo::FineAssessment1Click()
{
    if (pageOpen(PageKind::Subject) && !SubjectPageComplete())
        return;
    setUpdatesEnabled(false);
    // Finally turns drawing back on at every way out of this method, exceptions included.
    const Finally redraw{[this] { setUpdatesEnabled(true); }};
    Dataset& v = restrictedViolations();
    const ViolationProblem problem = checkViolations(v, true);
    if (const auto n =
            fineNotice(problem, pageOpen(PageKind::List), pageOpen(PageKind::Criteria), m_state.assessmentClosing))
        m_ui.QuikMsg(n->text, n->seconds);
    if (problem != ViolationProblem::None || !m_pageFactory.canCreate(PageKind::Fine))
        return;
    // Set only after the checks pass, so a refused switch leaves the flag unchanged.
    m_state.pageSwitching = true;
    closePages({PageKind::Subject, PageKind::TolvoList, PageKind::List, PageKind::Criteria, PageKind::Fine});
    showNewPage(PageKind::Fine, 3);
}

// ---------------------------------------------------------------------------------------------
// Other commands

void TfPevo::Exit1Click() { close(); }

// Printing also waits until the Subject page passes its gate.
void TfPevo::Print1Click()
{
    if (pageOpen(PageKind::Subject) && !SubjectPageComplete())
        return;
    runHook(commands.Print);
}

// Nothing happens while no Restore hook is set.
void TfPevo::Restore1Click()
{
    if (!commands.Restore)
        return;
    commands.Restore();
    // After a restore, Open follows whether any assessment is now stored.
    const bool any = !assessmentTableEmpty(dm());
    Open1->setEnabled(any);
    tbtnOpen->setEnabled(any);
}

void TfPevo::setOpenEnabled(bool on)
{
    Open1->setEnabled(on);
    tbtnOpen->setEnabled(on);
}

// Asks for the folder of TolvoIBData.gdb and stores it when the file is there; without a folder
// picker nothing happens.
void TfPevo::LocateTOLVO1Click()
{
    if (!m_picker)
        return;
    const QString folder =
        m_picker->pickFolder(QStringLiteral("Select folder containing file TolvoIBData.gdb"), zolappsStartFolder());
    // An empty result means the dialog was cancelled.
    if (folder.isEmpty())
        return;
    // A folder without the review database would only move the failure to the next Import.
    if (findFileNoCase(folder, QStringLiteral("TolvoIbdata.gdb")).isEmpty()) {
        m_ui.ShowMessageKind(QStringLiteral("The folder %1 holds no TolvoIbdata.gdb, the compliance-review database. "
                                            "Nothing was changed. Choose the folder that holds it with Locate TOLVO "
                                            "again.")
                                 .arg(QDir::toNativeSeparators(folder)),
                             MessageKind::Warning);
        return;
    }
    // Locate is withdrawn only when storing the folder succeeds.
    if (Configuration(dm().tPevoCfg).storeTolvoFolder(m_state.settings, folder))
        setLocateEnabled(false);
}

// Closes the data tables, runs the Mendora repair program on PEVODATA from the program folder and
// waits for it, then opens the tables again and only then rethrows a failure from closing.
void TfPevo::DBToolClick()
{
    TfdmPevo& d = dm();
    // A damaged table can make closing fail; the files are released all the same, and the
    // repair is what the user needs then, so it starts before the error is reported.
    std::exception_ptr closeFailure;
    try {
        d.CloseTables();
    } catch (const PevoError&) {
        closeFailure = std::current_exception();
    }
    const QString mendora = QDir(m_programFolder).filePath(QStringLiteral("mendora"));
    QProcess repair;
    repair.setProgram(mendora);
    repair.setArguments({QStringLiteral("PEVODATA")});
    repair.setWorkingDirectory(m_programFolder);
    // A missing or non-executable Mendora is reported, and the tables are still opened again
    // below.
    if (!QFileInfo(mendora).isExecutable()) {
        m_ui.ShowMessageKind(QStringLiteral("The table repair program Mendora is not installed:\n\r%1")
                                 .arg(QDir::toNativeSeparators(mendora)),
                             MessageKind::Error);
    } else if (repair.start(), !repair.waitForStarted()) {
        m_ui.ShowMessageKind(QStringLiteral("The table repair program Mendora could not be started:\n\r%1")
                                 .arg(QDir::toNativeSeparators(mendora)),
                             MessageKind::Error);
    } else {
        // Mendora rebuilds only tables no program holds: Pevo keeps its tables closed, and its
        // window still, until Mendora is closed, then takes them up again.
        statusBar()->showMessage(QStringLiteral("Database Repair is running. Pevo goes on when it is closed."));
        // The disabled window takes no input while the local event loop runs.
        setEnabled(false);
        QEventLoop wait;
        connect(&repair, &QProcess::finished, &wait, &QEventLoop::quit);
        // A process that already finished would never emit finished again, so the loop starts only
        // while it still runs.
        if (repair.state() != QProcess::NotRunning)
            wait.exec();
        setEnabled(true);
        statusBar()->clearMessage();
    }
    // Runs on every branch, so Pevo always takes its tables back.
    d.OpenTables();
    if (closeFailure)
        std::rethrow_exception(closeFailure);
}

// Stores the choice first; when storing throws, the in-memory setting and the buttons keep their
// old state.
void TfPevo::ShowToolbars1Click()
{
    const bool on = ShowToolbars1->isChecked(); // the check has just been toggled
    Configuration(dm().tPevoCfg).storeShowToolbars(on);
    m_state.settings.showToolbars = on;
    ShowToolbarButtons(on);
}

// The in-memory setting changes even when storing then throws.
void TfPevo::ImportfromDravik1Click()
{
    const bool on = ImportfromDravik1->isChecked();
    m_state.settings.inspectionImport = on;
    Configuration(dm().tPevoCfg).storeInspectionImport(on);
}

// Cancelling the dialog changes nothing; a failed save names the settings file in the error.
void TfPevo::ReportDetails1Click()
{
    TfReportDetails dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!report::saveReportDetails(dialog.agencyName()->text(), dialog.webAddress()->text()))
        m_ui.ShowMessageKind(QStringLiteral("The report details could not be stored in %1. Check that the file "
                                            "may be written, then set them again.")
                                 .arg(QDir::toNativeSeparators(userSettingsPath())),
                             MessageKind::Error);
}

// A minimised window is restored before it is raised and activated.
void TfPevo::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Ending and events

void TfPevo::closeEvent(QCloseEvent* e)
{
    // Set first, so the closing pages can tell that the program is exiting.
    m_state.programExiting = true;
    // A value still open in a grid cell is taken even when taking it fails: the pages close anyway.
    run([this] { commitPageEdits(); });
    // With the cover showing or no Close hook, all pages are closed directly; otherwise the Close
    // hook does the closing.
    run([this] {
        if (coverShowing() || !commands.Close)
            closePages({PageKind::Subject, PageKind::List, PageKind::TolvoList, PageKind::Fine, PageKind::Criteria});
        else
            commands.Close();
    });
    if (m_dm)
        run([this] {
            // A maximised window keeps the size it will have when restored.
            const QSize s = (isMaximized() || isFullScreen()) ? normalGeometry().size() : size();
            // The panel side is stored with the window size, and the configuration table is closed
            // afterwards.
            Configuration(m_dm->tPevoCfg).storeWindow(s.width(), s.height(), m_panelRight);
            m_dm->tPevoCfg.close();
        });
    e->accept();
}

bool TfPevo::event(QEvent* e)
{
    // Status tips are taken here and shown in the hint label instead of as a status-bar message;
    // an empty tip clears it.
    if (e->type() == QEvent::StatusTip) {
        m_hint->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

// Watches every object of the application: F1 inside modal dialogs, the Num Lock panel and tooltip
// timing.
bool TfPevo::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        // Qt does not report the Num Lock state; a key of the number pad tells it.
        const auto* k = static_cast<QKeyEvent*>(e);
        // F1 in a dialog of the program opens the dialog's Help topic; the dialog keeps the
        // window's own F1 from working meanwhile.
        if (k->key() == Qt::Key_F1 && k->modifiers() == Qt::NoModifier && QApplication::activeModalWidget()
            && commands.Help) {
            // The event is consumed, so the dialog does not also handle F1.
            run([this] { commands.Help(); });
            return true;
        }
        // A keypad digit means Num Lock is on; a keypad navigation key means it is off. Other keys
        // leave the panel unchanged.
        if (k->modifiers() & Qt::KeypadModifier) {
            if (k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9)
                m_num->setText(QStringLiteral("NUM"));
            else if (k->key() == Qt::Key_Home || k->key() == Qt::Key_End || k->key() == Qt::Key_Left
                     || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down
                     || k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown || k->key() == Qt::Key_Insert
                     || k->key() == Qt::Key_Clear)
                m_num->setText(QString());
        }
    } else if (e->type() == QEvent::ToolTip && watched->isWidgetType()) {
        // Hints disappear after four seconds.
        auto* w = static_cast<QWidget*>(watched);
        // Widgets without a tooltip fall through to the default handling.
        if (!w->toolTip().isEmpty()) {
            // Shown for 4000 ms and consumed, so Qt does not show the tooltip again with its own
            // timing.
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), w->toolTip(), w, QRect(), 4000);
            return true;
        }
    }
    // Every other event goes on unchanged.
    return QMainWindow::eventFilter(watched, e);
}

} // namespace pevo
