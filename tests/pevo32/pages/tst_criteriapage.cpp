// The violation criteria page over a real data folder made from the shipped tables, driven with
// keys and clicks as a user drives it; what the page stores is read back from the table file.

#include "DataModuleFixture.h"
#include "GridKeys.h"
#include "ModelTesters.h"

#include "calc/FineCalculation.h"
#include "data/Lookups.h"
#include "pages/HHGSafetyCriteria.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace pevo;

namespace {

// Every arranged assessment and all of its violations share this REVKEY, and Case filters the open
// tables on it.
const QString kKey = QStringLiteral("K0000000001");

// One violation as the list page leaves it: ungraded unless the test says otherwise.
struct Viol {
    // vkey fills both SECTION1_F and VKEY. stored() finds a violation by this key, so the
    // violations of one Case need distinct vkeys.
    QString vkey;
    QString type;
    QString critical = QStringLiteral("N");
    // Entries here replace any default of the same name that Case writes, because they are merged
    // in after the defaults.
    QVariantMap extra = {};
};

// Individual sets the IndividualCase flag and SingleIncident sets the SingleIncident flag;
// Ordinary sets neither.
enum class Kind { Ordinary, Individual, SingleIncident };

// One program run with an assessment open and the criteria page shown on it.
class Case : public test::DataModuleFixture {
public:
    // Builds the run in a fixed order. It starts the fixture, sets the case state, and writes the
    // Pevo row and the violation rows through separate Datasets. It then opens the data module's
    // own tables on kKey, and only after that builds and shows the page, so the page loads the
    // arranged rows.
    Case(const QList<Viol>& violations, Kind kind = Kind::Ordinary, const QString& caseType = QStringLiteral("F"))
    {
        start();
        Lookups lookups(dm);
        // The fatal gravity level is taken from the lookup tables; fatalGravity checks that it is
        // 60.
        state.FatalGravityScore = lookups.fatalGravityScore();
        state.flags.IndividualCase = kind == Kind::Individual;
        state.flags.SingleIncident = kind == Kind::SingleIncident;

        Dataset pevo(store, QStringLiteral("arrange"));
        pevo.setTableName(QStringLiteral("Pevo"));
        pevo.open();
        pevo.append();
        pevo.setValue(QStringLiteral("REVKEY"), kKey);
        pevo.setValue(QStringLiteral("NAME"), QStringLiteral("TEST CARRIER"));
        pevo.setValue(QStringLiteral("CASETYPE"), caseType);
        // An individual case is arranged with REVTYPE E, and every other kind with C.
        pevo.setValue(QStringLiteral("REVTYPE"), kind == Kind::Individual ? QStringLiteral("E") : QStringLiteral("C"));
        pevo.setValue(QStringLiteral("SOURCE"), QStringLiteral("U"));
        pevo.setValue(QStringLiteral("REVENUE"), 1'000'000);
        pevo.post();

        Dataset viol(store, QStringLiteral("arrange"));
        viol.setTableName(QStringLiteral("PevoViol"));
        viol.open();
        for (const Viol& v : violations) {
            viol.append();
            // FTCChecked is true exactly for the falsified types RKDL and EFTC, which matches what
            // falseToConceal expects the page to keep in step with VIOLTYPE. Statutory comes from
            // the lookups for the type.
            QVariantMap values{
                {QStringLiteral("REVKEY"), kKey},
                {QStringLiteral("SECTION1_F"), v.vkey},
                {QStringLiteral("VKEY"), v.vkey},
                {QStringLiteral("VIOLTYPE"), v.type},
                {QStringLiteral("CRITICAL"), v.critical},
                {QStringLiteral("DESCRIPTN"), QStringLiteral("Description of ") + v.vkey},
                {QStringLiteral("VIOLDSCV"), 1},
                {QStringLiteral("VIOLCHKD"), 20},
                {QStringLiteral("DOCUMENTED"), 1},
                {QStringLiteral("COMPLETE"), QStringLiteral("N")},
                {QStringLiteral("FINES"), -1},
                {QStringLiteral("Gravity_Fatal"), QStringLiteral("N")},
                {QStringLiteral("FTCChecked"), v.type == QLatin1String("RKDL") || v.type == QLatin1String("EFTC")},
                {QStringLiteral("222"), false},
                {QStringLiteral("Zero"), false},
                {QStringLiteral("Statutory"), lookups.isStatutory(v.type)}};
            // Every criterion starts at -1, meaning ungraded. FINES -1 likewise marks a penalty
            // still to be calculated, the value section222 and zeroNeedsNotes expect after a
            // reset.
            for (const char* f : {"HISTORY", "ECONOMIC", "KNOWL_RULE", "KNOWL_ACT", "GRAVITY_H_SN", "GRAVITY_SR",
                                  "GRAVITY_I", "HARM", "COMPENSATION", "Gravity", "CIRCUMSTANCES"})
                values.insert(QString::fromLatin1(f), -1);
            // Extra values are written last, so they override any default with the same field
            // name.
            for (auto it = v.extra.cbegin(); it != v.extra.cend(); ++it)
                values.insert(it.key(), it.value());
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                viol.setValue(it.key(), it.value());
            viol.post();
        }

        // The assessment open, as Open leaves it.
        state.CurrentRevKey = kKey;
        // The data module's tables are filtered to this assessment and tPevo is put in edit state
        // before the page is created.
        dm.tPevo.setFilter({{QStringLiteral("REVKEY"), kKey}});
        dm.tPevo.open();
        dm.tPevo.edit();
        dm.tPevoViol.setFilter({{QStringLiteral("REVKEY"), kKey}});
        dm.tPevoViol.open();

        page = std::make_unique<TfHHGSafetyCriteria>(dm);
        test::testModel(page->dbgCritViol->model());
        // A fixed size keeps the layout, and so which controls can be seen and clicked, the same
        // on every run.
        page->resize(877, 671);
        page->show();
        // The page must be the active window before keys sent with QTest reach its controls.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    // A field of a violation as stored in its table file.
    QVariant stored(const QString& vkey, const QString& field)
    {
        // A Dataset of its own reads what was written to the table, not the data module's open
        // copy.
        Dataset ds(store, QStringLiteral("check"));
        ds.setTableName(QStringLiteral("PevoViol"));
        ds.open();
        if (!ds.locate(QStringLiteral("VKEY"), vkey))
            return QStringLiteral("<no violation %1>").arg(vkey);
        return ds.value(field);
    }

    bool said(const QString& kind, const QString& text) const
    {
        for (const auto& m : ui.messages)
            if (m.kind == kind && m.text == text)
                return true;
        return false;
    }

    // Moves the grid's focus to a row and column with the arrow keys.
    void gridTo(int row, int column) { QVERIFY(test::moveGridTo(page->dbgCritViol, row, column)); }

    // Opens a drop-down with F4, moves to the line and takes it with Enter.
    static void choose(QComboBox* combo, int line)
    {
        // findData and findText give -1 when the value is not in the list, so the test stops here
        // instead of choosing nothing.
        QVERIFY(line >= 0);
        combo->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(combo, Qt::Key_F4);
        // F4 must drop the list down. Return on the list both takes the line and closes the list,
        // which is checked afterwards.
        QVERIFY(combo->view()->isVisible());
        QAbstractItemView* list = combo->view();
        // Moving the list's current line does not choose it; only the Return that follows commits
        // the choice.
        list->setCurrentIndex(combo->model()->index(line, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!combo->view()->isVisible());
    }
    // Finds the line by its item data, so callers pass the score itself rather than a position.
    static void chooseScore(QComboBox* combo, int score) { choose(combo, combo->findData(score)); }

    // Section 222 in the grid: F2 opens the cell's list.
    void choose222(int row, const QString& kind)
    {
        gridTo(row, TfHHGSafetyCriteria::Col222);
        QTest::keyClick(page->dbgCritViol, Qt::Key_F2);
        // The cell's editor has the focus (earlier editors may linger until deleted).
        auto* editor = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(editor);
        // The name check makes sure F2 opened the Section 222 list and not an editor lingering
        // from another cell.
        QCOMPARE(editor->objectName(), QStringLiteral("cb222Type"));
        choose(editor, editor->findText(kind));
    }

    // Zero Penalty in the grid: Space switches the check box.
    void toggleZero(int row)
    {
        gridTo(row, TfHHGSafetyCriteria::ColZero);
        // Each call toggles Zero, so calling it twice brings the box back to where it started.
        QTest::keyClick(page->dbgCritViol, Qt::Key_Space);
    }

    // Held by unique_ptr so that falseToConceal can close and destroy the page before the
    // calculation runs.
    std::unique_ptr<TfHHGSafetyCriteria> page;
};

// The \n\r pairs are part of the texts the page shows, and they must match exactly for said() to
// find them.
const QString kAskDeath = QStringLiteral("Did this violation contribute to death, severe injury,\n\r"
                                         "serious illness, or property destruction?");
const QString kServiceCenter = QStringLiteral("You must contact your Service Center to determine the\n\r"
                                              "appropriate penalty assessment for this violation.");
const QString kProof = QStringLiteral("Proof will be required. Please explain in the notes section.");
const QString kExplainZero = QStringLiteral("You must explain your reason for zero penalty in the notes section.");
const QString kStatutoryZero = QStringLiteral("Violation has a Statutory Minimum, and cannot be reduced to zero.");
const QString k222Refused = QStringLiteral("Section 222 is not applicable to Individual or Non-CR cases.");

} // namespace

Q_DECLARE_METATYPE(Kind)

class TstCriteriaPage : public QObject {
    Q_OBJECT
private slots:
    void section222_data();
    void section222();
    void zeroNeedsNotes_data();
    void zeroNeedsNotes();
    void fatalGravity_data();
    void fatalGravity();
    void clearingZeroRemovesUserMarker_data();
    void clearingZeroRemovesUserMarker();
    void falseToConceal_data();
    void falseToConceal();
    void progress_data();
    void progress();
    void keyboardChoice_data();
    void keyboardChoice();
    void tabsFollowTheType_data();
    void tabsFollowTheType();
    void pageCommandsKeepEachViolation_data();
    void pageCommandsKeepEachViolation();
    void extentLabels_data();
    void extentLabels();
};

void TstCriteriaPage::section222_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("zeroBefore");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("accepted");

    // Each Section 222 choice is accepted on an ordinary case and refused on an individual or
    // single-incident one. One row starts with Zero set, to see that the choice clears it.
    QTest::newRow("pattern, ungraded") << Kind::Ordinary << false << "Pattern of Violations" << true;
    QTest::newRow("strike replaces zero") << Kind::Ordinary << true << "2nd/3rd Strike" << true;
    QTest::newRow("individual case refused") << Kind::Individual << false << "Pattern of Violations" << false;
    QTest::newRow("single incident refused") << Kind::SingleIncident << false << "2nd/3rd Strike" << false;
}

void TstCriteriaPage::section222()
{
    QFETCH(Kind, kind);
    QFETCH(bool, zeroBefore);
    QFETCH(QString, choice);
    QFETCH(bool, accepted);
    const QString vkey = QStringLiteral("391.11(a)");
    // FINES 1234 is an already calculated amount, which an accepted choice must reset to -1.
    QVariantMap extra{{QStringLiteral("Zero"), zeroBefore}, {QStringLiteral("FINES"), 1234}};
    if (zeroBefore)
        extra.insert(QStringLiteral("ViolNotes"), QStringLiteral("(Reduced to zero by user)"));
    Case c({{vkey, QStringLiteral("NDRV"), QStringLiteral("Y"), extra}}, kind);

    c.choose222(0, choice);

    // The refusal error appears exactly when the choice is not accepted. A refused choice leaves
    // 222, 222Type and the grid cell empty.
    QCOMPARE(c.said(QStringLiteral("E"), k222Refused), !accepted);
    QCOMPARE(c.stored(vkey, QStringLiteral("222")).toBool(), accepted);
    QCOMPARE(c.stored(vkey, QStringLiteral("222Type")).toString(), accepted ? choice : QString());
    QCOMPARE(c.page->dbgCritViol->model()->index(0, TfHHGSafetyCriteria::Col222).data().toString(),
             accepted ? choice : QString());
    if (!accepted)
        return;
    // Complete with no criterion graded, its criteria out of reach, its penalty to be recalculated.
    QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("Y"));
    QCOMPARE(c.stored(vkey, QStringLiteral("Zero")).toBool(), false);
    QCOMPARE(c.stored(vkey, QStringLiteral("FINES")).toDouble(), -1.0);
    QVERIFY(!c.page->gbCircumstances->isEnabled());
    QVERIFY(!c.page->gbGravity->isEnabled());
    QVERIFY(!c.page->gbExtent->isEnabled());
    QVERIFY(!c.page->comboCritGravity->isEnabled());
    // With the only violation complete, the bar reads 100.
    QCOMPARE(c.page->pbCompleted->value(), 100);
    // The notes caption is not highlighted, because Zero was cleared.
    QVERIFY(!c.page->notesCaptionBlue());

    // Taking Section 222 away gives the criteria back and the violation is no longer complete.
    c.choose222(0, QString());
    QCOMPARE(c.stored(vkey, QStringLiteral("222")).toBool(), false);
    QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("N"));
    QVERIFY(c.page->gbGravity->isEnabled());
    QCOMPARE(c.page->pbCompleted->value(), 0);
}

void TstCriteriaPage::zeroNeedsNotes_data()
{
    QTest::addColumn<QString>("vkey");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("refused");

    // Record keeping and graded safety violations may be reduced to zero. The statutory-minimum
    // type NINS is refused, and its row carries no notes.
    QTest::newRow("record keeping") << "382.401(a)"
                                    << "RKCL"
                                    << "Driver was in hospital" << false;
    QTest::newRow("graded safety") << "391.11(a)"
                                   << "NDRV"
                                   << "x" << false;
    QTest::newRow("statutory minimum") << "387.7(a)"
                                       << "NINS" << QString() << true;
}

void TstCriteriaPage::zeroNeedsNotes()
{
    QFETCH(QString, vkey);
    QFETCH(QString, type);
    QFETCH(QString, notes);
    QFETCH(bool, refused);
    // The violation starts graded, with Section 222 set and a calculated fine, so switching Zero
    // on must clear both 222 and the fine.
    Case c({{vkey,
             type,
             QStringLiteral("N"),
             {{QStringLiteral("CIRCUMSTANCES"), 0},
              {QStringLiteral("Gravity"), 10},
              {QStringLiteral("FINES"), 900},
              {QStringLiteral("222"), true},
              {QStringLiteral("222Type"), QStringLiteral("Pattern of Violations")}}}});

    c.toggleZero(0);

    // The fine is reset whether Zero was accepted or refused.
    QCOMPARE(c.stored(vkey, QStringLiteral("FINES")).toDouble(), -1.0);
    if (refused) {
        QVERIFY(c.said(QStringLiteral("E"), kStatutoryZero));
        QCOMPARE(c.stored(vkey, QStringLiteral("Zero")).toBool(), false);
        // After a refusal the grid's check box reads unchecked again.
        QCOMPARE(c.page->dbgCritViol->model()->index(0, TfHHGSafetyCriteria::ColZero).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        QVERIFY(!c.page->notesCaptionBlue());
        return;
    }
    QVERIFY(c.said(QStringLiteral("W"), kExplainZero));
    QCOMPARE(c.stored(vkey, QStringLiteral("Zero")).toBool(), true);
    QCOMPARE(c.stored(vkey, QStringLiteral("222")).toBool(), false);
    QCOMPARE(c.stored(vkey, QStringLiteral("222Type")).toString(), QString());
    QVERIFY(c.page->notesCaptionBlue());
    QVERIFY(!c.page->gbGravity->isEnabled());
    // Graded or not, a Zero violation waits for its reason.
    QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("N"));
    QCOMPARE(c.page->pbCompleted->value(), 0);

    // The typed reason is saved straight away, and a non-empty note is enough to complete the
    // violation.
    QTest::keyClicks(c.page->dbmViolNotes, notes);
    QCOMPARE(c.stored(vkey, QStringLiteral("ViolNotes")).toString(), notes);
    QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("Y"));
    QCOMPARE(c.page->pbCompleted->value(), 100);

    // Emptying the notes again takes the mark away.
    for (int i = 0; i < notes.size(); ++i)
        QTest::keyClick(c.page->dbmViolNotes, Qt::Key_Backspace);
    // With the notes emptied, the Zero violation is incomplete again.
    QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("N"));
}

void TstCriteriaPage::fatalGravity_data()
{
    QTest::addColumn<QString>("vkey");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("critical");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");

    // The HM type HLOA is asked the death question and gets the proof note whatever the answer. A
    // critical safety violation gets the proof note but is not asked.
    QTest::newRow("HM severe, yes") << "397.5(a)"
                                    << "HLOA"
                                    << "N" << true << true;
    QTest::newRow("HM severe, no") << "397.5(a)"
                                   << "HLOA"
                                   << "N" << false << true;
    QTest::newRow("safety, critical") << "391.11(a)"
                                      << "NDRV"
                                      << "Y" << true << false;
}

void TstCriteriaPage::fatalGravity()
{
    QFETCH(QString, vkey);
    QFETCH(QString, type);
    QFETCH(QString, critical);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    Case c({{vkey, type, critical, {{QStringLiteral("CIRCUMSTANCES"), 0}}}});
    // The scripted answer is used only by the rows where the question is asked.
    c.ui.answers << answer;
    QCOMPARE(c.state.FatalGravityScore, 60);

    // 60 is the fatal level in every row.
    Case::chooseScore(c.page->comboCritGravity, 60);

    QCOMPARE(c.stored(vkey, QStringLiteral("Gravity")).toInt(), 60);
    QCOMPARE(c.stored(vkey, QStringLiteral("Gravity_Fatal")).toString(), QStringLiteral("Y"));
    // The proof note comes in every row; the service-center note comes only after a yes to the
    // question.
    QVERIFY(c.said(QStringLiteral("I"), kProof));
    QCOMPARE(c.said(QStringLiteral("ask:W"), kAskDeath), asked);
    QCOMPARE(c.said(QStringLiteral("I"), kServiceCenter), asked && answer);
    QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("Y"));

    // Any other level afterwards is not fatal.
    c.ui.clear();
    // The second level is 70 where the violation is critical and 20 otherwise. Either way
    // Gravity_Fatal goes back to N and no message appears.
    const int other = critical == QLatin1String("Y") ? 70 : 20;
    Case::chooseScore(c.page->comboCritGravity, other);
    QCOMPARE(c.stored(vkey, QStringLiteral("Gravity")).toInt(), other);
    QCOMPARE(c.stored(vkey, QStringLiteral("Gravity_Fatal")).toString(), QStringLiteral("N"));
    QVERIFY(c.ui.messages.isEmpty());
    QCOMPARE(c.page->comboCritGravity->currentData().toInt(), other);
}

void TstCriteriaPage::clearingZeroRemovesUserMarker_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("whileZero");
    QTest::addColumn<QString>("afterClearing");

    // Switching Zero on turns an existing reduction marker into the user marker. Switching it off
    // removes one user marker, even inside a reason, and leaves the text around it in place, which
    // is why the middle row ends with two spaces.
    QTest::newRow("reduction marker") << "(Reduced to zero by Pevo)"
                                      << "(Reduced to zero by user)"
                                      << "";
    QTest::newRow("user marker in a reason") << "Sold the truck (Reduced to zero by user) in May"
                                             << "Sold the truck (Reduced to zero by user) in May"
                                             << "Sold the truck  in May";
    QTest::newRow("first of two markers") << "(Reduced to zero by user)(Reduced to zero by user)"
                                          << "(Reduced to zero by user)(Reduced to zero by user)"
                                          << "(Reduced to zero by user)";
}

void TstCriteriaPage::clearingZeroRemovesUserMarker()
{
    QFETCH(QString, notes);
    QFETCH(QString, whileZero);
    QFETCH(QString, afterClearing);
    const QString vkey = QStringLiteral("383.21(a)");
    Case c({{vkey, QStringLiteral("NDRV"), QStringLiteral("N"), {{QStringLiteral("ViolNotes"), notes}}}});

    c.toggleZero(0);
    QCOMPARE(c.stored(vkey, QStringLiteral("Zero")).toBool(), true);
    QCOMPARE(c.stored(vkey, QStringLiteral("ViolNotes")).toString(), whileZero);
    QCOMPARE(c.page->dbmViolNotes->toPlainText(), whileZero);
    // With notes present while Zero is on, the violation is complete at once.
    QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("Y"));

    c.toggleZero(0);
    QCOMPARE(c.stored(vkey, QStringLiteral("Zero")).toBool(), false);
    QCOMPARE(c.stored(vkey, QStringLiteral("ViolNotes")).toString(), afterClearing);
    QCOMPARE(c.page->dbmViolNotes->toPlainText(), afterClearing);
    QCOMPARE(c.stored(vkey, QStringLiteral("FINES")).toDouble(), -1.0);
    QVERIFY(!c.page->notesCaptionBlue());
    // Clearing Zero also resets the fine and takes the completion mark away.
    QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("N"));
}

void TstCriteriaPage::falseToConceal_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("vkey");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("switched");

    QTest::newRow("records to falsified") << Kind::Ordinary << "382.401(a)"
                                          << "RKCL"
                                          << "RKDL";
    QTest::newRow("falsified to records") << Kind::Ordinary << "390.35"
                                          << "RKDL"
                                          << "RKCL";
    QTest::newRow("individual record") << Kind::Individual << "382.401(a)"
                                       << "EDRK"
                                       << "EFTC";
    QTest::newRow("individual falsified") << Kind::Individual << "382.401(a)"
                                          << "EFTC"
                                          << "EDRK";
}

void TstCriteriaPage::falseToConceal()
{
    QFETCH(Kind, kind);
    QFETCH(QString, vkey);
    QFETCH(QString, type);
    QFETCH(QString, switched);
    // Clicking the deliberate box swaps between paired record types: RKCL and RKDL in ordinary
    // cases, EDRK and EFTC in individual ones. The individual rows also use case type E.
    Case c({{vkey,
             type,
             QStringLiteral("N"),
             {{QStringLiteral("CIRCUMSTANCES"), 0},
              {QStringLiteral("Gravity"), 10},
              {QStringLiteral("COMPLETE"), QStringLiteral("Y")}}}},
           kind, kind == Kind::Individual ? QStringLiteral("E") : QStringLiteral("F"));
    // falsified tells whether the type switched to is one of the falsified types. The box starts
    // in the opposite state and ends matching it.
    const bool falsified = switched == QLatin1String("RKDL") || switched == QLatin1String("EFTC");
    QVERIFY(c.page->RzcbDeliberate->isEnabled());
    QCOMPARE(c.page->RzcbDeliberate->isChecked(), !falsified);

    QTest::mouseClick(c.page->RzcbDeliberate, Qt::LeftButton);

    QCOMPARE(c.stored(vkey, QStringLiteral("VIOLTYPE")).toString(), switched);
    QCOMPARE(c.stored(vkey, QStringLiteral("FTCChecked")).toBool(), falsified);
    QCOMPARE(c.page->RzcbDeliberate->isChecked(), falsified);
    QCOMPARE(c.page->dbgCritViol->model()->index(0, TfHHGSafetyCriteria::ColType).data().toString(), switched);

    // The calculation now charges the range of the other type.
    c.page->close();
    c.page.reset();
    CalculateAssessmentFines(c.dm);
    Lookups lookups(c.dm);
    // MinFine and MaxFine come from the PERREG low (L) and high (H) amounts of the new type. The
    // final check makes sure the two types' high amounts differ, so a charge at the old type's
    // range could not pass.
    QCOMPARE(c.stored(vkey, QStringLiteral("MinFine")).toDouble(),
             lookups.amount(switched, QStringLiteral("PERREG"), QStringLiteral("L")).value());
    QCOMPARE(c.stored(vkey, QStringLiteral("MaxFine")).toDouble(),
             lookups.amount(switched, QStringLiteral("PERREG"), QStringLiteral("H")).value());
    QVERIFY(lookups.amount(switched, QStringLiteral("PERREG"), QStringLiteral("H"))
            != lookups.amount(type, QStringLiteral("PERREG"), QStringLiteral("H")));
}

void TstCriteriaPage::progress_data()
{
    QTest::addColumn<QStringList>("complete");
    QTest::addColumn<int>("shown");

    // The bar shows the whole percent of complete violations, cut down rather than rounded: 2 of 3
    // gives 66, not 67.
    QTest::newRow("2 of 3") << QStringList{"Y", "N", "Y"} << 66;
    QTest::newRow("1 of 3") << QStringList{"N", "Y", "N"} << 33;
    QTest::newRow("none") << QStringList{"N", "N", "N"} << 0;
    QTest::newRow("all") << QStringList{"Y", "Y", "Y"} << 100;
}

void TstCriteriaPage::progress()
{
    QFETCH(QStringList, complete);
    QFETCH(int, shown);
    const QStringList keys{QStringLiteral("383.21(a)"), QStringLiteral("383.23(a)"), QStringLiteral("383.37(a)")};
    QList<Viol> violations;
    for (int i = 0; i < keys.size(); ++i) {
        // A complete violation is given graded Circumstances and Gravity, so its mark agrees with
        // its grades.
        const bool graded = complete[i] == QLatin1String("Y");
        violations << Viol{keys[i],
                           QStringLiteral("NDRV"),
                           QStringLiteral("N"),
                           {{QStringLiteral("CIRCUMSTANCES"), graded ? 0 : -1},
                            {QStringLiteral("Gravity"), graded ? 10 : -1},
                            {QStringLiteral("COMPLETE"), complete[i]}}};
    }
    Case c(violations);
    QCOMPARE(c.page->pbCompleted->value(), shown);

    // Visiting every violation keeps the marks and the bar as they are.
    for (int row = 0; row < keys.size(); ++row)
        c.gridTo(row, TfHHGSafetyCriteria::ColPrimary);
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(c.stored(keys[i], QStringLiteral("COMPLETE")).toString(), complete[i]);
    // Visiting every row recalculated nothing; the bar reads the same percentage as before.
    QCOMPARE(c.page->pbCompleted->value(), shown);
}

void TstCriteriaPage::keyboardChoice_data()
{
    QTest::addColumn<QString>("vkey");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("caseType");

    QTest::newRow("safety") << "391.11(a)"
                            << "NDRV"
                            << "F";
    QTest::newRow("household goods") << "371.111"
                                     << "GEST"
                                     << "G";
}

void TstCriteriaPage::keyboardChoice()
{
    QFETCH(QString, vkey);
    QFETCH(QString, type);
    QFETCH(QString, caseType);
    // Three violations, the one graded here first; the other two stay ungraded.
    Case c({{vkey, type},
            {QStringLiteral("392.2"), QStringLiteral("NDRV")},
            {QStringLiteral("395.8(a)"), QStringLiteral("RKCL")}},
           Kind::Ordinary, caseType);
    // Household-goods types begin with G and are graded on tab 1; all other types use tab 0.
    const bool hhg = type.startsWith(QLatin1Char('G'));
    TfHHGSafetyCriteria& p = *c.page;
    QCOMPARE(p.pcCriteria->currentIndex(), hhg ? 1 : 0);

    QComboBox* circumstances = hhg ? p.comboCritCircumstancesHHG : p.comboCritCircumstances;
    // Circumstances 10 asks for an explanation in the notes.
    Case::chooseScore(circumstances, 10);
    QCOMPARE(c.stored(vkey, QStringLiteral("CIRCUMSTANCES")).toInt(), 10);
    QVERIFY(c.said(QStringLiteral("W"), QStringLiteral("Please explain the circumstances in the notes section.")));
    // The focus moved on to the next criterion, whose list F4 drops down.
    QComboBox* next = hhg ? p.comboCritHarm : p.comboCritGravity;
    QVERIFY(next->hasFocus());
    QTest::keyClick(next, Qt::Key_F4);
    QVERIFY(next->view()->isVisible());
    next->view()->setCurrentIndex(next->model()->index(next->findData(hhg ? 25 : 20), 0));
    QTest::keyClick(next->view(), Qt::Key_Return);
    QCOMPARE(c.stored(vkey, hhg ? QStringLiteral("HARM") : QStringLiteral("Gravity")).toInt(), hhg ? 25 : 20);
    // Household goods has a third criterion, Compensation, so the violation is not complete until
    // that is chosen too.
    if (hhg) {
        QVERIFY(p.comboCritCompensation->hasFocus());
        QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("N"));
        Case::chooseScore(p.comboCritCompensation, -10);
        QCOMPARE(c.stored(vkey, QStringLiteral("COMPENSATION")).toInt(), -10);
    }
    QCOMPARE(c.stored(vkey, QStringLiteral("COMPLETE")).toString(), QStringLiteral("Y"));
    // One of three violations complete shows 33.
    QCOMPARE(p.pbCompleted->value(), 33);

    // Tab leaves the list for the next control.
    QWidget* last = hhg ? static_cast<QWidget*>(p.comboCritCompensation) : p.comboCritGravity;
    last->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    QVERIFY(!last->hasFocus());

    // Arrow keys on a closed list open it rather than change the grade.
    c.ui.clear();
    circumstances->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(circumstances, Qt::Key_Down);
    QVERIFY(circumstances->view()->isVisible());
    // Escape closes the list without changing the grade or raising a message.
    QTest::keyClick(circumstances->view(), Qt::Key_Escape);
    QCOMPARE(c.stored(vkey, QStringLiteral("CIRCUMSTANCES")).toInt(), 10);
    QVERIFY(c.ui.messages.isEmpty());

    // A second violation graded the same way: 2 of 3 complete.
    c.gridTo(1, TfHHGSafetyCriteria::ColPrimary);
    // The second violation is the safety type NDRV, so the page returns to tab 0 even in the
    // household-goods row.
    QCOMPARE(p.pcCriteria->currentIndex(), 0);
    Case::chooseScore(p.comboCritCircumstances, 0);
    QVERIFY(p.comboCritGravity->hasFocus());
    Case::chooseScore(p.comboCritGravity, 10);
    QCOMPARE(c.stored(QStringLiteral("392.2"), QStringLiteral("COMPLETE")).toString(), QStringLiteral("Y"));
    // Two of three complete shows 66.
    QCOMPARE(p.pbCompleted->value(), 66);
}

void TstCriteriaPage::tabsFollowTheType_data()
{
    QTest::addColumn<QString>("firstType");
    QTest::addColumn<QString>("secondType");

    QTest::newRow("safety then household goods") << "NDRV"
                                                 << "GEST";
    QTest::newRow("household goods then HM") << "GDOC"
                                             << "HLOA";
}

void TstCriteriaPage::tabsFollowTheType()
{
    QFETCH(QString, firstType);
    QFETCH(QString, secondType);
    // Case type X is neither F nor G, so the tab shown depends only on each violation's type.
    Case c({{QStringLiteral("371.111"), firstType}, {QStringLiteral("397.5(a)"), secondType}}, Kind::Ordinary,
           QStringLiteral("X"));
    TfHHGSafetyCriteria& p = *c.page;
    const int first = firstType.startsWith(QLatin1Char('G')) ? 1 : 0;
    QCOMPARE(p.pcCriteria->currentIndex(), first);
    QCOMPARE(p.dbmDescription->toPlainText(), QStringLiteral("Description of 371.111"));

    // The user cannot turn the tab.
    QTabBar* bar = p.pcCriteria->tabBar();
    // Clicking the other tab leaves the index where it was.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1 - first).center());
    QCOMPARE(p.pcCriteria->currentIndex(), first);

    // Moving to the second violation turns the tab and changes the description and the category
    // list, and the list stays disabled.
    c.gridTo(1, TfHHGSafetyCriteria::ColPrimary);
    QCOMPARE(p.pcCriteria->currentIndex(), 1 - first);
    QCOMPARE(p.dbmDescription->toPlainText(), QStringLiteral("Description of 397.5(a)"));
    QCOMPARE(p.comboListCritCat->currentData().toString(), secondType);
    QVERIFY(!p.comboListCritCat->isEnabled());
}

void TstCriteriaPage::pageCommandsKeepEachViolation_data()
{
    QTest::addColumn<int>("focused");

    QTest::newRow("second focused") << 1;
    QTest::newRow("third focused") << 2;
}

// The Fine command restricts and walks the violations while this page still holds one in edit
// state: no violation may take another's values.
void TstCriteriaPage::pageCommandsKeepEachViolation()
{
    QFETCH(int, focused);
    const QStringList keys{QStringLiteral("383.21(a)"), QStringLiteral("383.23(a)"), QStringLiteral("383.37(a)")};
    // Three violations of different types; only the focused one gets graded.
    Case c({{keys[0], QStringLiteral("NDRV")}, {keys[1], QStringLiteral("RKCL")}, {keys[2], QStringLiteral("NHOS")}});
    c.gridTo(focused, TfHHGSafetyCriteria::ColPrimary);
    Case::chooseScore(c.page->comboCritCircumstances, 0);

    // Re-filtering and walking the data module's table while the page still holds a row in edit
    // repeats the Fine command's steps. No row may come out without its VKEY.
    Dataset& v = c.dm.tPevoViol;
    v.setFilter({{QStringLiteral("REVKEY"), kKey}});
    for (v.first(); !v.eof(); v.next())
        QVERIFY(!v.str(QStringLiteral("VKEY")).isEmpty());

    const QStringList types{QStringLiteral("NDRV"), QStringLiteral("RKCL"), QStringLiteral("NHOS")};
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(c.stored(keys[i], QStringLiteral("VIOLTYPE")).toString(), types[i]);
        // Each violation keeps its own type, and Circumstances 0 lands only on the focused one;
        // the others stay at -1.
        QCOMPARE(c.stored(keys[i], QStringLiteral("CIRCUMSTANCES")).toInt(), i == focused ? 0 : -1);
    }
}

void TstCriteriaPage::extentLabels_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("discovered");
    QTest::addColumn<int>("checked");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("label");

    // The percent is discovered over checked, rounded half to even: 19/200 = 9.5 and 21/200 = 10.5
    // both show 10 and count as High, while 9/95 shows 9. One of one is High in an ordinary case
    // but Low with its own wording in the other kinds. With 2 checked an individual case is High
    // again.
    QTest::newRow("low") << Kind::Ordinary << 1 << 20 << "5"
                         << "(Low / < 10%)";
    QTest::newRow("just high") << Kind::Ordinary << 1 << 10 << "10"
                               << "(High / >= 10%)";
    QTest::newRow("9.5 to even 10") << Kind::Ordinary << 19 << 200 << "10"
                                    << "(High / >= 10%)";
    QTest::newRow("10.5 to even 10") << Kind::Ordinary << 21 << 200 << "10"
                                     << "(High / >= 10%)";
    QTest::newRow("below ten") << Kind::Ordinary << 9 << 95 << "9"
                               << "(Low / < 10%)";
    QTest::newRow("1 of 1 ordinary") << Kind::Ordinary << 1 << 1 << "100"
                                     << "(High / >= 10%)";
    QTest::newRow("1 of 1 individual") << Kind::Individual << 1 << 1 << "100"
                                       << "(Low / 1 of 1 for Individual case)";
    QTest::newRow("1 of 1 single incident") << Kind::SingleIncident << 1 << 1 << "100"
                                            << "(Low / 1 of 1 for Single Incident case)";
    QTest::newRow("2 checked, individual") << Kind::Individual << 1 << 2 << "50"
                                           << "(High / >= 10%)";
}

void TstCriteriaPage::extentLabels()
{
    QFETCH(Kind, kind);
    QFETCH(int, discovered);
    QFETCH(int, checked);
    QFETCH(QString, percent);
    QFETCH(QString, label);
    // The first violation keeps the default 1 discovered of 20 checked. The second carries the
    // row's numbers and is the one visited.
    Case c({{QStringLiteral("383.21(a)"), QStringLiteral("NDRV")},
            {QStringLiteral("383.23(a)"),
             QStringLiteral("NDRV"),
             QStringLiteral("N"),
             {{QStringLiteral("VIOLDSCV"), discovered}, {QStringLiteral("VIOLCHKD"), checked}}}},
           kind);
    c.gridTo(1, TfHHGSafetyCriteria::ColPrimary);
    QCOMPARE(c.page->lDiscovered->text(), QString::number(discovered));
    QCOMPARE(c.page->lChecked->text(), QString::number(checked));
    QCOMPARE(c.page->lPercent->text(), percent);
    QCOMPARE(c.page->lExtent->text(), label);
}

// The full-application main is needed because the page is shown and driven with keys and mouse
// clicks.
QTEST_MAIN(TstCriteriaPage)
#include "tst_criteriapage.moc"
