/*
 * Drives the main window `TfPevo` against a real data folder. Each test first arranges tables and
 * config rows with a `test::DataModuleFixture`, then calls `start` to build and show the window.
 * Assertions cover which actions are enabled, visible or checked, which page is shown, and what
 * reached the fixture's `RecordingInteraction` or the PEVOCFG table. `registerFakePages` swaps the
 * page factory's builders for plain named widgets, so page changes can be read off `objectName`.
 * `cleanup` tears down the window before what it points at.
 */
#include "CommandWindows.h"
#include "DataModuleFixture.h"
#include "Screenshots.h"
#include "TableRows.h"
#include "WindowParts.h"
#include "shell/PagePanel.h"

#include "errors/ErrorLog.h"
#include "errors/PevoError.h"
#include "paths/LogFolder.h"
#include "paths/UserSettings.h"
#include "shell/AppSettings.h"
#include "shell/FolderPicker.h"
#include "shell/PevoMain.h"
#include "shell/ReviewConnection.h"
#include "tables/Dataset.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

using namespace pevo;
using pevo::test::RecordingInteraction;
using pevo::test::TestHome;

namespace {

// Replies with `answer` and records the caption it was asked with. An empty `answer` acts as a
// cancelled choice.
class ScriptedPicker : public FolderPicker {
public:
    QString answer;
    QString askedCaption;
    QString pickFolder(const QString& caption, const QString&) override
    {
        askedCaption = caption;
        return answer;
    }
};

// A stand-in Subject page whose entries a test sets.
class FakeSubjectPage : public QWidget, public SubjectPageView {
public:
    // Returned as-is by `subjectEntries`. Tests blank a field here to make leaving the Subject
    // page fail.
    SubjectEntries entries;
    SubjectEntries subjectEntries() const override { return entries; }
    // These overrides give fixed answers, so the Subject page's other checks never hold up a page
    // change.
    bool nameHasFocus() const override { return false; }
    void leaveName() override { }
    bool holdsUnstorableEntry() override { return false; }
};

// Fills every field the Subject page requires, so the page gate lets the user go on.
SubjectEntries completeEntries()
{
    SubjectEntries e;
    e.name = QStringLiteral("ACME");
    e.caseTypeIndex = 0;
    e.reviewType = QStringLiteral("Compliance Review");
    e.reviewDate = QStringLiteral("2024-01-02");
    e.caseNumber = QStringLiteral("C1");
    e.grossRevenue = QStringLiteral("$1,000");
    e.norvikNumber = QStringLiteral("123");
    e.historyChosen = e.otherMattersChosen = e.culpabilityChosen = true;
    return e;
}

// Changes one field of an existing PEVOCFG row, found by CFGKEY. The row must already be there,
// because nothing is appended.
void setConfig(TableStore& store, const QString& key, const QString& field, const QVariant& value)
{
    Dataset ds(store, QStringLiteral("arrangeCfg"));
    ds.setTableName(QStringLiteral("PEVOCFG"));
    ds.open();
    QVERIFY(ds.locate(QStringLiteral("CFGKEY"), key));
    ds.edit();
    ds.setValue(field, value);
    ds.post();
    ds.close();
}

// Returns every field of the matching PEVOCFG row, or an empty map if none matches. Keys with
// several rows, such as TOLVO, need `label` to pick one by CFGLABEL as well.
QVariantMap configRow(TableStore& store, const QString& key, const QString& label = QString())
{
    Dataset ds(store, QStringLiteral("readCfg"));
    ds.setTableName(QStringLiteral("PEVOCFG"));
    ds.open();
    const bool found = label.isEmpty()
        ? ds.locate(QStringLiteral("CFGKEY"), key)
        : ds.locate({QStringLiteral("CFGKEY"), QStringLiteral("CFGLABEL")}, {key, label});
    QVariantMap row;
    if (found)
        for (const QString& f : ds.fieldNames())
            row.insert(f, ds.value(f));
    ds.close();
    return row;
}

// One PevoViol row for assessment K1: section goes to SECTION1_F, found to VIOLDSCV, checked to
// VIOLCHKD, and complete to COMPLETE.
struct Violation {
    QString section;
    int found = 1;
    int checked = 1;
    QString complete;
};

} // namespace

// Needed so a `QList<Violation>` can be a test data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(QList<Violation>)

class TstMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DataModuleFixture> m_run;
    // Kept here, because the window is given only a raw pointer to it and must not outlive it.
    std::unique_ptr<NoReviewConnection> m_review;
    std::unique_ptr<TfPevo> m_w;

    // The data folder is arranged before the window starts, as the program finds it.
    void arrange() { m_run = std::make_unique<test::DataModuleFixture>(); }
    // `m_run->start()` comes first, because the window is built on the fixture's data module,
    // state and interaction. The program folder is home/bin, where `repairCommand` puts its
    // mendora script.
    void start(bool commandWindows = true)
    {
        m_run->start();
        m_review = std::make_unique<NoReviewConnection>();
        m_w = std::make_unique<TfPevo>(&m_run->dm, m_run->state, m_run->ui);
        m_w->setReviewConnection(m_review.get());
        m_w->setProgramFolder(m_run->home.path(QStringLiteral("bin")));
        if (commandWindows)
            test::standInCommandWindows(*m_w);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    }
    // Registers a builder for each page kind the tests open. Each builder returns a bare widget
    // named after its page, while the Subject page is a FakeSubjectPage holding complete entries.
    void registerFakePages()
    {
        PageFactory& f = m_w->pageFactory();
        const auto plain = [](const char* name) {
            return [name](PageHost&) {
                auto* w = new QWidget;
                w->setObjectName(QString::fromLatin1(name));
                return w;
            };
        };
        f.registerPage(PageKind::Subject, [](PageHost&) {
            auto* p = new FakeSubjectPage;
            p->setObjectName(QStringLiteral("subject"));
            p->entries = completeEntries();
            return static_cast<QWidget*>(p);
        });
        f.registerPage(PageKind::List, plain("list"));
        f.registerPage(PageKind::TolvoList, plain("tolvoList"));
        f.registerPage(PageKind::Criteria, plain("criteria"));
        f.registerPage(PageKind::Fine, plain("fine"));
    }
    QString shownPage() const
    {
        QWidget* p = m_w->currentPage();
        // With no current page, the cover is what shows.
        return p ? p->objectName() : QStringLiteral("cover");
    }

private slots:
    // The window goes first because it holds pointers into the review connection and the fixture.
    void cleanup()
    {
        m_w.reset();
        m_review.reset();
        m_run.reset();
    }

    void captionAndLabels()
    {
        arrange();
        start();
        QCOMPARE(m_w->windowTitle(), QStringLiteral("Pevo  Version 4 (Public)"));
        QCOMPARE(pevo::test::part<QLabel>(*m_w, "lVersion")->text(), QStringLiteral("Version 4"));
        QVERIFY(pevo::test::part<QLabel>(*m_w, "lFOIA")->isVisible());
        QCOMPARE(pevo::test::part<QLabel>(*m_w, "lFOIA")->text(), QStringLiteral("Public Version"));
        QCOMPARE(m_run->state.ProgramVersion, QStringLiteral("4"));
        QCOMPARE(m_w->numPanel()->text(), QStringLiteral("NUM"));
        QVERIFY(m_w->coverShowing());
        QVERIFY(!m_w->pagePanel()->isVisible());
        // VERS is stored by the first program that uses the data.
        QCOMPARE(configRow(m_run->store, QStringLiteral("VERS")).value(QStringLiteral("CFGINFO")).toString(),
                 QStringLiteral("4"));
    }

    void withoutDataFolder()
    {
        // An alias that leads nowhere: the window still comes up, offering only Exit and Help.
        TestHome home(false);
        ProgramState state;
        RecordingInteraction ui;
        // A null data module stands for a data folder that could not be found.
        TfPevo w(nullptr, state, ui);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Pevo  Version 4 (Public)"));
        QVERIFY(pevo::test::action(w, "Exit1")->isEnabled());
        QVERIFY(pevo::test::action(w, "ContentsandIndex1")->isEnabled());
        for (QAction* a : {pevo::test::action(w, "New1"), pevo::test::action(w, "Open1"),
                           pevo::test::action(w, "Import1"), pevo::test::action(w, "tbtnNew"),
                           pevo::test::action(w, "tbtnRepair"), pevo::test::action(w, "ShowToolbars1")})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        // Exit closes the window here too, with no message to the user.
        pevo::test::action(w, "Exit1")->trigger();
        QVERIFY(!w.isVisible());
        QVERIFY(ui.messages.isEmpty());
    }

    void commandEnablingAtStart_data()
    {
        QTest::addColumn<bool>("withAssessment");
        QTest::newRow("empty data folder") << false;
        QTest::newRow("one assessment") << true;
    }
    // One Pevo row turns on the first group of commands. The second group is on either way, and
    // the third, which needs an open assessment, is off either way.
    void commandEnablingAtStart()
    {
        QFETCH(bool, withAssessment);
        arrange();
        // SOURCE "U" marks the row as a user assessment.
        if (withAssessment)
            test::addRow(m_run->store, QStringLiteral("Pevo"), {{"REVKEY", "K1"}, {"NAME", "ACME"}, {"SOURCE", "U"}});
        start();
        for (QAction* a : {pevo::test::action(*m_w, "Open1"), pevo::test::action(*m_w, "Delete1"),
                           pevo::test::action(*m_w, "Backup1"), pevo::test::action(*m_w, "Archive1"),
                           pevo::test::action(*m_w, "tbtnOpen"), pevo::test::action(*m_w, "tbtnDelete"),
                           pevo::test::action(*m_w, "tbtnBackup"), pevo::test::action(*m_w, "tbtnArchive"),
                           pevo::test::action(*m_w, "tbtnRepair")})
            QVERIFY2(a->isEnabled() == withAssessment, qPrintable(a->objectName()));
        for (QAction* a : {pevo::test::action(*m_w, "Restore1"), pevo::test::action(*m_w, "tbtnRestore"),
                           pevo::test::action(*m_w, "New1"), pevo::test::action(*m_w, "Exit1"),
                           pevo::test::action(*m_w, "tbtnNew"), pevo::test::part<QMenu>(*m_w, "Tools1")->menuAction()})
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        for (QAction* a : {pevo::test::part<QMenu>(*m_w, "Pages1")->menuAction(),
                           pevo::test::action(*m_w, "PrintPevoReport1"), pevo::test::action(*m_w, "Close1"),
                           pevo::test::action(*m_w, "tbtnPrint"), pevo::test::action(*m_w, "tbtnClose")})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        // No compliance-review database here: Import stays on, locate is offered.
        QVERIFY(pevo::test::action(*m_w, "Import1")->isEnabled());
        QVERIFY(pevo::test::action(*m_w, "LocateTOLVO1")->isEnabled());
        QVERIFY(m_run->ui.messages.isEmpty());
    }

    void menusAndToolbar()
    {
        arrange();
        start();
        QStringList file;
        // Separators become "|" so their positions are checked along with the texts.
        for (QAction* a : pevo::test::part<QMenu>(*m_w, "File1")->actions())
            file << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QCOMPARE(file,
                 (QStringList{"&New", "Load Dravik", "&Import", "Criteria Editor", "|", "&Open", "Close", "&Delete",
                              "|", "&Print Pevo Report", "|", "&Exit"}));
        // Both are in the File menu, yet hidden.
        QVERIFY(!pevo::test::action(*m_w, "LoadDravik1")->isVisible());
        QVERIFY(!pevo::test::action(*m_w, "CriteriaEditor1")->isVisible());
        QStringList bar;
        for (QAction* a : pevo::test::part<QToolBar>(*m_w, "FileButtons")->actions())
            bar << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QCOMPARE(bar,
                 (QStringList{"New", "Import", "|", "Open", "Close", "Delete", "|", "Print Pevo Report", "|", "Backup",
                              "Archive", "Restore", "|", "Locate Tolvo", "|", "Database Repair", "|", "Help"}));
        QCOMPARE(pevo::test::action(*m_w, "Close1")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+C")));
        QCOMPARE(pevo::test::action(*m_w, "tbtnDelete")->statusTip(), QStringLiteral("Delete Assessment(s)"));
        QCOMPARE(pevo::test::action(*m_w, "tbtnRepair")->statusTip(), QStringLiteral("Repair Database"));
        QVERIFY(pevo::test::action(*m_w, "AdjustPerCount1")->isChecked());
        QVERIFY(pevo::test::action(*m_w, "ShowToolbars1")->isChecked());
    }

    void hintInStatusBar()
    {
        arrange();
        start();
        // Sends the same event Qt raises when the pointer moves over the action.
        QStatusTipEvent tip(pevo::test::action(*m_w, "Open1")->statusTip());
        QCoreApplication::sendEvent(m_w.get(), &tip);
        QCOMPARE(m_w->hintPanel()->text(), QStringLiteral("Open Assessment"));
    }

    // Four violations are added and three have an empty, blank or null VKEY. Start-up deletes
    // those, so only "KEEP" remains.
    void orphanViolationsGoneAfterStart()
    {
        arrange();
        const auto viol = [&](const QVariant& vkey) {
            test::addRow(m_run->store, QStringLiteral("PevoViol"),
                         {{"REVKEY", "K1"}, {"VKEY", vkey}, {"SECTION1_F", "390.1"}});
        };
        viol(QStringLiteral("KEEP"));
        viol(QString());
        viol(QStringLiteral("   "));
        viol(QVariant());
        start();
        Dataset all(m_run->store, QStringLiteral("check"));
        all.setTableName(QStringLiteral("PevoViol"));
        all.open();
        QCOMPARE(all.recordCount(), 1);
        QCOMPARE(all.str(QStringLiteral("VKEY")), QStringLiteral("KEEP"));
    }

    void sizeStoredAtExit()
    {
        arrange();
        setConfig(m_run->store, QStringLiteral("SIZE"), QStringLiteral("CFGINFO"), QStringLiteral("600"));
        setConfig(m_run->store, QStringLiteral("SIZE"), QStringLiteral("CFGDEFAULT"), QStringLiteral("500"));
        setConfig(m_run->store, QStringLiteral("PANEL"), QStringLiteral("CFGINFO"), QStringLiteral("RIGHT"));
        start();
        // Stored values of 600 and 500 give this start size.
        QCOMPARE(m_w->size(), QSize(877, 671));
        QVERIFY(m_w->panelOnRight());
        m_w->resize(1000, 700);
        // QTRY, because the window system may apply the resize after the call returns.
        QTRY_COMPARE(m_w->size(), QSize(1000, 700));
        // The panel's move button sends it from the right side to the left.
        QTest::mouseClick(m_w->pagePanel()->moveButton(), Qt::LeftButton);
        QVERIFY(!m_w->panelOnRight());
        pevo::test::action(*m_w, "Exit1")->trigger();
        QVERIFY(!m_w->isVisible());
        // At Exit, CFGINFO takes the width (1000) and CFGDEFAULT the height (700). PANEL records
        // LEFT because the panel was moved.
        const QVariantMap size = configRow(m_run->store, QStringLiteral("SIZE"));
        QCOMPARE(size.value(QStringLiteral("CFGINFO")).toString(), QStringLiteral("1000"));
        QCOMPARE(size.value(QStringLiteral("CFGDEFAULT")).toString(), QStringLiteral("700"));
        QCOMPARE(configRow(m_run->store, QStringLiteral("PANEL")).value(QStringLiteral("CFGINFO")).toString(),
                 QStringLiteral("LEFT"));
    }

    void panelResizeRule()
    {
        arrange();
        start();
        m_w->showAssessmentOpen(true);
        PagePanel* panel = m_w->pagePanel();
        QVERIFY(panel->isVisible());
        // The 23-pixel move button plus five 96-pixel buttons makes 23 + 480 = 503.
        QCOMPARE(panel->moveButton()->height(), 23);
        // The panel follows the window; the window's minimum height keeps it taller than 503,
        // so the panel itself is given that height.
        panel->resize(panel->width(), 503);
        QCOMPARE(panel->height(), 503);
        // The five buttons are stacked with no gaps: each one's y is the previous y plus 96.
        int top = panel->button(0)->y();
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(panel->button(i)->height(), 96);
            QCOMPARE(panel->button(i)->y(), top);
            top += 96;
        }
        QCOMPARE(panel->button(4)->text(), QStringLiteral("Memo"));
    }

    void showToolbars()
    {
        arrange();
        start();
        // Turning toolbars off hides the command buttons, but the FileButtons bar itself and its
        // repair button stay shown.
        pevo::test::action(*m_w, "ShowToolbars1")->trigger();
        QVERIFY(!pevo::test::action(*m_w, "ShowToolbars1")->isChecked());
        QVERIFY(!pevo::test::action(*m_w, "tbtnNew")->isVisible());
        QVERIFY(!pevo::test::action(*m_w, "tbtnHelp")->isVisible());
        QVERIFY(pevo::test::action(*m_w, "tbtnRepair")->isVisible());
        QVERIFY(pevo::test::part<QToolBar>(*m_w, "FileButtons")->isVisible());
        // The choice is saved at once as TBARS in TFVALUE.
        QCOMPARE(configRow(m_run->store, QStringLiteral("TBARS")).value(QStringLiteral("TFVALUE")).toBool(), false);
        pevo::test::action(*m_w, "ShowToolbars1")->trigger();
        QVERIFY(pevo::test::action(*m_w, "tbtnNew")->isVisible());
        QCOMPARE(configRow(m_run->store, QStringLiteral("TBARS")).value(QStringLiteral("TFVALUE")).toBool(), true);
    }

    // "no store" stores the preference as on, to show it is ignored when no review.db exists.
    void importFromDravikVisibility_data()
    {
        QTest::addColumn<bool>("storeExists");
        QTest::addColumn<bool>("stored");
        QTest::newRow("no store") << false << true;
        QTest::newRow("store, preference off") << true << false;
        QTest::newRow("store, preference on") << true << true;
    }
    void importFromDravikVisibility()
    {
        QFETCH(bool, storeExists);
        QFETCH(bool, stored);
        arrange();
        setConfig(m_run->store, QStringLiteral("DRVIK"), QStringLiteral("TFVALUE"), stored);
        // An empty review.db in the folder named by InspectionStoreFolder is what makes the store
        // count as present.
        if (storeExists) {
            const QString dir = m_run->home.path(QStringLiteral("kesto"));
            QDir().mkpath(dir);
            QFile f(QDir(dir).filePath(QStringLiteral("review.db")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            setUserSetting(QStringLiteral("InspectionStoreFolder"), dir);
        }
        start();
        QCOMPARE(pevo::test::action(*m_w, "ImportfromDravik1")->isVisible(), storeExists);
        // The import is on only when the store exists and the preference is on.
        QCOMPARE(m_run->state.settings.inspectionImport, storeExists && stored);
        QCOMPARE(pevo::test::action(*m_w, "ImportfromDravik1")->isChecked(), storeExists && stored);
        if (storeExists) {
            // Triggering flips both the setting and the stored TFVALUE.
            pevo::test::action(*m_w, "ImportfromDravik1")->trigger();
            QCOMPARE(m_run->state.settings.inspectionImport, !stored);
            QCOMPARE(configRow(m_run->store, QStringLiteral("DRVIK")).value(QStringLiteral("TFVALUE")).toBool(),
                     !stored);
        }
    }

    // FINDPATH becomes "NO" whenever Tolvo.exe is found, in any letter case. Locate turns off only
    // when the program and the database are both there. Import stays on in every row.
    void reviewDatabaseAtStart_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("locateEnabled");
        QTest::addColumn<bool>("importEnabled");
        QTest::addColumn<QString>("findPath");
        QTest::newRow("empty folder") << QStringList{} << true << true << "YES";
        // Tolvo.exe without the database: locate is offered again to find the database.
        QTest::newRow("program only") << QStringList{"Tolvo.exe"} << true << true << "NO";
        // Without a reader the database cannot be opened: silent, and Import stays to try again.
        QTest::newRow("database, any case") << QStringList{"tolvoibdata.GDB"} << true << true << "YES";
        QTest::newRow("program and database") << QStringList{"TOLVO.EXE", "TolvoIbdata.gdb"} << false << true << "NO";
    }
    void reviewDatabaseAtStart()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, locateEnabled);
        QFETCH(bool, importEnabled);
        QFETCH(QString, findPath);
        arrange();
        const QString dir = m_run->home.path(QStringLiteral("tolvo"));
        QDir().mkpath(dir);
        // Opening for writing creates an empty file, which is closed when `f` goes out of scope.
        for (const QString& name : files) {
            QFile f(QDir(dir).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The TOLVO key has more than one row, so this row is found by its label as well. The
        // stored folder ends in '/'.
        Dataset cfg(m_run->store, QStringLiteral("arrangeTolvo"));
        cfg.setTableName(QStringLiteral("PEVOCFG"));
        cfg.open();
        QVERIFY(cfg.locate({QStringLiteral("CFGKEY"), QStringLiteral("CFGLABEL")},
                           {QStringLiteral("TOLVO"), QStringLiteral("TOLVO DATA DIRECTORY")}));
        cfg.edit();
        cfg.setValue(QStringLiteral("CFGINFO"), dir + QLatin1Char('/'));
        cfg.post();
        cfg.close();
        start();
        QCOMPARE(pevo::test::action(*m_w, "LocateTOLVO1")->isEnabled(), locateEnabled);
        QCOMPARE(pevo::test::action(*m_w, "tbtnLocateTolvo")->isEnabled(), locateEnabled);
        QCOMPARE(pevo::test::action(*m_w, "Import1")->isEnabled(), importEnabled);
        QCOMPARE(pevo::test::action(*m_w, "tbtnImport")->isEnabled(), importEnabled);
        QCOMPARE(configRow(m_run->store, QStringLiteral("TOLVO"), QStringLiteral("FINDPATH"))
                     .value(QStringLiteral("CFGINFO"))
                     .toString(),
                 findPath);
        QVERIFY(m_run->ui.messages.isEmpty());
        // Back from an assessment, Import and locate keep their state.
        m_w->showAssessmentOpen(true);
        m_w->showAssessmentOpen(false);
        QCOMPARE(pevo::test::action(*m_w, "tbtnImport")->isEnabled(), importEnabled);
        QCOMPARE(pevo::test::action(*m_w, "tbtnLocateTolvo")->isEnabled(), locateEnabled);
    }

    // Locate stays offered unless the chosen folder holds both the database and Tolvo.exe.
    void locateCommand_data()
    {
        QTest::addColumn<QString>("chosen"); // "", "pick", or "empty" (a folder without the review database)
        QTest::addColumn<bool>("withProgram");
        QTest::addColumn<bool>("locateEnabledAfter");
        QTest::newRow("cancelled") << "" << false << true;
        QTest::newRow("folder without the review database") << "empty" << true << true;
        QTest::newRow("folder without Tolvo.exe") << "pick" << false << true;
        QTest::newRow("folder with Tolvo.exe") << "pick" << true << false;
    }
    void locateCommand()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, withProgram);
        QFETCH(bool, locateEnabledAfter);
        arrange();
        start();
        ScriptedPicker picker;
        m_w->setFolderPicker(&picker);
        const QString dir = m_run->home.path(QStringLiteral("picked"));
        QDir().mkpath(dir);
        if (withProgram) {
            QFile f(QDir(dir).filePath(QStringLiteral("Tolvo.exe")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (chosen == QLatin1String("pick")) {
            QFile f(QDir(dir).filePath(QStringLiteral("TolvoIBData.gdb")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The "" row makes the picker return nothing, which acts as a cancel.
        picker.answer = chosen.isEmpty() ? QString() : dir;
        // Clicks the toolbar button itself, so the real click path is used rather than `trigger`.
        QTest::mouseClick(pevo::test::part<QToolBar>(*m_w, "FileButtons")
                              ->widgetForAction(pevo::test::action(*m_w, "tbtnLocateTolvo")),
                          Qt::LeftButton);
        QCOMPARE(picker.askedCaption, QStringLiteral("Select folder containing file TolvoIBData.gdb"));
        QCOMPARE(pevo::test::action(*m_w, "LocateTOLVO1")->isEnabled(), locateEnabledAfter);
        QCOMPARE(pevo::test::action(*m_w, "tbtnLocateTolvo")->isEnabled(), locateEnabledAfter);
        const QString stored = configRow(m_run->store, QStringLiteral("TOLVO"), QStringLiteral("TOLVO DATA DIRECTORY"))
                                   .value(QStringLiteral("CFGINFO"))
                                   .toString();
        // A folder is stored, with a trailing '/', only when it holds the database. Otherwise the
        // row stays empty.
        QCOMPARE(stored, chosen == QLatin1String("pick") ? dir + QLatin1Char('/') : QString());
        // A folder without the database is reported, and its first message names the missing file.
        if (chosen == QLatin1String("empty"))
            QVERIFY2(m_run->ui.kindsAndTexts().value(0).contains(QStringLiteral("holds no TolvoIbdata.gdb")),
                     qPrintable(m_run->ui.kindsAndTexts().join('|')));
        // FINDPATH turns to "NO" only when a folder holding the database also holds Tolvo.exe.
        QCOMPARE(configRow(m_run->store, QStringLiteral("TOLVO"), QStringLiteral("FINDPATH"))
                     .value(QStringLiteral("CFGINFO"))
                     .toString(),
                 withProgram && chosen == QLatin1String("pick") ? QStringLiteral("NO") : QStringLiteral("YES"));
    }

    // The damaged and unsaved rows both have mendora installed, so the repair runs in each.
    void repairCommand_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("trouble");
        QTest::newRow("mendora missing") << false << "";
        QTest::newRow("mendora present") << true << "";
        QTest::newRow("a damaged table") << true << "damaged";
        QTest::newRow("closing fails on an unsaved import row") << true << "unsaved";
    }
    void repairCommand()
    {
        QFETCH(bool, installed);
        QFETCH(QString, trouble);
        arrange();
        test::addRow(m_run->store, QStringLiteral("Pevo"), {{"REVKEY", "K1"}, {"NAME", "ACME"}});
        const QString bin = m_run->home.path(QStringLiteral("bin"));
        QDir().mkpath(bin);
        // The script writes its arguments and the lock state here. Writing to .tmp and then
        // renaming means the file appears only once complete, so QTRY on `exists` never reads half
        // a line.
        const QString marker = m_run->home.path(QStringLiteral("mendora-args.txt"));
        if (installed) {
            // A stand-in that writes down how it was started, and whether Pevo still held the
            // assessments table while it ran (every Pevo program locks the tables it uses).
            QFile script(QDir(bin).filePath(QStringLiteral("mendora")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nif flock -n -x '%2' true; then t=free; else t=held; fi\n"
                                        "echo \"$@ $t\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                             .arg(marker, QDir(m_run->home.dataFolder()).filePath(QStringLiteral("Pevo.DB")))
                             .toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        start();
        if (trouble == QLatin1String("damaged")) {
            // The violations table file is spoiled after start-up, once the window has already
            // opened it.
            m_run->store.detachAll();
            test::spoilFile(QDir(m_run->home.dataFolder()).filePath(QStringLiteral("PevoViol.DB")));
        } else if (trouble == QLatin1String("unsaved")) {
            // Leaves a pending appended row in tTolvoViol, so closing the tables before the repair
            // has to deal with it.
            m_run->dm.tTolvoViol.open();
            m_run->dm.tTolvoViol.append(); // VKEY is required: saving it fails
            m_run->dm.tTolvoViol.setValue(QStringLiteral("USE"), QStringLiteral("0"));
        }
        QVERIFY(pevo::test::action(*m_w, "tbtnRepair")->isEnabled());
        QTest::mouseClick(
            pevo::test::part<QToolBar>(*m_w, "FileButtons")->widgetForAction(pevo::test::action(*m_w, "tbtnRepair")),
            Qt::LeftButton);
        if (trouble == QLatin1String("unsaved")) {
            // The repair starts all the same; the failure is reported after.
            QCOMPARE(m_run->ui.texts().value(0), QStringLiteral("Unable to access database tables."));
            QVERIFY2(m_run->ui.texts().value(1).contains(QLatin1String("VKEY")),
                     qPrintable(m_run->ui.texts().join('|')));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 30000);
        } else if (installed) {
            QVERIFY(m_run->ui.messages.isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 30000);
            QFile f(marker);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // "PEVODATA" is the argument mendora got. "free" shows that Pevo had released Pevo.DB
            // while mendora ran.
            QCOMPARE(f.readAll().trimmed(), QByteArray("PEVODATA free"));
            QVERIFY(pevo::test::action(*m_w, "DatabaseRepair1")->isEnabled());
        } else {
            // Without a mendora program in bin there is one error and no marker.
            QCOMPARE(m_run->ui.messages.size(), 1);
            QCOMPARE(m_run->ui.messages[0].kind, QStringLiteral("E"));
            QVERIFY(m_run->ui.messages[0].text.startsWith(
                QStringLiteral("The table repair program Mendora is not installed")));
        }
        // The tables are open again.
        QVERIFY(m_run->dm.tPevoCfg.isOpen());
        QVERIFY(m_run->dm.qPevoCrit.isOpen());
    }

    void unhandledErrorIsReported()
    {
        arrange();
        start();
        // Replaces the command's handler with one that throws, to reach the window's top-level
        // error handling.
        m_w->commands.New = [] { throw PevoError(QStringLiteral("Something broke in New.")); };
        QTest::mouseClick(
            pevo::test::part<QToolBar>(*m_w, "FileButtons")->widgetForAction(pevo::test::action(*m_w, "tbtnNew")),
            Qt::LeftButton);
        // The exception becomes one error message with its own text, and it is also written to the
        // error log.
        QCOMPARE(m_run->ui.messages.size(), 1);
        QCOMPARE(m_run->ui.messages[0].kind, QStringLiteral("E"));
        QCOMPARE(m_run->ui.messages[0].text, QStringLiteral("Something broke in New."));
        QFile log(errorLogPath(logFolder()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Something broke in New."));
        // The window keeps working.
        m_w->commands.New = [this] { m_w->showAssessmentOpen(true); };
        pevo::test::action(*m_w, "New1")->trigger();
        QVERIFY(pevo::test::action(*m_w, "Close1")->isEnabled());
    }

    // Opening an assessment swaps the groups: New, Exit and Tools go off, while Pages and the page
    // panel come on.
    void groupsFollowAssessmentState()
    {
        arrange();
        start();
        registerFakePages();
        m_w->showAssessmentOpen(true);
        QVERIFY(!pevo::test::action(*m_w, "New1")->isEnabled());
        QVERIFY(!pevo::test::action(*m_w, "Exit1")->isEnabled());
        QVERIFY(!pevo::test::part<QMenu>(*m_w, "Tools1")->menuAction()->isEnabled());
        QVERIFY(pevo::test::part<QMenu>(*m_w, "Pages1")->menuAction()->isEnabled());
        QVERIFY(m_w->pagePanel()->isVisible());
        // A shortcut of a disabled menu does nothing.
        m_w->showAssessmentOpen(false);
        // Subject1 sits in the Pages menu, which is disabled while no assessment is open.
        pevo::test::action(*m_w, "Subject1")->trigger();
        QCOMPARE(shownPage(), QStringLiteral("cover"));
        m_w->showAssessmentOpen(true);
        QTest::mouseClick(m_w->pagePanel()->button(0), Qt::LeftButton);
        QCOMPARE(shownPage(), QStringLiteral("subject"));
        // The page being shown disables its own menu item and panel button, while the other pages
        // stay reachable.
        QVERIFY(!pevo::test::action(*m_w, "Subject1")->isEnabled());
        QVERIFY(!m_w->pagePanel()->button(0)->isEnabled());
        QVERIFY(pevo::test::action(*m_w, "ViolationsList1")->isEnabled());
        QVERIFY(m_run->state.pages.subject);
        QVERIFY(m_run->state.pageSwitching);
    }

    // Each row gives the page shown first, the page command (Criteria or Fine), K1's violations,
    // whether the assessment is closing, and the expected question text, its seconds and the page
    // shown after. An empty text means no message is expected.
    void pageCommandPrerequisites_data()
    {
        QTest::addColumn<QString>("startPage");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<Violation>>("violations");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("pageAfter");

        // "ready" passes both commands. "ungraded" has COMPLETE "N": Criteria accepts it, but Fine
        // does not. The last three each lack one of section, found count or checked count.
        const Violation ready{QStringLiteral("390.1"), 1, 2, QStringLiteral("Y")};
        const Violation ungraded{QStringLiteral("390.1"), 1, 2, QStringLiteral("N")};
        const Violation noSection{QString(), 1, 2, QStringLiteral("Y")};
        const Violation noneFound{QStringLiteral("390.1"), 0, 2, QStringLiteral("Y")};
        const Violation noneChecked{QStringLiteral("390.1"), 1, 0, QStringLiteral("Y")};
        const QList<Violation> none;

        QTest::newRow("criteria, no violation, list open")
            << "list"
            << "criteria" << none << false << "Select or enter at least one violation." << 2.5 << "list";
        QTest::newRow("criteria, no violation, subject open")
            << "subject"
            << "criteria" << none << false << "Select or enter at least one violation on the List Page." << 2.5
            << "subject";
        QTest::newRow("criteria, no primary, list open")
            << "list"
            << "criteria" << QList<Violation>{ready, noSection} << false
            << "Primary, # Discovered, and # Checked must be completed" << 3.5 << "list";
        QTest::newRow("criteria, none discovered, subject open")
            << "subject"
            << "criteria" << QList<Violation>{noneFound} << false
            << "Primary, # Discovered, and # Checked must be completed on List Page" << 3.5 << "subject";
        // While the assessment is closing, a blocked command says nothing and stays on the current
        // page.
        QTest::newRow("criteria, closing is silent") << "list"
                                                     << "criteria" << none << true << "" << 0.0 << "list";
        QTest::newRow("criteria, ready") << "list"
                                         << "criteria" << QList<Violation>{ungraded} << false << "" << 0.0
                                         << "criteria";
        QTest::newRow("fine, no violation, list open")
            << "list"
            << "fine" << none << false << "Select or enter at least one violation." << 2.5 << "list";
        QTest::newRow("fine, no violation, subject open")
            << "subject"
            << "fine" << none << false << "Select or enter at least one violation on List Page." << 2.5 << "subject";
        QTest::newRow("fine, none checked, list open")
            << "list"
            << "fine" << QList<Violation>{noneChecked} << false
            << "Primary, # Discovered, and # Checked must be completed" << 3.5 << "list";
        QTest::newRow("fine, not complete, criteria open")
            << "criteria"
            << "fine" << QList<Violation>{ready, ungraded} << false << "Steps 1, 2, and 3 must be completed" << 2.5
            << "criteria";
        QTest::newRow("fine, not complete, list open")
            << "list"
            << "fine" << QList<Violation>{ungraded} << false << "Steps 1, 2, and 3 must be completed on Criteria Page"
            << 3.5 << "list";
        QTest::newRow("fine, ready") << "criteria"
                                     << "fine" << QList<Violation>{ready} << false << "" << 0.0 << "fine";
    }
    void pageCommandPrerequisites()
    {
        QFETCH(QString, startPage);
        QFETCH(QString, command);
        QFETCH(QList<Violation>, violations);
        QFETCH(bool, closing);
        QFETCH(QString, text);
        QFETCH(double, seconds);
        QFETCH(QString, pageAfter);

        arrange();
        test::addRow(m_run->store, QStringLiteral("Pevo"), {{"REVKEY", "K1"}, {"NAME", "ACME"}, {"SOURCE", "U"}});
        // Another assessment's violation must not count.
        test::addRow(m_run->store, QStringLiteral("PevoViol"),
                     {{"REVKEY", "K2"},
                      {"VKEY", "V"},
                      {"SECTION1_F", "1"},
                      {"VIOLDSCV", 1},
                      {"VIOLCHKD", 1},
                      {"COMPLETE", "Y"}});
        for (const Violation& v : violations)
            test::addRow(m_run->store, QStringLiteral("PevoViol"),
                         {{"REVKEY", "K1"},
                          {"VKEY", "V"},
                          {"SECTION1_F", v.section},
                          {"VIOLDSCV", v.found},
                          {"VIOLCHKD", v.checked},
                          {"COMPLETE", v.complete}});
        start();
        registerFakePages();
        // The checks read violations for this key.
        m_run->state.CurrentRevKey = QStringLiteral("K1");
        m_w->showAssessmentOpen(true);

        // Reach the starting page the way a user would.
        QTest::mouseClick(m_w->pagePanel()->button(0), Qt::LeftButton);
        if (startPage == QLatin1String("list")) {
            QTest::mouseClick(m_w->pagePanel()->button(1), Qt::LeftButton);
        } else if (startPage == QLatin1String("criteria")) {
            QTest::mouseClick(m_w->pagePanel()->button(2), Qt::LeftButton);
        }
        QCOMPARE(shownPage(), startPage);
        // Clears the messages from getting here, so only the command's own message is counted.
        m_run->ui.clear();
        m_run->state.assessmentClosing = closing;

        // Button 2 is Criteria and button 3 is Fine.
        QTest::mouseClick(m_w->pagePanel()->button(command == QLatin1String("criteria") ? 2 : 3), Qt::LeftButton);
        if (text.isEmpty()) {
            QVERIFY2(m_run->ui.messages.isEmpty(), qPrintable(m_run->ui.texts().join(QLatin1Char('/'))));
        } else {
            QCOMPARE(m_run->ui.messages.size(), 1);
            QCOMPARE(m_run->ui.messages[0].kind, QStringLiteral("Q"));
            QCOMPARE(m_run->ui.messages[0].text, text);
            QCOMPARE(m_run->ui.messages[0].seconds, seconds);
        }
        QCOMPARE(shownPage(), pageAfter);
    }

    void subjectGateStopsList()
    {
        arrange();
        start();
        registerFakePages();
        m_w->showAssessmentOpen(true);
        QTest::mouseClick(m_w->pagePanel()->button(0), Qt::LeftButton);
        auto* subject = dynamic_cast<FakeSubjectPage*>(m_w->page(PageKind::Subject));
        QVERIFY(subject);
        // With Case # blank, the Subject gate blocks leaving. Its warning names each field still
        // to fill in.
        subject->entries.caseNumber.clear();
        m_run->ui.clear();
        QTest::mouseClick(m_w->pagePanel()->button(1), Qt::LeftButton);
        QCOMPARE(m_run->ui.messages.size(), 1);
        QCOMPARE(m_run->ui.messages[0].text,
                 QStringLiteral("You must complete all blue labeled items\n\rStill to fill in: Case #."));
        QCOMPARE(m_run->ui.messages[0].kind, QStringLiteral("W"));
        QCOMPARE(shownPage(), QStringLiteral("subject"));
        subject->entries = completeEntries();
        QTest::mouseClick(m_w->pagePanel()->button(1), Qt::LeftButton);
        QCOMPARE(shownPage(), QStringLiteral("list"));
        // Leaving Subject closes that page, and the List menu item is off while List is the page
        // shown.
        QVERIFY(!m_w->pageOpen(PageKind::Subject));
        QVERIFY(!pevo::test::action(*m_w, "ViolationsList1")->isEnabled());
    }

    // These commands stay disabled, with tips ending in `TfPevo::kNotAvailableYet`, even after the
    // rules that would normally enable them.
    void unbuiltCommandsStayDisabled()
    {
        arrange();
        test::addRow(m_run->store, QStringLiteral("Pevo"), {{"REVKEY", "K1"}, {"NAME", "ACME"}, {"SOURCE", "U"}});
        // false skips `test::standInCommandWindows`, so the window is checked as built without it.
        start(false);
        const QList<QAction*> unbuilt{
            pevo::test::action(*m_w, "Import1"),          pevo::test::action(*m_w, "tbtnImport"),
            pevo::test::action(*m_w, "PrintPevoReport1"), pevo::test::action(*m_w, "tbtnPrint"),
            pevo::test::action(*m_w, "Backup1"),          pevo::test::action(*m_w, "tbtnBackup"),
            pevo::test::action(*m_w, "Archive1"),         pevo::test::action(*m_w, "tbtnArchive"),
            pevo::test::action(*m_w, "Restore1"),         pevo::test::action(*m_w, "tbtnRestore")};
        const auto check = [&] {
            for (QAction* a : unbuilt) {
                QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
                // The suffix must be on both the status tip and the tooltip.
                QVERIFY2(a->statusTip().endsWith(TfPevo::kNotAvailableYet), qPrintable(a->statusTip()));
                QVERIFY2(a->toolTip().endsWith(TfPevo::kNotAvailableYet), qPrintable(a->toolTip()));
            }
        };
        check();
        QCOMPARE(pevo::test::action(*m_w, "PrintPevoReport1")->statusTip(),
                 QStringLiteral("Print Pevo Report (not available yet)"));
        // The enabling rules that would switch them on leave them off.
        m_w->showAssessmentOpen(true);
        // `EnablePrint(true)` and `applyEmptyTableEnabling` are the enabling rules that would
        // otherwise turn Print and the table commands on.
        m_w->EnablePrint(true);
        check();
        m_w->showAssessmentOpen(false);
        m_w->applyEmptyTableEnabling();
        check();
        // Their neighbours work as before.
        QVERIFY(pevo::test::action(*m_w, "New1")->isEnabled() && pevo::test::action(*m_w, "Open1")->isEnabled()
                && pevo::test::part<QMenu>(*m_w, "Tools1")->menuAction()->isEnabled());
        QVERIFY(pevo::test::action(*m_w, "LocateTOLVO1")->isEnabled());
    }

    void captionsAreTheProgramsOwn()
    {
        // A display name makes the desktop append " — <name>" to each caption; none may be set, so
        // the display name keeps following the application name.
        applyApplicationSettings(*qApp);
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("OtherName"));
        const QString shown = QGuiApplication::applicationDisplayName();
        // Restores the name for later tests.
        QCoreApplication::setApplicationName(name);
        QCOMPARE(shown, QStringLiteral("OtherName"));
    }

    // Pictures of the window for a person to look at: written when PEVO_SCREENSHOT_DIR is set.
    void screenshots()
    {
        applyApplicationSettings(*qApp);
        arrange();
        test::addRow(m_run->store, QStringLiteral("Pevo"), {{"REVKEY", "K1"}, {"NAME", "ACME"}, {"SOURCE", "U"}});
        start();
        registerFakePages();
        // Whether a file is actually written depends on PEVO_SCREENSHOT_DIR; the call must succeed
        // either way.
        const auto save = [](QWidget* w, const QString& name) { QVERIFY(test::saveScreenshot(w, name)); };
        save(m_w.get(), QStringLiteral("pevo-cover.png"));
        for (QMenu* m : {pevo::test::part<QMenu>(*m_w, "File1"), pevo::test::part<QMenu>(*m_w, "Pages1"),
                         pevo::test::part<QMenu>(*m_w, "Tools1"), pevo::test::part<QMenu>(*m_w, "Help1")}) {
            // Each menu is popped up near the window's top-left and waited on until it is exposed,
            // then saved and hidden.
            m->popup(m_w->mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(m));
            save(m, QStringLiteral("pevo-menu-%1.png").arg(m->objectName()));
            m->hide();
        }
        m_w->showAssessmentOpen(true);
        QTest::mouseClick(m_w->pagePanel()->button(0), Qt::LeftButton);
        save(m_w.get(), QStringLiteral("pevo-open.png"));
        QTest::mouseClick(m_w->pagePanel()->moveButton(), Qt::LeftButton);
        save(m_w.get(), QStringLiteral("pevo-open-right.png"));
    }

    // SOURCE "C" marks an assessment whose violations list needs the TOLVO data. Opening that list
    // first asks for the TOLVO folder, and then reports each time it cannot open the database.
    void reviewAssessmentNeedsReview()
    {
        arrange();
        test::addRow(m_run->store, QStringLiteral("Pevo"), {{"REVKEY", "K1"}, {"NAME", "ACME"}, {"SOURCE", "C"}});
        start();
        registerFakePages();
        m_run->state.CurrentRevKey = QStringLiteral("K1");
        // The window looks up the current assessment through tPevo, so the table is filtered to K1
        // and opened.
        m_run->dm.tPevo.setFilter({{QStringLiteral("REVKEY"), QStringLiteral("K1")}});
        m_run->dm.tPevo.open();
        m_w->showAssessmentOpen(true);
        ScriptedPicker picker;
        m_w->setFolderPicker(&picker);
        // With no TOLVO path the list command tells the user, then opens the picker. The picker's
        // empty answer acts as a cancel.
        pevo::test::action(*m_w, "ViolationsList1")->trigger();
        QCOMPARE(m_run->ui.texts(), QStringList{"Location of TOLVO not found. You must first locate TolvoIBData.gdb."});
        QCOMPARE(picker.askedCaption, QStringLiteral("Select folder containing file TolvoIBData.gdb"));
        // A database that cannot be opened is told each time, and Import stays available.
        const QString dir = m_run->home.path(QStringLiteral("tolvo"));
        QDir().mkpath(dir);
        // An empty file with the database's name is found, but it cannot be opened as a database.
        QFile gdb(QDir(dir).filePath(QStringLiteral("TolvoIbdata.gdb")));
        QVERIFY(gdb.open(QIODevice::WriteOnly));
        gdb.close();
        m_run->state.settings.TolvoDataPath = dir;
        m_run->ui.clear();
        // Triggered twice: the warning appears both times, not just once.
        pevo::test::action(*m_w, "ViolationsList1")->trigger();
        pevo::test::action(*m_w, "ViolationsList1")->trigger();
        QCOMPARE(m_run->ui.kindsAndTexts(),
                 (QStringList{"W:TOLVO data is not available.", "W:TOLVO data is not available."}));
        m_w->showAssessmentOpen(false);
        QVERIFY(pevo::test::action(*m_w, "Import1")->isEnabled());
    }
};

// Uses a full application object, because the tests create and show widgets.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
