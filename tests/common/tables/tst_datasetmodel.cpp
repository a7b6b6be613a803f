/*
 * Tests that a DatasetModel follows its Dataset as a Qt item model. Rows keep the dataset's key
 * order and follow open, remove and close. A value set in the dataset's edit buffer shows at once
 * and goes away on cancel, and setData on a row moves the dataset to that row. Each test builds
 * its own TestHome folder, a TableStore over it and a "violations" Dataset on PevoViol. The model
 * is wrapped in a QAbstractItemModelTester so that its signals are checked as the dataset changes.
 */
#include "RecordingInteraction.h"
#include "TestHome.h"
#include "tables/Dataset.h"
#include "tables/DatasetModel.h"
#include "tables/TableStore.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace pevo;

class TstDatasetModel : public QObject {
    Q_OBJECT
private slots:
    void followsTheDataset();
    void editsGoToTheCurrentRow_data();
    void editsGoToTheCurrentRow();
};

namespace {
// The tests rely on these flags: column 3 (VKEY) has false in third place and must not be
// editable, and column 2 has true in fourth place and is the one whose edit is expected to be
// saved at once.
QList<DatasetModel::Column> violationColumns()
{
    return {{QStringLiteral("SECTION1_F"), QStringLiteral("Primary"), true, false},
            {QStringLiteral("VIOLDSCV"), QStringLiteral("Discovered"), true, false},
            {QStringLiteral("SECTION2_F"), QStringLiteral("Secondary"), true, true},
            {QStringLiteral("VKEY"), QStringLiteral("VKEY"), false, false}};
}

// Posting right after the values are set stores each row before the next append.
void addViolation(Dataset& v, const QString& key, const QString& section)
{
    v.append();
    v.setValue(QStringLiteral("REVKEY"), QStringLiteral("R1"));
    v.setValue(QStringLiteral("VKEY"), key);
    v.setValue(QStringLiteral("SECTION1_F"), section);
    v.post();
}
} // namespace

void TstDatasetModel::followsTheDataset()
{
    test::TestHome home;
    TableStore store(home.dataFolder());
    Dataset v(store, QStringLiteral("violations"));
    v.setTableName(QStringLiteral("PevoViol"));
    DatasetModel model(v, violationColumns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Primary"));
    // Asking for "vkey" finds the column declared as "VKEY", so the lookup ignores case; 3 is its
    // place in violationColumns.
    QCOMPARE(model.columnOf(QStringLiteral("vkey")), 3);

    v.open();
    addViolation(v, QStringLiteral("392.3"), QStringLiteral("392.3"));
    addViolation(v, QStringLiteral("392.2"), QStringLiteral("392.2"));
    // Rows in the dataset's key order.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("392.2"));
    // "392.3" was added first but sorts into row 1, and column 3 shows its VKEY.
    QCOMPARE(model.index(1, 3).data().toString(), QStringLiteral("392.3"));
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEditable));
    // The Discovered column is expected to be right-aligned.
    QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));

    // A value changed in the edit buffer shows at once.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Nothing is posted here, so the dataChanged signal must come from the edit buffer itself.
    v.moveTo(1);
    v.edit();
    v.setValue(QStringLiteral("SECTION1_F"), QStringLiteral("392.3 x"));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("392.3 x"));
    // Cancelling the edit must bring back the stored value in the same row.
    v.cancel();
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("392.3"));

    v.moveTo(0);
    // Removing row 0 ("392.2") moves "392.3" up to row 0.
    v.remove();
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("392.3"));
    v.close();
    // After close the model shows no rows, even though the rows stay stored.
    QCOMPARE(model.rowCount(), 0);
}

// Each row gives the column to edit, the value, whether setData returns true, whether the dataset
// is back in Browse afterwards (saved), and the messages sent to onError. For example, "abc" in
// the Discovered column is refused with a message naming VIOLDSCV.
void TstDatasetModel::editsGoToTheCurrentRow_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("kept in the edit buffer") << 1 << QVariant(QStringLiteral("12")) << true << false << QStringList();
    QTest::newRow("choice saved at once") << 2 << QVariant(QStringLiteral("177.804")) << true << true << QStringList();
    QTest::newRow("read-only column") << 3 << QVariant(QStringLiteral("x")) << false << false << QStringList();
    QTest::newRow("not a number") << 1 << QVariant(QStringLiteral("abc")) << false << false
                                  << QStringList{QStringLiteral("'abc' is not a valid number for field 'VIOLDSCV'.")};
}

void TstDatasetModel::editsGoToTheCurrentRow()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(bool, saved);
    QFETCH(QStringList, errors);
    test::TestHome home;
    TableStore store(home.dataFolder());
    Dataset v(store, QStringLiteral("violations"));
    v.setTableName(QStringLiteral("PevoViol"));
    v.open();
    addViolation(v, QStringLiteral("392.2"), QStringLiteral("392.2"));
    addViolation(v, QStringLiteral("392.3"), QStringLiteral("392.3"));
    // The current row is 0, so editing row 1 must first move the dataset there.
    v.first();
    DatasetModel model(v, violationColumns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList reported;
    // Errors are collected here instead of being shown, so each case can compare them.
    model.onError = [&](const QString& m) { reported << m; };

    QCOMPARE(model.setData(model.index(1, column), value), accepted);
    QCOMPARE(reported, errors);
    if (accepted) {
        QCOMPARE(v.recNo(), 1);
        QCOMPARE(model.index(1, column).data().toString(), value.toString());
        // Browse after the edit means the value was posted at once. Otherwise it waits in the edit
        // buffer, as for the Discovered column.
        QCOMPARE(v.state() == Dataset::State::Browse, saved);
    }
}

QTEST_GUILESS_MAIN(TstDatasetModel)
#include "tst_datasetmodel.moc"
