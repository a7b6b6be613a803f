/*
 * Tests Dataset and TableStore against the tables of a fresh test home. Fixture writes two
 * assessments and three violations through datasets, then closes them, so each test opens only
 * what it uses. namesInFile reads the Pevo file directly with SQL, and namesShown checks that the
 * dataset's rows match it. The tests cover bound filters and locate options, master-detail links,
 * change announcements through the store, posting rules and events, calculated fields, bookmarks,
 * parameter queries, transaction rollback, rows that vanish under the dataset, and rows that are
 * only read when first used.
 */
#include "TestHome.h"
#include "errors/PevoError.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>

using namespace pevo;

namespace {

// Two assessments with violations, keys chosen to trip up text-built SQL.
struct Fixture {
    // Declared first because members are built in declaration order, so the data folder exists
    // before the store opens it.
    test::TestHome home;
    // Every dataset below shares this store, which is what lets tableChanged and Transaction reach
    // them all.
    TableStore store{home.dataFolder()};
    Dataset pevo{store, QStringLiteral("tPevo")};
    Dataset viol{store, QStringLiteral("tPevoViol")};

    // Each dataset is opened before its rows are added and closed at the end, so every test starts
    // with both closed.
    Fixture()
    {
        pevo.setTableName(QStringLiteral("Pevo"));
        viol.setTableName(QStringLiteral("PevoViol"));
        pevo.open();
        // The apostrophe and the double quotes would break SQL built by pasting text together.
        addAssessment(QStringLiteral("O'BRIEN1"), QStringLiteral("O'BRIEN TRUCKING"));
        addAssessment(QStringLiteral("ACME2"), QStringLiteral("ACME \"FREIGHT\""));
        viol.open();
        addViolation(QStringLiteral("O'BRIEN1"), QStringLiteral("395.8(a)"), 3);
        addViolation(QStringLiteral("O'BRIEN1"), QStringLiteral("391.11"), 2);
        addViolation(QStringLiteral("ACME2"), QStringLiteral("395.8(a)"), 5);
        pevo.close();
        viol.close();
    }
    // Path of the Pevo table's file as the store maps table names to files.
    QString pevoFile() const { return store.filePath(QStringLiteral("Pevo")); }
    // The assessments as the file holds them, and as the dataset shows them, in row order.
    QString namesInFile() const
    {
        // Gives "KEY=NAME" pairs joined by "|" in rowid order. An empty table gives a NULL, which
        // becomes an empty string.
        return test::scalarOnFile(pevoFile(),
                                  QStringLiteral("SELECT group_concat(REVKEY || '=' || NAME, '|') FROM "
                                                 "(SELECT REVKEY, NAME FROM Pevo ORDER BY rowid)"))
            .toString();
    }
    // Returns "equal" when the dataset's rows and the file's rows are the same set; otherwise it
    // returns the dataset's rows, so a failing compare shows them.
    QString namesShown()
    {
        QStringList rows;
        for (int i = 0; i < pevo.recordCount(); ++i)
            rows << pevo.valueAt(i, pevo.fieldIndex(QStringLiteral("REVKEY"))).toString() + QLatin1Char('=')
                    + pevo.valueAt(i, pevo.fieldIndex(QStringLiteral("NAME"))).toString();
        // Both sides are sorted, so dataset order and rowid order do not matter.
        std::sort(rows.begin(), rows.end());
        // SkipEmptyParts makes an empty table give an empty list rather than a single empty
        // string.
        QStringList stored = namesInFile().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        std::sort(stored.begin(), stored.end());
        return rows == stored ? QStringLiteral("equal") : rows.join(QLatin1Char('|'));
    }
    // Appends and posts one row, so pevo must already be open.
    void addAssessment(const QString& key, const QString& name)
    {
        pevo.append();
        pevo.setValue(QStringLiteral("REVKEY"), key);
        pevo.setValue(QStringLiteral("NAME"), name);
        pevo.post();
    }
    // VIOLDSCV gets the value passed as found; the locate and calculated-field tests use it to
    // tell rows apart.
    void addViolation(const QString& key, const QString& vkey, int found)
    {
        viol.append();
        viol.setValue(QStringLiteral("REVKEY"), key);
        viol.setValue(QStringLiteral("VKEY"), vkey);
        viol.setValue(QStringLiteral("VIOLDSCV"), found);
        viol.post();
    }
};

} // namespace

class TstDataset : public QObject {
    Q_OBJECT
private slots:
    void filterByKeyWithPunctuation_data();
    void filterByKeyWithPunctuation();
    void locateBySeveralFields_data();
    void locateBySeveralFields();
    void detailFollowsMaster();
    void announcedChangeReachesOtherReaders();
    void appendedDetailTakesMasterKey();
    void orderFollowsIndexFields();
    void requiredFieldRefusesPost();
    void longTextRefusedOrCut();
    void cancelDropsInsertAndEdit();
    void beforePostChangesAreStored();
    void calculatedFieldFollowsRecord();
    void bookmarkReturnsToRow();
    void queryWithNamedParameter();
    void emptyTextIsNull();
    void deleteRunsAfterDelete();
    void rollbackRereadsWhatFilesHold_data();
    void rollbackRereadsWhatFilesHold();
    void writeToVanishedRowIsAnError_data();
    void writeToVanishedRowIsAnError();
    void longTableReadsRowsWhenUsed();
};

// The injection row would match every row if pasted into SQL; expecting 0 shows the key is bound
// as a value. No row has an empty key.
void TstDataset::filterByKeyWithPunctuation_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("rows");
    QTest::newRow("apostrophe") << "O'BRIEN1" << 2;
    QTest::newRow("plain") << "ACME2" << 1;
    QTest::newRow("injection attempt") << "x' OR '1'='1" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstDataset::filterByKeyWithPunctuation()
{
    QFETCH(QString, key);
    QFETCH(int, rows);
    Fixture f;
    f.viol.setFilter({{QStringLiteral("REVKEY"), key}});
    f.viol.open();
    QCOMPARE(f.viol.recordCount(), rows);
    // Every row that passes the filter carries exactly the key it was filtered by.
    for (f.viol.first(); !f.viol.eof(); f.viol.next())
        QCOMPARE(f.viol.str(QStringLiteral("REVKEY")), key);
}

void TstDataset::locateBySeveralFields_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("vkey");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("found"); // VIOLDSCV of the row found, 0 when none
    QTest::newRow("exact") << "ACME2"
                           << "395.8(a)" << 0 << 5;
    QTest::newRow("apostrophe key") << "O'BRIEN1"
                                    << "391.11" << 0 << 2;
    // The default comparison is case-sensitive, so "acme2" finds nothing without CaseInsensitive.
    QTest::newRow("case differs") << "acme2"
                                  << "395.8(A)" << 0 << 0;
    QTest::newRow("case-insensitive") << "acme2"
                                      << "395.8(A)" << int(Dataset::CaseInsensitive) << 5;
    // PartialKey lets "391" match the leading part of "391.11".
    QTest::newRow("partial") << "O'BRIEN1"
                             << "391" << int(Dataset::PartialKey) << 2;
    QTest::newRow("absent") << "ACME2"
                            << "391.11" << 0 << 0;
}

void TstDataset::locateBySeveralFields()
{
    QFETCH(QString, key);
    QFETCH(QString, vkey);
    QFETCH(int, options);
    QFETCH(int, found);
    Fixture f;
    f.viol.open();
    // Starting from the last row lets a failed locate be told apart from one that moves the
    // cursor.
    f.viol.last();
    const qint64 before = f.viol.bookmark();
    const bool ok = f.viol.locate({QStringLiteral("REVKEY"), QStringLiteral("VKEY")}, {key, vkey}, options);
    QCOMPARE(ok, found != 0);
    if (ok)
        QCOMPARE(f.viol.integer(QStringLiteral("VIOLDSCV")), found);
    else
        QCOMPARE(f.viol.bookmark(), before); // a failed locate leaves the cursor
}

// While the master is open, the detail shows only the rows whose REVKEY matches the master's
// current row; once the master is closed, it shows every row.
void TstDataset::detailFollowsMaster()
{
    Fixture f;
    f.viol.setMasterLink(&f.pevo, {QStringLiteral("REVKEY")}, {QStringLiteral("REVKEY")});
    f.viol.open();
    QCOMPARE(f.viol.recordCount(), 3); // master closed: every violation
    f.pevo.open();
    QVERIFY(f.pevo.locate(QStringLiteral("REVKEY"), QStringLiteral("O'BRIEN1")));
    QCOMPARE(f.viol.recordCount(), 2);
    QVERIFY(f.pevo.locate(QStringLiteral("REVKEY"), QStringLiteral("ACME2")));
    QCOMPARE(f.viol.recordCount(), 1);
    f.pevo.close();
    QCOMPARE(f.viol.recordCount(), 3);
}

// Only Pevo is announced, with writer as the source. The readers are f.pevo, the query through its
// SQL text (in lower case), editing (opened as "PEVO", mid-edit) and viol on another table.
void TstDataset::announcedChangeReachesOtherReaders()
{
    Fixture f;
    Dataset writer(f.store, QStringLiteral("writer"));
    writer.setTableName(QStringLiteral("Pevo"));
    writer.open();
    Dataset query(f.store, QStringLiteral("query"));
    query.setSql(QStringLiteral("select NAME from pevo where REVKEY = 'ACME2'"));
    query.open();
    Dataset editing(f.store, QStringLiteral("editing"));
    editing.setTableName(QStringLiteral("PEVO"));
    editing.open();
    QVERIFY(editing.locate(QStringLiteral("REVKEY"), QStringLiteral("ACME2")));
    editing.edit();
    editing.setValue(QStringLiteral("FED_NUM"), QStringLiteral("555"));
    f.viol.open();
    const int violations = f.viol.recordCount();
    f.pevo.open();

    QVERIFY(writer.locate(QStringLiteral("REVKEY"), QStringLiteral("ACME2")));
    writer.edit();
    writer.setValue(QStringLiteral("NAME"), QStringLiteral("ACME RENAMED"));
    writer.post();
    // Written through the store but never announced, so viol keeps the count it read earlier.
    f.store.exec(QStringLiteral("delete from PevoViol where VKEY = '391.11'")); // another table, not announced
    f.store.tableChanged(QStringLiteral("Pevo"), &writer);

    // Readers of the table (by its name in any case, or through a query) show the change; a row
    // being edited keeps its edit; readers of other tables are left alone.
    QVERIFY(f.pevo.locate(QStringLiteral("REVKEY"), QStringLiteral("ACME2")));
    QCOMPARE(f.pevo.str(QStringLiteral("NAME")), QStringLiteral("ACME RENAMED"));
    QVERIFY(query.first());
    QCOMPARE(query.str(QStringLiteral("NAME")), QStringLiteral("ACME RENAMED"));
    QCOMPARE(editing.state(), Dataset::State::Edit);
    QCOMPARE(editing.str(QStringLiteral("FED_NUM")), QStringLiteral("555"));
    QCOMPARE(f.viol.recordCount(), violations);
}

// An appended detail row takes REVKEY from the master's current row. The count of 2 is ACME2's
// existing violation plus the new one.
void TstDataset::appendedDetailTakesMasterKey()
{
    Fixture f;
    f.viol.setMasterLink(&f.pevo, {QStringLiteral("REVKEY")}, {QStringLiteral("REVKEY")});
    f.pevo.open();
    QVERIFY(f.pevo.locate(QStringLiteral("REVKEY"), QStringLiteral("ACME2")));
    f.viol.open();
    f.viol.append();
    QCOMPARE(f.viol.str(QStringLiteral("REVKEY")), QStringLiteral("ACME2"));
    f.viol.setValue(QStringLiteral("VKEY"), QStringLiteral("396.3(a)(1)"));
    f.viol.post();
    QCOMPARE(f.viol.recordCount(), 2);
    QVERIFY(f.viol.value(QStringLiteral("Record")).toInt() > 0); // the table numbered it
}

void TstDataset::orderFollowsIndexFields()
{
    Fixture f;
    // "ACME2" sorts before "O'BRIEN1", and "391.11" before "395.8(a)".
    f.viol.open(); // REVKEY;VKEY;Record
    QStringList seen;
    for (f.viol.first(); !f.viol.eof(); f.viol.next())
        seen << f.viol.str(QStringLiteral("REVKEY")) + QLatin1Char('/') + f.viol.str(QStringLiteral("VKEY"));
    QCOMPARE(seen,
             (QStringList{QStringLiteral("ACME2/395.8(a)"), QStringLiteral("O'BRIEN1/391.11"),
                          QStringLiteral("O'BRIEN1/395.8(a)")}));
    // A posted change moves the row to its place and keeps it current.
    f.viol.first();
    f.viol.edit();
    f.viol.setValue(QStringLiteral("REVKEY"), QStringLiteral("ZED"));
    f.viol.post();
    // "ZED" sorts after both O'BRIEN1 rows, so the row moves from index 0 to index 2 and stays
    // current.
    QCOMPARE(f.viol.recNo(), 2);
    QCOMPARE(f.viol.str(QStringLiteral("REVKEY")), QStringLiteral("ZED"));
}

// A refused post leaves the dataset in Insert so the row can be corrected. Cancel then drops it,
// and the count is back to 2.
void TstDataset::requiredFieldRefusesPost()
{
    Fixture f;
    f.pevo.open();
    f.pevo.append();
    f.pevo.setValue(QStringLiteral("REVKEY"), QStringLiteral("K3"));
    QVERIFY_THROWS_EXCEPTION(PevoError, f.pevo.post()); // NAME is required
    QCOMPARE(f.pevo.state(), Dataset::State::Insert);
    f.pevo.cancel();
    QCOMPARE(f.pevo.recordCount(), 2);
}

void TstDataset::longTextRefusedOrCut()
{
    Fixture f;
    f.pevo.open();
    f.pevo.edit();
    const QString fourteen = QStringLiteral("ABCDEFGHIJKLMN");
    // REVKEY holds thirteen characters; fourteen are refused at setValue, before any post.
    QVERIFY_THROWS_EXCEPTION(PevoError, f.pevo.setValue(QStringLiteral("REVKEY"), fourteen));
    f.pevo.setValue(QStringLiteral("REVKEY"), fourteen.left(13)); // thirteen characters round-trip
    f.pevo.post();
    // The refresh rereads the file, so the locate proves the value was stored.
    f.pevo.refresh();
    QVERIFY(f.pevo.locate(QStringLiteral("REVKEY"), fourteen.left(13)));
    f.pevo.close();

    Dataset rep(f.store, QStringLiteral("tRepMain"));
    rep.setTableName(QStringLiteral("RepMain2"));
    // With truncation on, text that is too long is cut instead of refused: the five characters
    // come back as four.
    rep.setTruncateText(true);
    rep.open();
    rep.append();
    rep.setValue(QStringLiteral("Revkey"), QStringLiteral("K1"));
    rep.setValue(QStringLiteral("SCAS_S"), QStringLiteral("125%%"));
    rep.post();
    QCOMPARE(rep.str(QStringLiteral("SCAS_S")), QStringLiteral("125%"));
}

// Cancel restores the edited value, an appended row that is cancelled adds nothing, and the
// refresh shows that nothing reached the file.
void TstDataset::cancelDropsInsertAndEdit()
{
    Fixture f;
    f.pevo.open();
    f.pevo.first();
    const QString name = f.pevo.str(QStringLiteral("NAME"));
    f.pevo.edit();
    f.pevo.setValue(QStringLiteral("NAME"), QStringLiteral("CHANGED"));
    QVERIFY(f.pevo.modified());
    f.pevo.cancel();
    QCOMPARE(f.pevo.str(QStringLiteral("NAME")), name);
    f.pevo.append();
    f.pevo.cancel();
    QCOMPARE(f.pevo.recordCount(), 2);
    f.pevo.refresh();
    QCOMPARE(f.pevo.str(QStringLiteral("NAME")), name);
}

void TstDataset::beforePostChangesAreStored()
{
    Fixture f;
    QStringList events;
    // onNewRecord runs at append and beforePost runs at post, in that order. Values either of them
    // sets are stored with the row.
    f.viol.onNewRecord = [&](Dataset& ds) {
        events << QStringLiteral("new");
        ds.setValue(QStringLiteral("FINES"), -1);
    };
    f.viol.beforePost = [&](Dataset& ds) {
        events << QStringLiteral("before");
        ds.setValue(QStringLiteral("VIOLCHKD"), 7);
    };
    f.viol.open();
    f.viol.append();
    f.viol.setValue(QStringLiteral("REVKEY"), QStringLiteral("ACME2"));
    f.viol.post();
    QCOMPARE(events, (QStringList{QStringLiteral("new"), QStringLiteral("before")}));
    // The refresh and locate show that VIOLCHKD = 7, set in beforePost, reached the file.
    f.viol.refresh();
    QVERIFY(f.viol.locate(QStringLiteral("VIOLCHKD"), 7));
    QCOMPARE(f.viol.number(QStringLiteral("FINES")), -1.0);
}

void TstDataset::calculatedFieldFollowsRecord()
{
    Fixture f;
    // In index order, the first row has VIOLDSCV 5 (ACME2) and the second has 2, so Twice reads
    // 10, then 4, then 18 once 9 is set in the edit.
    f.viol.addCalculatedField(QStringLiteral("Twice"), FieldType::Int32);
    f.viol.onCalcFields = [](Dataset& ds) {
        ds.setCalculated(QStringLiteral("Twice"), 2 * ds.integer(QStringLiteral("VIOLDSCV")));
    };
    f.viol.open();
    f.viol.first();
    QCOMPARE(f.viol.integer(QStringLiteral("Twice")), 10);
    f.viol.next();
    QCOMPARE(f.viol.integer(QStringLiteral("Twice")), 4);
    f.viol.edit();
    f.viol.setValue(QStringLiteral("VIOLDSCV"), 9);
    QCOMPARE(f.viol.integer(QStringLiteral("Twice")), 18);
    QVERIFY_THROWS_EXCEPTION(PevoError, f.viol.setValue(QStringLiteral("Twice"), 1));

    // Another row's calculated value comes from that row, not from the record being edited,
    // and asking for it leaves the edited record's value alone.
    const int twice = f.viol.fieldIndex(QStringLiteral("Twice"));
    QCOMPARE(f.viol.valueAt(0, twice).toInt(), 10);
    QCOMPARE(f.viol.valueAt(1, twice).toInt(), 18);
    QCOMPARE(f.viol.integer(QStringLiteral("Twice")), 18);
    QCOMPARE(f.viol.valueAt(0, twice + 1), QVariant());

    // An event that fails once does not leave the field stuck.
    f.viol.cancel();
    bool fail = true;
    f.viol.onCalcFields = [&fail](Dataset& ds) {
        // std::exchange returns true once and sets fail to false, so only the first call throws.
        if (std::exchange(fail, false))
            throw PevoError(QStringLiteral("cannot work it out"));
        ds.setCalculated(QStringLiteral("Twice"), 2 * ds.integer(QStringLiteral("VIOLDSCV")));
    };
    f.viol.first();
    // The failed calculation is not kept: the next read works it out again and gets 5 × 2 = 10.
    QVERIFY_THROWS_EXCEPTION(PevoError, f.viol.integer(QStringLiteral("Twice")));
    QCOMPARE(f.viol.integer(QStringLiteral("Twice")), 10);
}

void TstDataset::bookmarkReturnsToRow()
{
    Fixture f;
    f.viol.open();
    // The bookmark still finds row 1 after the cursor moves to the last row.
    f.viol.moveTo(1);
    const qint64 mark = f.viol.bookmark();
    const QString vkey = f.viol.str(QStringLiteral("VKEY"));
    f.viol.last();
    QVERIFY(f.viol.gotoBookmark(mark));
    QCOMPARE(f.viol.str(QStringLiteral("VKEY")), vkey);
}

void TstDataset::queryWithNamedParameter()
{
    Fixture f;
    Dataset q(f.store, QStringLiteral("qReport"));
    q.setSql(QStringLiteral(
        "Select Distinct * from PevoViol, Pevo where Pevo.REVKEY = :sgrevkey and PevoViol.REVKEY = Pevo.REVKEY"));
    q.setParam(QStringLiteral("sgrevkey"), QStringLiteral("O'BRIEN1"));
    q.open();
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.str(QStringLiteral("NAME")), QStringLiteral("O'BRIEN TRUCKING"));
    QVERIFY_THROWS_EXCEPTION(PevoError, q.edit()); // queries are read-only
}

void TstDataset::emptyTextIsNull()
{
    Fixture f;
    f.viol.open();
    f.viol.first();
    f.viol.edit();
    // Storing an empty QString writes NULL. The count of 3 also covers the two rows the fixture
    // never set.
    f.viol.setValue(QStringLiteral("CRITICAL"), QString());
    f.viol.post();
    QVERIFY(f.viol.isNull(QStringLiteral("CRITICAL")));
    QCOMPARE(f.viol.str(QStringLiteral("CRITICAL")), QString());
    QCOMPARE(test::scalarOnFile(f.store.filePath(QStringLiteral("PevoViol")),
                                QStringLiteral("SELECT count(*) FROM PevoViol WHERE CRITICAL IS NULL"))
                 .toInt(),
             3);
}

void TstDataset::deleteRunsAfterDelete()
{
    Fixture f;
    int calls = 0;
    // afterDelete runs once per remove. Reopening shows the delete reached the file.
    f.viol.afterDelete = [&](Dataset&) { ++calls; };
    f.viol.open();
    f.viol.first();
    f.viol.remove();
    QCOMPARE(calls, 1);
    QCOMPARE(f.viol.recordCount(), 2);
    f.viol.close();
    f.viol.open();
    QCOMPARE(f.viol.recordCount(), 2);
}

// The change in each row is undone by rollback. In the savepoint case, the inner Transaction is
// dropped uncommitted while the outer one commits, so only the inner change is undone.
void TstDataset::rollbackRereadsWhatFilesHold_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("insert") << "insert";
    QTest::newRow("edit, left in edit") << "edit";
    QTest::newRow("delete") << "delete";
    QTest::newRow("savepoint inside a committed change") << "savepoint";
}

void TstDataset::rollbackRereadsWhatFilesHold()
{
    QFETCH(QString, change);
    Fixture f;
    f.pevo.open();
    QVERIFY(f.pevo.locate(QStringLiteral("REVKEY"), QStringLiteral("ACME2")));
    const QString before = f.namesInFile();
    {
        // Leaving a Transaction's scope without commit undoes its changes, as the compare after
        // the block checks.
        TableStore::Transaction outer(f.store, {QStringLiteral("Pevo")});
        {
            std::optional<TableStore::Transaction> inner;
            if (change == QLatin1String("savepoint"))
                inner.emplace(f.store, QStringList{QStringLiteral("Pevo")});
            if (change == QLatin1String("insert")) {
                f.addAssessment(QStringLiteral("NEW3"), QStringLiteral("NEW CARRIER"));
            } else if (change == QLatin1String("delete")) {
                f.pevo.remove();
            } else {
                f.pevo.edit();
                f.pevo.setValue(QStringLiteral("NAME"), QStringLiteral("CHANGED"));
                f.pevo.post();
                // Edit is entered again after the post, so the rollback meets a dataset that is
                // still editing.
                f.pevo.edit(); // as the pages keep the record
            }
        }
        if (change == QLatin1String("savepoint"))
            outer.commit();
    }
    QCOMPARE(f.namesInFile(), before);
    // After the rollback the dataset rereads the file, so it shows the same rows, none of them
    // undone changes.
    QCOMPARE(f.namesShown(), QStringLiteral("equal"));
    if (change != QLatin1String("insert") && change != QLatin1String("delete"))
        QCOMPARE(f.pevo.str(QStringLiteral("REVKEY")), QStringLiteral("ACME2")); // the current record is kept
    if (change == QLatin1String("edit"))
        QCOMPARE(f.pevo.state(), Dataset::State::Edit);

    // What is edited next reaches the file.
    QVERIFY(f.pevo.locate(QStringLiteral("REVKEY"), QStringLiteral("ACME2")));
    f.pevo.edit();
    f.pevo.setValue(QStringLiteral("NAME"), QStringLiteral("AFTER"));
    f.pevo.post();
    QVERIFY2(f.namesInFile().contains(QLatin1String("ACME2=AFTER")), qPrintable(f.namesInFile()));
    QVERIFY(!f.namesInFile().contains(QLatin1String("NEW3")));
}

void TstDataset::writeToVanishedRowIsAnError_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("post of an edit") << false;
    QTest::newRow("delete") << true;
}

void TstDataset::writeToVanishedRowIsAnError()
{
    QFETCH(bool, deleting);
    Fixture f;
    f.pevo.open();
    QVERIFY(f.pevo.locate(QStringLiteral("REVKEY"), QStringLiteral("ACME2")));
    // The row is deleted straight in the file, so neither the store nor the dataset hears about
    // it.
    test::execOnFile(f.pevoFile(), QStringLiteral("DELETE FROM Pevo WHERE REVKEY = 'ACME2'")); // another program
    const QString before = f.namesInFile();
    try {
        if (deleting) {
            f.pevo.remove();
        } else {
            f.pevo.edit();
            f.pevo.setValue(QStringLiteral("NAME"), QStringLiteral("LOST"));
            f.pevo.post();
        }
        QFAIL("writing to a row that is gone must be an error");
    } catch (const PevoError& e) {
        // The error must name the table file and say the row is no longer there.
        QVERIFY2(e.message().contains(QLatin1String("Pevo.DB")) && e.message().contains(QLatin1String("no longer")),
                 qPrintable(e.message()));
    }
    QCOMPARE(f.namesInFile(), before);
    // After the failure, the dataset is back in Browse, the file is unchanged, and the vanished
    // row has left the view.
    QCOMPARE(f.pevo.state(), Dataset::State::Browse);
    QCOMPARE(f.namesShown(), QStringLiteral("equal"));
}

// Beyond the first rows, a row's values are read when it is first used: every row must still show,
// sort, locate, change and delete as in a short table.
void TstDataset::longTableReadsRowsWhenUsed()
{
    Fixture f;
    const QString file = f.store.filePath(QStringLiteral("PevoViol"));
    // 1,000 rows stored in the reverse of their order.
    test::execOnFile(file,
                     QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                    "INSERT INTO PevoViol (REVKEY, VKEY, VIOLDSCV) "
                                    "SELECT 'LONG', printf('V%04d', 1001 - i), 1001 - i FROM n"));
    Dataset& v = f.viol;
    // The filter keeps only the LONG rows, so the fixture's rows do not count.
    v.setFilter({{QStringLiteral("REVKEY"), QStringLiteral("LONG")}});
    v.open();
    QCOMPARE(v.recordCount(), 1000);
    const int vkey = v.fieldIndex(QStringLiteral("VKEY")), found = v.fieldIndex(QStringLiteral("VIOLDSCV"));
    // Index 999 holds V1000. Reading it first checks that a far row can be read before the rows
    // nearer the start.
    QCOMPARE(v.valueAt(999, found).toInt(), 1000); // far rows read first
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(v.valueAt(i, vkey).toString(), QStringLiteral("V%1").arg(i + 1, 4, 10, QLatin1Char('0')));

    v.close();
    v.open();
    QVERIFY(v.locate(QStringLiteral("VKEY"), QStringLiteral("V0900")));
    QCOMPARE(v.recNo(), 899);
    QCOMPARE(v.integer(QStringLiteral("VIOLDSCV")), 900);
    // A changed key moves the row to its place among rows not read yet.
    v.edit();
    // "V0300b" sorts between "V0300" (index 299) and "V0301", so the row moves from index 899 to
    // index 300 and V0301 follows at 301.
    v.setValue(QStringLiteral("VKEY"), QStringLiteral("V0300b"));
    v.post();
    QCOMPARE(v.recNo(), 300);
    QCOMPARE(v.str(QStringLiteral("VKEY")), QStringLiteral("V0300b"));
    QCOMPARE(v.valueAt(301, vkey).toString(), QStringLiteral("V0301"));
    // Only the key changed; VIOLDSCV stays 900 in the file.
    QCOMPARE(test::scalarOnFile(file, QStringLiteral("SELECT VIOLDSCV FROM PevoViol WHERE VKEY = 'V0300b'")).toInt(),
             900);

    v.close();
    v.open();
    QVERIFY(v.moveTo(700));
    const QString gone = v.str(QStringLiteral("VKEY"));
    // A row far from the start is removed, and both the count and the file show it gone.
    v.remove();
    QCOMPARE(v.recordCount(), 999);
    QCOMPARE(
        test::scalarOnFile(file, QStringLiteral("SELECT count(*) FROM PevoViol WHERE VKEY = '%1'").arg(gone)).toInt(),
        0);

    // A row another program deletes before it is read shows empty, and nothing fails.
    v.close();
    v.open();
    // V1000 sits at the last index, 998, and is deleted after the open. The count keeps 999, that
    // row reads as an invalid value, and its neighbour at index 997 is unaffected.
    test::execOnFile(file, QStringLiteral("DELETE FROM PevoViol WHERE VKEY = 'V1000'"));
    QCOMPARE(v.recordCount(), 999);
    QVERIFY(!v.valueAt(998, vkey).isValid());
    QCOMPARE(v.valueAt(997, vkey).toString(), QStringLiteral("V0999"));
}

QTEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
