// The criteria editor's rules over real criterion tables made from the shipped data: the totals
// follow each saved edit, invalid edits are refused before anything is saved, and what is saved
// reaches the data module's readers and the calculation at once.

#include "CalcFixture.h"
#include "DataModuleFixture.h"

#include "rules/CriteriaEditing.h"
#include "schema/ReferenceFields.h"
#include "tables/DatasetModel.h"
#include "tables/TableStore.h"

#include <QSqlQuery>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

namespace {

namespace C = fields::Criterion;

// The editor's view of one grid, as its window makes it: cells checked, then saved as soon as
// they are edited.
struct GridModel {
    // Shows two columns, Text then Score, over the editor's dataset for that grid. Every error the
    // model reports is collected in errors.
    GridModel(CriteriaEditing& editing, int index)
        : model(editing.grid(index),
                {{QString::fromLatin1(C::Text), QString(), true, true},
                 {QString::fromLatin1(C::Score), QString(), true, true}}),
          m_editing(editing), m_index(index)
    {
        model.onError = [this](const QString& message) { errors << message; };
    }
    // Row of the grid's highest score.
    int highestRow() const
    {
        // Starts at row 0 and moves only on a strictly higher score, so the first of tied rows
        // wins; an empty grid gives 0.
        int best = 0;
        for (int r = 1; r < model.rowCount(); ++r)
            if (model.index(r, 1).data().toInt() > model.index(best, 1).data().toInt())
                best = r;
        return best;
    }
    bool set(int row, int column, const QVariant& value)
    {
        // Each edit is checked by editProblem first. A refused value is recorded and never reaches
        // the model, so nothing is saved.
        if (const QString problem = m_editing.editProblem(m_index, model.fieldOf(column), value); !problem.isEmpty()) {
            errors << problem;
            return false;
        }
        return model.setData(model.index(row, column), value);
    }

    DatasetModel model;
    QStringList errors;

private:
    CriteriaEditing& m_editing;
    int m_index;
};

// Index in CriteriaEditing::grids() of the grid for a table and criterion, or -1. The empty
// default criterion matches only grids whose criterion is empty.
int gridOf(const QString& table, const QString& criterion = {})
{
    const QList<CriterionGrid>& all = CriteriaEditing::grids();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].table == table && all[i].criterion == criterion)
            return i;
    return -1;
}

int storedScore(TableStore& store, const QString& table, const QString& text)
{
    // A parameterized lookup by Text. -999 stands for a missing row, so comparing it against a
    // real score fails.
    QSqlQuery q = store.exec(QStringLiteral("select Score from %1 where Text = ?").arg(table), {text});
    return q.next() ? q.value(0).toInt() : -999;
}

} // namespace

class TstCriteriaEditing : public QObject {
    Q_OBJECT
private slots:
    void gridsShowTheirRowsOnly();
    void raisingHighestHistoryRaisesViolatorMax();
    void savedScoreUpdatesItsTotals_data();
    void savedScoreUpdatesItsTotals();
    void hhgTotalsUseSafetyCircumstances();
    void invalidEditRefused_data();
    void invalidEditRefused();
    void calculationUsesEditedScore();
};

void TstCriteriaEditing::gridsShowTheirRowsOnly()
{
    DataModuleFixture f;
    f.start();
    CriteriaEditing editing(f.store);
    QCOMPARE(int(CriteriaEditing::grids().size()), 8);
    // The two HHGCrit grids split the table by criterion.
    Dataset& harm = editing.grid(gridOf(QStringLiteral("HHGCrit"), QStringLiteral("M")));
    Dataset& compensation = editing.grid(gridOf(QStringLiteral("HHGCrit"), QStringLiteral("P")));
    QVERIFY(harm.recordCount() > 0 && compensation.recordCount() > 0);
    // The counts of the two criterion grids add up to the whole HHGCrit table, and every row of
    // the M grid carries criterion M.
    QCOMPARE(harm.recordCount() + compensation.recordCount(), f.count(QStringLiteral("HHGCrit")));
    for (bool more = harm.first(); more; more = harm.next())
        QCOMPARE(harm.str(fields::HHGCrit::Criterion), QStringLiteral("M"));
    // A grid without a criterion shows its whole table.
    QCOMPARE(editing.grid(gridOf(QStringLiteral("HistoryLU"))).recordCount(), f.count(QStringLiteral("HistoryLU")));
}

void TstCriteriaEditing::raisingHighestHistoryRaisesViolatorMax()
{
    DataModuleFixture f;
    f.start();
    CriteriaEditing editing(f.store);
    const ScoreTotals before = editing.totals(TotalKind::Violator);
    GridModel history(editing, gridOf(QStringLiteral("HistoryLU")));
    // The highest row is raised so the change moves Violator's Max by the same 5, while Min stays
    // put.
    const int row = history.highestRow();
    const int score = history.model.index(row, 1).data().toInt();

    QVERIFY(history.set(row, 1, score + 5));

    const ScoreTotals after = editing.totals(TotalKind::Violator);
    QCOMPARE(after.max.toInt(), before.max.toInt() + 5);
    QCOMPARE(after.min, before.min);
    QCOMPARE(storedScore(f.store, QStringLiteral("HistoryLU"), history.model.index(row, 0).data().toString()),
             score + 5);
    QVERIFY(history.errors.isEmpty());
}

void TstCriteriaEditing::savedScoreUpdatesItsTotals_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QList<int>>("raised"); // totals whose Max goes up by one, as TotalKind values
    // Raised totals are kept as the int of their TotalKind to match the loops over kinds 0 to 2 in
    // the test slot.
    const int violator = int(TotalKind::Violator);
    const int hhg = int(TotalKind::HHGViolation);
    const int other = int(TotalKind::OtherViolation);
    QTest::newRow("History") << "HistoryLU"
                             << "" << QList<int>{violator};
    QTest::newRow("Other Matters") << "OtherMattersLU"
                                   << "" << QList<int>{violator};
    QTest::newRow("Culpability") << "CulpabilityLU"
                                 << "" << QList<int>{violator};
    QTest::newRow("HHG Compensation") << "HHGCrit"
                                      << "P" << QList<int>{hhg};
    QTest::newRow("HHG Harm") << "HHGCrit"
                              << "M" << QList<int>{hhg};
    QTest::newRow("Gravity") << "GravityLU"
                             << "" << QList<int>{other};
    QTest::newRow("Extent") << "ExtentLU"
                            << "" << QList<int>{other};
    // Circumstances feeds two totals, so one saved edit raises both and fires totalsChanged twice.
    QTest::newRow("Circumstances") << "CircumstancesLU"
                                   << "" << QList<int>{hhg, other};
}

void TstCriteriaEditing::savedScoreUpdatesItsTotals()
{
    QFETCH(QString, table);
    QFETCH(QString, criterion);
    QFETCH(QList<int>, raised);
    DataModuleFixture f;
    f.start();
    CriteriaEditing editing(f.store);
    int told = 0;
    // Counts totalsChanged calls; the row expects one call per total that rises.
    editing.totalsChanged = [&told] { ++told; };
    QList<ScoreTotals> before;
    // All three totals are read before the edit so the test can also check that the others stay
    // unchanged.
    for (int k = 0; k < 3; ++k)
        before << editing.totals(TotalKind(k));

    GridModel grid(editing, gridOf(table, criterion));
    const int row = grid.highestRow();
    QVERIFY(grid.set(row, 1, grid.model.index(row, 1).data().toInt() + 1));

    QCOMPARE(told, int(raised.size()));
    for (int k = 0; k < 3; ++k) {
        const ScoreTotals now = editing.totals(TotalKind(k));
        QCOMPARE(now.max.toInt(), before[k].max.toInt() + (raised.contains(k) ? 1 : 0));
        QCOMPARE(now.min, before[k].min);
    }
}

void TstCriteriaEditing::hhgTotalsUseSafetyCircumstances()
{
    DataModuleFixture f;
    f.start();
    CriteriaEditing editing(f.store);
    const ScoreTotals before = editing.totals(TotalKind::HHGViolation);
    // The household-goods circumstances list is not part of the household-goods totals.
    f.store.exec(QStringLiteral("update CircumstancesHHGLU set Score = Score + 100"));
    editing.recompute(TotalKind::HHGViolation);
    QCOMPARE(editing.totals(TotalKind::HHGViolation).max, before.max);
    f.store.exec(QStringLiteral("update CircumstancesLU set Score = Score + 100"));
    editing.recompute(TotalKind::HHGViolation);
    // Adding 100 to every CircumstancesLU row moves both Max and Min by 100.
    QCOMPARE(editing.totals(TotalKind::HHGViolation).max.toInt(), before.max.toInt() + 100);
    QCOMPARE(editing.totals(TotalKind::HHGViolation).min.toInt(), before.min.toInt() + 100);
}

void TstCriteriaEditing::invalidEditRefused_data()
{
    QTest::addColumn<int>("column"); // 0 Text, 1 Score
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("taken");
    // A score must be a whole number within a signed 16-bit field (-32768 to 32767). Text must be
    // non-blank and at most 120 characters.
    QTest::newRow("word as score") << 1 << QVariant("abc") << false;
    QTest::newRow("fraction") << 1 << QVariant("12.5") << false;
    QTest::newRow("exponent") << 1 << QVariant("1e3") << false;
    QTest::newRow("above the field") << 1 << QVariant("32768") << false;
    QTest::newRow("below the field") << 1 << QVariant("-32769") << false;
    QTest::newRow("empty score") << 1 << QVariant("") << false;
    QTest::newRow("empty text") << 0 << QVariant("") << false;
    QTest::newRow("blank text") << 0 << QVariant("   ") << false;
    QTest::newRow("text too long") << 0 << QVariant(QString(121, QLatin1Char('x'))) << false;
    QTest::newRow("largest score") << 1 << QVariant("32767") << true;
    QTest::newRow("negative score") << 1 << QVariant("-3") << true;
    QTest::newRow("new wording") << 0 << QVariant("Some history") << true;
}

void TstCriteriaEditing::invalidEditRefused()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, taken);
    DataModuleFixture f;
    f.start();
    CriteriaEditing editing(f.store);
    const ScoreTotals totals = editing.totals(TotalKind::Violator);
    GridModel history(editing, gridOf(QStringLiteral("HistoryLU")));
    const int row = history.highestRow();
    const QString text = history.model.index(row, 0).data().toString();
    const int score = history.model.index(row, 1).data().toInt();

    QCOMPARE(history.set(row, column, value), taken);

    // A refusal reports exactly one error, and an accepted edit reports none.
    QCOMPARE(history.errors.size(), taken ? 0 : 1);
    // Either way the grid is back in Browse with no edit pending.
    QCOMPARE(editing.grid(gridOf(QStringLiteral("HistoryLU"))).state(), Dataset::State::Browse);
    // An accepted text edit changes the text the row is found by, so the stored score is looked up
    // under the new text.
    const QString storedText = column == 0 && taken ? value.toString() : text;
    const int expectedScore = column == 1 && taken ? value.toInt() : score;
    QCOMPARE(storedScore(f.store, QStringLiteral("HistoryLU"), storedText), expectedScore);
    // The grid shows what is stored (the rows are in score order, so a new score may move its row).
    int shown = -1;
    for (int r = 0; r < history.model.rowCount(); ++r)
        if (history.model.index(r, 0).data().toString() == storedText)
            shown = r;
    QVERIFY(shown >= 0);
    QCOMPARE(history.model.index(shown, 1).data().toInt(), expectedScore);
    if (!taken) {
        QCOMPARE(editing.totals(TotalKind::Violator).max, totals.max);
        // The refused value is not left behind for the next move to save.
        editing.grid(gridOf(QStringLiteral("HistoryLU"))).first();
        QCOMPARE(storedScore(f.store, QStringLiteral("HistoryLU"), text), score);
    }
}

void TstCriteriaEditing::calculationUsesEditedScore()
{
    // One violation of 1 discovered in 20 checked: "Low" extent.
    CalcFolder folder;
    const QString key = QStringLiteral("K0000000001");
    folder.addAssessment(key, Subject{}, {Violation{.type = QStringLiteral("TR01"), .circumstances = 10}});
    Session session(folder.folder(), key);
    session.calculate();
    // Before any edit, the shipped ExtentLU gives "Low" a score of 5.
    QCOMPARE(folder.violations(key).value(0).value(QStringLiteral("EXTENT")).toInt(), 5);

    // The editor works on the session's own store, so its save reaches the session without a
    // restart.
    CriteriaEditing editing(session.store);
    GridModel extent(editing, gridOf(QStringLiteral("ExtentLU")));
    int low = -1;
    for (int r = 0; r < extent.model.rowCount(); ++r)
        if (extent.model.index(r, 0).data().toString() == QLatin1String("Low"))
            low = r;
    QVERIFY(low >= 0);
    QVERIFY(extent.set(low, 1, 9));

    // The same run, not restarted: the data module's table and the next calculation see 9.
    QVERIFY(session.dm.tExtentLU.locate(QString::fromLatin1(C::Text), QStringLiteral("Low")));
    // The data module's open table already holds the new score after the grid's save.
    QCOMPARE(session.dm.tExtentLU.integer(QString::fromLatin1(C::Score)), 9);
    session.calculate();
    // Recalculating in the same session stores the edited 9 as the violation's extent.
    QCOMPARE(folder.violations(key).value(0).value(QStringLiteral("EXTENT")).toInt(), 9);
}

QTEST_GUILESS_MAIN(TstCriteriaEditing)
#include "tst_criteriaediting.moc"
