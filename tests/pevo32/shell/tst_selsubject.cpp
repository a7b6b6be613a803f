#include "DataModuleFixture.h"
#include "ModelTesters.h"
#include "shell/SelSubject.h"
#include "tables/TableStore.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace pevo;

namespace {

// Four assessments stored out of name order.
struct Picker : test::DataModuleFixture {
    explicit Picker(bool withRows = true)
    {
        if (withRows) {
            const QVariantList rows[] = {
                {"K4", "DELTA MOVERS", "7654321", "2023-11-02", "CA-2023-0002-DM"},
                {"K1", "ACME HAULING", "1234567", "2024-03-15", "CA-2024-0001-AH"},
                {"K3", "BRAVO TANK LINES", "2345678", "2022-06-30", "HM-2022-0420-BT"},
                {"K2", "BRAVADO EXPRESS", "7700001", "2024-01-09", "CA-2024-0117-BE"},
            };
            for (const QVariantList& r : rows)
                store.exec(QStringLiteral(
                               "INSERT INTO Pevo (REVKEY, NAME, FED_NUM, REVDATE, PROSCNUMB) VALUES (?, ?, ?, ?, ?)"),
                           r);
        }
        start();
        dm.qPevo.close();
        dm.qPevo.open();
    }
};

QString cell(const TfSelSubject& p, int row, int column)
{
    return p.grid()->model()->index(row, column).data().toString();
}

} // namespace

class TstSelSubject : public QObject {
    Q_OBJECT
private slots:
    void gridSortedByName();
    void incrementalSearch_data();
    void incrementalSearch();
    void enterAndDoubleClickAreOk_data();
    void enterAndDoubleClickAreOk();
    void okDisabledWhenEmpty();
    void deleteMode();
};

void TstSelSubject::gridSortedByName()
{
    Picker f;
    TfSelSubject p(f.dm.qPevo);
    test::testModel(p.grid()->model());
    QCOMPARE(p.windowTitle(), QStringLiteral("Pevo Subject List"));
    QVERIFY(p.isModal());
    QAbstractItemModel* m = p.grid()->model();
    QCOMPARE(m->columnCount(), 4);
    const QStringList titles{"Name", "Norvik#", "Review Date", "Case #"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), titles[c]);
    QCOMPARE(m->rowCount(), 4);
    const QStringList names{"ACME HAULING", "BRAVADO EXPRESS", "BRAVO TANK LINES", "DELTA MOVERS"};
    for (int r = 0; r < 4; ++r)
        QCOMPARE(cell(p, r, 0), names[r]);
    QCOMPARE(cell(p, 0, 1), QStringLiteral("1234567"));
    QCOMPARE(cell(p, 0, 2), QStringLiteral("03/15/2024"));
    QCOMPARE(cell(p, 0, 3), QStringLiteral("CA-2024-0001-AH"));
    QCOMPARE(p.okButton()->text(), QStringLiteral("Ok"));
    QCOMPARE(p.okButton()->toolTip(), QStringLiteral("Select Highlighted Subject"));
    QCOMPARE(p.cancelButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(p.cancelButton()->toolTip(), QStringLiteral("No Selection"));
    QCOMPARE(p.selectedKey(), QStringLiteral("K1")); // first row current
}

void TstSelSubject::incrementalSearch_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("search"); // what the search holds afterwards
    QTest::newRow("name, one letter") << 0 << "b"
                                      << "K2"
                                      << "b";
    QTest::newRow("name, grows") << 0 << "BRAVO"
                                 << "K3"
                                 << "BRAVO";
    QTest::newRow("name, a letter no name has is dropped") << 0 << "DX"
                                                           << "K4"
                                                           << "D";
    QTest::newRow("Norvik# column") << 1 << "77"
                                    << "K2"
                                    << "77";
    QTest::newRow("Norvik# column, other start") << 1 << "76"
                                                 << "K4"
                                                 << "76";
    QTest::newRow("Case # column") << 3 << "HM"
                                   << "K3"
                                   << "HM";
}

void TstSelSubject::incrementalSearch()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, search);
    Picker f;
    TfSelSubject p(f.dm.qPevo);
    test::testModel(p.grid()->model());
    p.show();
    // Focus a cell of the column by clicking it.
    QTableView* g = p.grid();
    const QRect cellRect = g->visualRect(g->model()->index(0, column));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellRect.center());
    QCOMPARE(g->currentIndex().column(), column);
    QTest::keyClicks(g, typed);
    QCOMPARE(p.selectedKey(), key);
    QCOMPARE(p.searchText(), search);
    QTest::keyClick(g, Qt::Key_Backspace);
    QCOMPARE(p.searchText(), search.chopped(1));
}

void TstSelSubject::enterAndDoubleClickAreOk_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Enter") << false;
    QTest::newRow("double click") << true;
}

void TstSelSubject::enterAndDoubleClickAreOk()
{
    QFETCH(bool, doubleClick);
    Picker f;
    TfSelSubject p(f.dm.qPevo);
    test::testModel(p.grid()->model());
    p.show();
    QTableView* g = p.grid();
    if (doubleClick) {
        const QRect r = g->visualRect(g->model()->index(2, 0));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    } else {
        QTest::keyClicks(g, QStringLiteral("bravo"));
        QTest::keyClick(g, Qt::Key_Return);
    }
    QVERIFY(!p.isVisible());
    QCOMPARE(p.result(), int(QDialog::Accepted));
    QCOMPARE(p.selectedKey(), QStringLiteral("K3"));
}

void TstSelSubject::okDisabledWhenEmpty()
{
    Picker f(false);
    TfSelSubject p(f.dm.qPevo);
    test::testModel(p.grid()->model());
    p.show();
    QVERIFY(!p.okButton()->isEnabled());
    QTest::keyClick(p.grid(), Qt::Key_Return);
    QVERIFY(p.isVisible()); // Enter does nothing without a row
    QTest::keyClick(p.grid(), Qt::Key_Escape);
    QVERIFY(!p.isVisible());
    QCOMPARE(p.result(), int(QDialog::Rejected));
}

void TstSelSubject::deleteMode()
{
    Picker f;
    TfSelSubject p(f.dm.qPevo);
    test::testModel(p.grid()->model());
    p.setDeleteMode(true);
    p.show();
    QCOMPARE(p.okButton()->text(), QStringLiteral("Delete"));
    QCOMPARE(p.cancelButton()->text(), QStringLiteral("Close"));
    QSignalSpy asked(&p, &TfSelSubject::deleteRequested);
    QTest::keyClicks(p.grid(), QStringLiteral("DEL"));
    QTest::keyClick(p.grid(), Qt::Key_Return);
    QCOMPARE(asked.takeFirst().value(0).toString(), QStringLiteral("K4"));
    QVERIFY(asked.isEmpty());
    QVERIFY(p.isVisible()); // stays open
    QTest::mouseClick(p.cancelButton(), Qt::LeftButton);
    QVERIFY(!p.isVisible());
}

QTEST_MAIN(TstSelSubject)
#include "tst_selsubject.moc"
