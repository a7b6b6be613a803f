// A new assessment taken through the real main window as a user takes it: New, the Subject page,
// the violation list, the criteria and the Fine page, then Close. The window is put together as
// the program puts it together, over a data folder made from the shipped tables, and the total it
// proposes is checked against a fresh calculation of the stored assessment.

#include "GridKeys.h"
#include "RecordingInteraction.h"
#include "Screenshots.h"
#include "TestHome.h"

#include "calc/CaseFlagsFromRecord.h"
#include "calc/FineCalculation.h"
#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "pages/Fine.h"
#include "pages/HHGSafetyCriteria.h"
#include "pages/List.h"
#include "pages/Subject.h"
#include "paths/AliasFile.h"
#include "paths/DataFolder.h"
#include "paths/ProgramHome.h"
#include "shell/AppSettings.h"
#include "shell/AssessmentCommands.h"
#include "shell/FolderPicker.h"
#include "shell/GeneralErrorReport.h"
#include "shell/Lifecycle.h"
#include "shell/PevoMain.h"
#include "shell/ReviewConnection.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

using namespace pevo;
using pevo::test::RecordingInteraction;
using pevo::test::TestHome;

namespace {

const QString kName = QStringLiteral("HARBOR LINE TRUCKING");

// One violation as the user enters and grades it.
struct Entry {
    QString section;
    int discovered;
    int checked;
    int circumstances;
    int gravity;
};

const QList<Entry> kEntries{
    {QStringLiteral("392.2"), 2, 10, 0, 10},
    {QStringLiteral("391.11(a)"), 1, 20, 0, 20},
    {QStringLiteral("395.8(a)"), 5, 40, 0, 30},
};

// Keys go where a user's keys go: to the widget that has the focus.
QWidget* focused()
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        qFatal("no widget has the focus");
    return w;
}
void type(const QString& text) { QTest::keyClicks(focused(), text); }
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(focused(), key, mods);
    // Grids take finished edits through queued calls; deliver them, leaving timers alone.
    QCoreApplication::sendPostedEvents();
}

void click(QAbstractButton* b)
{
    QVERIFY(b->isVisible());
    QVERIFY(b->isEnabled());
    // Radio buttons take clicks on their indicator and caption only.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// F4 drops the list down; the line holding `score` is taken with Enter. False, with the reason
// logged, when that cannot be done.
bool chooseScore(QComboBox* combo, int score)
{
    const int line = combo->findData(score);
    if (line < 0) {
        QStringList offered;
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemData(i).toString();
        qWarning("%s offers no %d, only %s", qPrintable(combo->objectName()), score, qPrintable(offered.join(u' ')));
        return false;
    }
    combo->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(combo, Qt::Key_F4);
    if (!combo->view()->isVisible())
        return false;
    combo->view()->setCurrentIndex(combo->model()->index(line, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    return !combo->view()->isVisible() && combo->currentIndex() == line;
}

// Moves a grid's current cell with the arrow keys; false when it cannot get there.
QString dollars(double amount)
{
    return QStringLiteral("$") + QLocale(QLocale::English).toString(qlonglong(std::llround(amount)));
}

// The program: its data folder, data module and main window, wired as the program's start wires them.
struct Program {
    TestHome home;
    ProgramState state;
    RecordingInteraction ui;
    std::unique_ptr<TableStore> store;
    std::unique_ptr<TfdmPevo> dm;
    NoReviewConnection review;
    DialogFolderPicker picker;
    std::unique_ptr<TfPevo> main;
    std::unique_ptr<Lifecycle> life;
    std::unique_ptr<AssessmentCommands> commands;
    QStringList modalWindows; // window titles of modal windows that came up (none should)

    Program()
    {
        PevoApplication::setInteraction(&ui);
        ensureProgramHome();
        const QString folder = readAlias(QStringLiteral("PEVODATA"));
        if (const QString problem = dataFolderProblem(folder); !problem.isEmpty())
            qFatal("data folder: %s", qPrintable(problem));
        store = std::make_unique<TableStore>(folder);
        dm = std::make_unique<TfdmPevo>(*store, state, ui);
        dm->fdmPevoCreate();

        main = std::make_unique<TfPevo>(dm.get(), state, ui);
        main->setFolderPicker(&picker);
        main->setReviewConnection(&review);
        life = std::make_unique<Lifecycle>(*dm);
        commands = std::make_unique<AssessmentCommands>(life.get());
        commands->install(*main);
        // A modal window would wait for a user; this run expects none.
        commands->exec = [this](QDialog& d) {
            modalWindows << d.windowTitle();
            return int(QDialog::Rejected);
        };
        SubjectHooks subjectHooks;
        subjectHooks.keyAssessment = [this](const QString& name) { return commands->CreateAssessmentRecord(name); };
        subjectHooks.opening = [this] { return commands->opening(); };
        registerSubjectPage(*main, subjectHooks);
        registerListPage(*main);
        registerCriteriaPage(*main);
        registerFinePage(*main);
        main->show();
        main->activateWindow();
    }
    ~Program()
    {
        main.reset();
        PevoApplication::setInteraction(nullptr);
    }

    QString dataFile(const QString& name) const { return QDir(home.dataFolder()).filePath(name); }
    QVariant storedAssessment(const QString& key, const QString& field) const
    {
        return test::scalarOnFile(dataFile(QStringLiteral("Pevo.DB")),
                                  QStringLiteral("SELECT \"%1\" FROM Pevo WHERE REVKEY = '%2'").arg(field, key));
    }
    QStringList storedSections(const QString& key) const
    {
        QStringList sections;
        Dataset v(*store, QStringLiteral("check"));
        v.setTableName(QStringLiteral("PevoViol"));
        v.setFilter({{QStringLiteral("REVKEY"), key}});
        v.open();
        for (v.first(); !v.eof(); v.next())
            sections << v.str(QStringLiteral("SECTION1_F"));
        v.close();
        sections.sort();
        return sections;
    }
    QStringList said() const
    {
        QStringList out;
        for (const auto& m : ui.messages)
            out << m.kind + QLatin1Char(':') + m.text;
        return out;
    }
    bool errorSaid() const
    {
        for (const auto& m : ui.messages)
            if (m.kind.startsWith(QLatin1Char('E'), Qt::CaseInsensitive))
                return true;
        return false;
    }
};

// The calculation run afresh on a copy of the data folder, with the assessment opened as a new
// program run opens it.
struct FreshRun {
    QTemporaryDir dir;
    std::unique_ptr<TableStore> store;
    ProgramState state;
    RecordingInteraction ui;
    std::unique_ptr<TfdmPevo> dm;
    double assessed = 0;

    FreshRun(const QString& dataFolder, const QString& key)
    {
        QDir from(dataFolder);
        for (const QFileInfo& f : from.entryInfoList(QDir::Files))
            if (!QFile::copy(f.absoluteFilePath(), dir.filePath(f.fileName())))
                qFatal("cannot copy %s", qPrintable(f.fileName()));
        store = std::make_unique<TableStore>(dir.path());
        dm = std::make_unique<TfdmPevo>(*store, state, ui);
        dm->fdmPevoCreate();
        openForCalculation(*dm, key);
        dm->tPevo.edit();
        CalculateAssessmentFines(*dm);
        assessed = dm->tPevo.number(QStringLiteral("ASSESSED"));
    }
};

} // namespace

class TstEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void newAssessmentToFine();
};

void TstEndToEnd::newAssessmentToFine()
{
    Program p;
    TfPevo& m = *p.main;
    QVERIFY(QTest::qWaitForWindowActive(&m));
    p.ui.clear();

    // New (Ctrl+N): a blank assessment on the Subject page.
    QTest::keyClick(&m, Qt::Key_N, Qt::ControlModifier);
    auto* subject = qobject_cast<TfSubject*>(m.currentPage());
    QVERIFY(subject);
    QVERIFY(p.state.newAssessmentMode);
    QVERIFY(p.state.CurrentRevKey.isEmpty());

    // Review type, then the name: leaving the name keys the assessment.
    click(subject->reviewButtons->button(0));
    QVERIFY(subject->dbeGeneralName->hasFocus());
    type(QStringLiteral("harbor line trucking"));
    QCOMPARE(subject->dbeGeneralName->text(), kName);
    press(Qt::Key_Tab);
    const QString key = p.state.CurrentRevKey;
    QVERIFY(!key.isEmpty());
    QCOMPARE(m.windowTitle(), QStringLiteral("Selected Pevo Subject - ") + kName);
    QCOMPARE(p.storedAssessment(key, QStringLiteral("NAME")).toString(), kName);
    QCOMPARE(p.storedAssessment(key, QStringLiteral("REVTYPE")).toString(), QStringLiteral("C"));

    // Review date, case number and gross revenue, each typed and left with Tab.
    QVERIFY(subject->dbeGeneralReviewDate->hasFocus());
    type(QStringLiteral("03052024"));
    QCOMPARE(subject->dbeGeneralReviewDate->displayText(), QStringLiteral("03/05/2024"));
    press(Qt::Key_Tab);
    QVERIFY(subject->edGeneralCaseNum->hasFocus());
    type(QStringLiteral("ab12345678cd1234"));
    press(Qt::Key_Tab);
    QVERIFY(subject->dbeGeneralGrossRev->hasFocus());
    type(QStringLiteral("2500000"));
    press(Qt::Key_Tab);
    QCOMPARE(subject->dbeGeneralGrossRev->text(), QStringLiteral("$2,500,000"));

    // Not a small business; the Norvik number; a case under the Brevan rules.
    click(subject->smallBusinessButtons->button(1));
    subject->dbeGeneralNrvNum->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("1234567"));
    click(subject->caseButtons->button(0));
    QVERIFY(subject->cbHistoryLU->hasFocus());
    QVERIFY(chooseScore(subject->cbHistoryLU, 10));
    QVERIFY(chooseScore(subject->cbOtherMattersLU, 0));
    QVERIFY(chooseScore(subject->cbCulpabilityLU, 0));

    QCOMPARE(p.storedAssessment(key, QStringLiteral("REVDATE")).toDate(), QDate(2024, 3, 5));
    QCOMPARE(p.storedAssessment(key, QStringLiteral("PROSCNUMB")).toString(), QStringLiteral("AB-1234-5678-CD1234"));
    QCOMPARE(p.storedAssessment(key, QStringLiteral("REVENUE")).toDouble(), 2'500'000.0);
    QCOMPARE(p.storedAssessment(key, QStringLiteral("SBREFA")).toBool(), false);
    QCOMPARE(p.storedAssessment(key, QStringLiteral("FED_NUM")).toString(), QStringLiteral("1234567"));
    QCOMPARE(p.storedAssessment(key, QStringLiteral("CASETYPE")).toString(), QStringLiteral("F"));
    QCOMPARE(p.storedAssessment(key, QStringLiteral("HISTORYS")).toInt(), 10);
    QCOMPARE(p.storedAssessment(key, QStringLiteral("GOODFAITH")).toInt(), 0);
    QCOMPARE(p.storedAssessment(key, QStringLiteral("CULPABILITY")).toInt(), 0);
    QVERIFY(test::saveScreenshot(&m, QStringLiteral("endtoend-1-subject.png")));

    // List (Ctrl+L): the violations entered from the keyboard.
    press(Qt::Key_L, Qt::ControlModifier);
    auto* list = qobject_cast<TfList*>(m.currentPage());
    QVERIFY2(list, qPrintable(p.said().join(QLatin1Char('\n'))));
    QVERIFY(!m.page(PageKind::Subject));
    QVERIFY(list->cxListGrid->hasFocus());
    for (const Entry& e : kEntries) {
        press(Qt::Key_Insert);
        type(e.section);
        press(Qt::Key_Tab);
        QCOMPARE(list->cxListGrid->currentIndex().column(), int(TfList::colSecondary));
        press(Qt::Key_Tab);
        QCOMPARE(list->cxListGrid->currentIndex().column(), int(TfList::colDiscovered));
        type(QString::number(e.discovered));
        press(Qt::Key_Tab);
        QCOMPARE(list->cxListGrid->currentIndex().column(), int(TfList::colChecked));
        type(QString::number(e.checked));
        press(Qt::Key_Return);
        press(Qt::Key_Return, Qt::ControlModifier);
    }
    QStringList sections;
    for (const Entry& e : kEntries)
        sections << e.section;
    sections.sort();
    QCOMPARE(p.storedSections(key), sections);
    QVERIFY(test::saveScreenshot(&m, QStringLiteral("endtoend-2-list.png")));

    // Criteria (Ctrl+Alt+V): circumstances and gravity of each violation.
    press(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    auto* criteria = qobject_cast<TfHHGSafetyCriteria*>(m.currentPage());
    QVERIFY2(criteria, qPrintable(p.said().join(QLatin1Char('\n'))));
    QTableView* grid = criteria->dbgCritViol;
    QStringList listed;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        listed << grid->model()->index(row, TfHHGSafetyCriteria::ColPrimary).data().toString();
    listed.sort();
    QCOMPARE(listed, sections);
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        QVERIFY(test::moveGridTo(grid, row, TfHHGSafetyCriteria::ColPrimary));
        const QString section = grid->model()->index(row, TfHHGSafetyCriteria::ColPrimary).data().toString();
        const auto e = std::find_if(kEntries.begin(), kEntries.end(), [&](const Entry& x) { return x.section == section; });
        QVERIFY2(e != kEntries.end(), qPrintable(section));
        QCOMPARE(criteria->pcCriteria->currentIndex(), 0);
        QVERIFY2(chooseScore(criteria->comboCritCircumstances, e->circumstances), qPrintable(section));
        QVERIFY2(chooseScore(criteria->comboCritGravity, e->gravity), qPrintable(section));
    }
    QCOMPARE(criteria->pbCompleted->value(), 100);
    QVERIFY(test::saveScreenshot(&m, QStringLiteral("endtoend-3-criteria.png")));

    // Fine (Ctrl+F): the recommended counts and the proposed total.
    press(Qt::Key_F, Qt::ControlModifier);
    auto* fine = qobject_cast<TfFine*>(m.currentPage());
    QVERIFY2(fine, qPrintable(p.said().join(QLatin1Char('\n'))));
    const QString shown = fine->dbeAssessed->text();
    const double stored = p.storedAssessment(key, QStringLiteral("ASSESSED")).toDouble();
    QVERIFY2(stored > 0, qPrintable(shown));
    QVERIFY(test::saveScreenshot(&m, QStringLiteral("endtoend-4-fine.png")));

    FreshRun fresh(p.home.dataFolder(), key);
    QVERIFY2(fresh.ui.messages.isEmpty(), qPrintable(fresh.ui.texts().join(QLatin1Char('\n'))));
    QCOMPARE(shown, dollars(fresh.assessed));
    QCOMPARE(stored, fresh.assessed);

    QCOMPARE(m.windowTitle(), QStringLiteral("Selected Pevo Subject - ") + kName);
    QVERIFY2(!p.errorSaid(), qPrintable(p.said().join(QLatin1Char('\n'))));
    QVERIFY2(p.modalWindows.isEmpty(), qPrintable(p.modalWindows.join(QLatin1Char('\n'))));

    // Close (Ctrl+Alt+C): the assessment stays stored under its key and the log is written.
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(m.coverShowing());
    QVERIFY(!m.page(PageKind::Fine));
    QCOMPARE(p.storedAssessment(key, QStringLiteral("REVKEY")).toString(), key);
    QCOMPARE(p.storedAssessment(key, QStringLiteral("NAME")).toString(), kName);
    QCOMPARE(p.storedAssessment(key, QStringLiteral("ASSESSED")).toDouble(), stored);
    QCOMPARE(p.storedSections(key), sections);
    QVERIFY(QFileInfo::exists(QDir(p.home.home()).filePath(QStringLiteral("Calculations.Txt"))));
    QVERIFY2(!p.errorSaid(), qPrintable(p.said().join(QLatin1Char('\n'))));
    QVERIFY2(p.modalWindows.isEmpty(), qPrintable(p.modalWindows.join(QLatin1Char('\n'))));
}

// The program's own application object, so that errors escaping an event handler are reported
// through the recorded messages as the program reports them.
int main(int argc, char** argv)
{
    PevoApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    applyApplicationSettings(app);
    TstEndToEnd tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_endtoend.moc"
