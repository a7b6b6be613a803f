// A new assessment taken through the real main window as a user takes it: New, the Subject page,
// the violation list, the criteria and the Fine page, then Close. The window is put together as
// the program puts it together, over a data folder made from the shipped tables, and the total it
// proposes is checked against a fresh calculation of the stored assessment. Also: what the
// Subject page does when it is left with an entry it cannot store.

#include "MainProgram.h"
#include "Screenshots.h"

#include "calc/FineCalculation.h"
#include "calc/OpenForCalculation.h"
#include "pages/Fine.h"
#include "pages/HHGSafetyCriteria.h"
#include "pages/List.h"
#include "pages/Subject.h"
#include "rules/SubjectTexts.h"
#include "shell/PagePanel.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>

using namespace pevo;
using namespace pevo::test;

namespace {

QString dollars(double amount)
{
    return QStringLiteral("$") + QLocale(QLocale::English).toString(qlonglong(std::llround(amount)));
}

// The files of a data folder copied to a folder of their own.
struct FolderCopy {
    QTemporaryDir dir;

    explicit FolderCopy(const QString& dataFolder)
    {
        QDir from(dataFolder);
        for (const QFileInfo& f : from.entryInfoList(QDir::Files))
            if (!QFile::copy(f.absoluteFilePath(), dir.filePath(f.fileName())))
                qFatal("cannot copy %s", qPrintable(f.fileName()));
    }
};

// The calculation run afresh on a copy of the data folder, with the assessment opened as a new
// program run opens it.
struct FreshRun : FolderCopy, DataModuleRun {
    double assessed = 0;

    FreshRun(const QString& dataFolder, const QString& key) : FolderCopy(dataFolder), DataModuleRun(dir.path())
    {
        start();
        openForCalculation(dm, key);
        dm.tPevo.edit();
        CalculateAssessmentFines(dm);
        assessed = dm.tPevo.number(QStringLiteral("ASSESSED"));
    }
};

} // namespace

class TstEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void newAssessmentToFine();
    void impossibleReviewDateHoldsTheSubjectPage_data();
    void impossibleReviewDateHoldsTheSubjectPage();
};

void TstEndToEnd::newAssessmentToFine()
{
    Program p;
    TfPevo& m = *p.main;
    QVERIFY(QTest::qWaitForWindowActive(&m));
    p.ui.clear();

    // New, then the Subject page from the keyboard.
    enterSubject(p);
    if (QTest::currentTestFailed())
        return;
    auto* subject = qobject_cast<TfSubject*>(m.currentPage());
    QVERIFY(subject);
    const QString key = p.state.CurrentRevKey;
    QCOMPARE(subject->dbeGeneralName->text(), kName);
    QCOMPARE(m.windowTitle(), QStringLiteral("Selected Pevo Subject - ") + kName);
    QCOMPARE(subject->dbeGeneralReviewDate->displayText(), QStringLiteral("03/05/2024"));
    QCOMPARE(subject->dbeGeneralGrossRev->text(), QStringLiteral("$2,500,000"));
    QCOMPARE(p.storedAssessment(key, QStringLiteral("NAME")).toString(), kName);
    QCOMPARE(p.storedAssessment(key, QStringLiteral("REVTYPE")).toString(), QStringLiteral("C"));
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
    enterViolations(p, kEntries);
    if (QTest::currentTestFailed())
        return;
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
        gradeRow(p, row, kEntries);
        if (QTest::currentTestFailed())
            return;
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

void TstEndToEnd::impossibleReviewDateHoldsTheSubjectPage_data()
{
    QTest::addColumn<bool>("pageButton"); // else the List command, Ctrl+L
    QTest::newRow("page button") << true;
    QTest::newRow("command") << false;
}

// A page button or a shortcut takes no focus from the review date, yet the page is not left
// with a date that cannot be stored.
void TstEndToEnd::impossibleReviewDateHoldsTheSubjectPage()
{
    QFETCH(bool, pageButton);
    Program p;
    TfPevo& m = *p.main;
    QVERIFY(QTest::qWaitForWindowActive(&m));
    enterSubject(p);
    if (QTest::currentTestFailed())
        return;
    auto* subject = qobject_cast<TfSubject*>(m.currentPage());
    QVERIFY(subject);
    QLineEdit* date = subject->dbeGeneralReviewDate;
    date->setFocus(Qt::TabFocusReason);
    date->selectAll();
    press(Qt::Key_Delete);
    date->setCursorPosition(0);
    type(QStringLiteral("02312024"));
    p.ui.clear();

    if (pageButton)
        QTest::mouseClick(m.pagePanel()->button(1), Qt::LeftButton);
    else
        press(Qt::Key_L, Qt::ControlModifier);

    QCOMPARE(p.said(), QStringList{QStringLiteral("W:") + subjecttext::InvalidReviewDate.arg("02/31/2024")});
    QCOMPARE(m.currentPage(), subject);
    QCOMPARE(date->displayText(), QStringLiteral("02/31/2024"));
    QTRY_VERIFY(date->hasFocus());
    QCOMPARE(p.storedAssessment(p.state.CurrentRevKey, QStringLiteral("REVDATE")).toDate(), QDate(2024, 3, 5));
}

int main(int argc, char** argv)
{
    TstEndToEnd tc;
    return runTests(tc, argc, argv);
}

#include "tst_endtoend.moc"
