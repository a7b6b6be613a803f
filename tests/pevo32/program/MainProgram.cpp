#include "MainProgram.h"

#include "pages/HHGSafetyCriteria.h"
#include "pages/List.h"
#include "pages/Subject.h"
#include "program/ProgramWiring.h"

#include "GridKeys.h"

#include "paths/AliasFile.h"
#include "paths/DataFolder.h"
#include "paths/ProgramHome.h"
#include "shell/AppSettings.h"
#include "shell/GeneralErrorReport.h"
#include "tables/Dataset.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace pevo::test {

const QString kName = QStringLiteral("HARBOR LINE TRUCKING");

const QList<Entry> kEntries{
    {QStringLiteral("392.2"), 2, 10, 0, 10},
    {QStringLiteral("391.11(a)"), 1, 20, 0, 20},
    {QStringLiteral("395.8(a)"), 5, 40, 0, 30},
};

QWidget* focused()
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        qFatal("no widget has the focus");
    return w;
}

void type(const QString& text) { QTest::keyClicks(focused(), text); }

void press(Qt::Key key, Qt::KeyboardModifiers mods)
{
    QTest::keyClick(focused(), key, mods);
    QCoreApplication::sendPostedEvents();
}

void click(QAbstractButton* b)
{
    QVERIFY(b->isVisible());
    QVERIFY(b->isEnabled());
    // Radio buttons take clicks on their indicator and caption only.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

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

Program::Program()
{
    PevoApplication::setInteraction(&ui);
    ensureProgramHome();
    const QString folder = readAlias(QStringLiteral("PEVODATA"));
    if (const QString problem = dataFolderProblem(folder, {}); !problem.isEmpty())
        qFatal("data folder: %s", qPrintable(problem));
    if (QDir(folder) != QDir(store.folder()))
        qFatal("the alias leads to %s, not to the program home's data folder", qPrintable(folder));
    start();

    main = std::make_unique<TfPevo>(&dm, state, ui);
    main->setFolderPicker(&picker);
    main->setReviewConnection(&review);
    life = std::make_unique<Lifecycle>(dm);
    commands = std::make_unique<AssessmentCommands>(life.get());
    wireMainWindow(*main, *commands);
    // A modal window would wait for a user; it is recorded and refused.
    commands->exec = [this](QDialog& d) {
        modalWindows << d.windowTitle();
        return int(QDialog::Rejected);
    };
    main->show();
    main->activateWindow();
}

Program::~Program()
{
    main.reset();
    PevoApplication::setInteraction(nullptr);
}

QVariant Program::storedAssessment(const QString& key, const QString& field)
{
    Dataset t(store, QStringLiteral("check"));
    t.setTableName(QStringLiteral("Pevo"));
    t.setFilter({{QStringLiteral("REVKEY"), key}});
    t.open();
    return t.isEmpty() ? QVariant() : t.value(field);
}

QVariant Program::storedViolation(const QString& key, const QString& section, const QString& field)
{
    Dataset v(store, QStringLiteral("check"));
    v.setTableName(QStringLiteral("PevoViol"));
    v.setFilter({{QStringLiteral("REVKEY"), key}, {QStringLiteral("SECTION1_F"), section}});
    v.open();
    return v.isEmpty() ? QVariant() : v.value(field);
}

QStringList Program::storedSections(const QString& key)
{
    QStringList sections;
    Dataset v(store, QStringLiteral("check"));
    v.setTableName(QStringLiteral("PevoViol"));
    v.setFilter({{QStringLiteral("REVKEY"), key}});
    v.open();
    for (v.first(); !v.eof(); v.next())
        sections << v.str(QStringLiteral("SECTION1_F"));
    sections.sort();
    return sections;
}

QStringList Program::said() const { return ui.kindsAndTexts(); }

bool Program::errorSaid() const
{
    for (const auto& m : ui.messages)
        if (m.kind.startsWith(QLatin1Char('E'), Qt::CaseInsensitive))
            return true;
    return false;
}

void enterSubject(Program& p)
{
    TfPevo& m = *p.main;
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
    press(Qt::Key_Tab);
    QVERIFY(!p.state.CurrentRevKey.isEmpty());

    // Review date, case number and gross revenue, each typed and left with Tab.
    QVERIFY(subject->dbeGeneralReviewDate->hasFocus());
    type(QStringLiteral("03052024"));
    press(Qt::Key_Tab);
    QVERIFY(subject->edGeneralCaseNum->hasFocus());
    type(QStringLiteral("ab12345678cd1234"));
    press(Qt::Key_Tab);
    QVERIFY(subject->dbeGeneralGrossRev->hasFocus());
    type(QStringLiteral("2500000"));
    press(Qt::Key_Tab);

    // Not a small business; the Norvik number; a case under the Brevan rules.
    click(subject->smallBusinessButtons->button(1));
    subject->dbeGeneralNrvNum->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("1234567"));
    click(subject->caseButtons->button(0));
    QVERIFY(subject->cbHistoryLU->hasFocus());
    QVERIFY(chooseScore(subject->cbHistoryLU, 10));
    QVERIFY(chooseScore(subject->cbOtherMattersLU, 0));
    QVERIFY(chooseScore(subject->cbCulpabilityLU, 0));
}

void enterViolations(Program& p, const QList<Entry>& entries)
{
    auto* list = qobject_cast<TfList*>(p.main->currentPage());
    QVERIFY(list);
    list->cxListGrid->setFocus(Qt::OtherFocusReason);
    for (const Entry& e : entries) {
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
}

void gradeRow(Program& p, int row, const QList<Entry>& entries)
{
    auto* criteria = qobject_cast<TfHHGSafetyCriteria*>(p.main->currentPage());
    QVERIFY(criteria);
    QTableView* grid = criteria->dbgCritViol;
    QVERIFY(moveGridTo(grid, row, TfHHGSafetyCriteria::ColPrimary));
    const QString section = grid->model()->index(row, TfHHGSafetyCriteria::ColPrimary).data().toString();
    const auto e = std::find_if(entries.begin(), entries.end(), [&](const Entry& x) { return x.section == section; });
    QVERIFY2(e != entries.end(), qPrintable(section));
    QCOMPARE(criteria->pcCriteria->currentIndex(), 0);
    QVERIFY2(chooseScore(criteria->comboCritCircumstances, e->circumstances), qPrintable(section));
    QVERIFY2(chooseScore(criteria->comboCritGravity, e->gravity), qPrintable(section));
}

int runTests(QObject& tests, int argc, char** argv)
{
    PevoApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    applyApplicationSettings(app);
    return QTest::qExec(&tests, argc, argv);
}

} // namespace pevo::test
