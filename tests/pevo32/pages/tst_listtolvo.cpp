// The Import command and the compliance-review list page in the real main window, over a real
// review database built by isql-fb: the picker, Open, List, and the Use box clicked.

#include "MainProgram.h"
#include "ReviewFixture.h"
#include "WindowParts.h"

#include "data/Configuration.h"
#include "pages/ListTolvo.h"
#include "shell/Import.h"
#include "shell/SelSubject.h"
#include "tables/DatasetModel.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

namespace {

// The real program with a compliance-review folder: Tolvo.exe and a review database.
struct ReviewProgram : Program {
    QString gdb;
    QStringList offered; // names the picker showed
    QString pickerCaption;
    QStringList pick; // names to choose in the picker; empty: Cancel
    QString open;     // what to type into the Open picker

    explicit ReviewProgram(const QString& source)
    {
        const QString folder = home.path(QStringLiteral("tolvo"));
        QDir().mkpath(folder);
        QFile exe(QDir(folder).filePath(QStringLiteral("Tolvo.exe")));
        exe.open(QIODevice::WriteOnly);
        gdb = QDir(folder).filePath(QStringLiteral("TolvoIbdata.gdb"));
        QFile::copy(source, gdb);
        Configuration(dm.tPevoCfg).storeTolvoFolder(state.settings, folder);
        commands->exec = [this](QDialog& d) { return work(d); };
    }

    int work(QDialog& d)
    {
        if (auto* picker = dynamic_cast<TfImport*>(&d)) {
            pickerCaption = picker->windowTitle();
            QTableView* grid = picker->dbgTolvo;
            offered.clear();
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                const QString name = grid->model()->index(r, TfImport::colName).data().toString();
                offered << name;
                if (pick.contains(name))
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                      grid->visualRect(grid->model()->index(r, TfImport::colName)).center());
            }
            QTest::mouseClick(pick.isEmpty() ? picker->btSelSubCancel : picker->btSelSubOk, Qt::LeftButton);
            return d.result();
        }
        if (auto* picker = dynamic_cast<TfSelSubject*>(&d)) {
            QTest::keyClicks(picker->grid(), open);
            QTest::keyClick(picker->grid(), Qt::Key_Return);
            return d.result();
        }
        return int(QDialog::Rejected);
    }

    TfListTolvo* listPage() const { return qobject_cast<TfListTolvo*>(main->currentPage()); }

    void clickUse(int row)
    {
        QTableView* grid = listPage()->cxListTolvoGrid;
        const QRect cell = grid->visualRect(grid->model()->index(row, TfListTolvo::colUse));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    int rowOf(const QString& section, int discovered)
    {
        const QAbstractItemModel* m = listPage()->cxListTolvoGrid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, TfListTolvo::colPrimary).data().toString() == section
                && m->index(r, TfListTolvo::colDiscovered).data().toInt() == discovered)
                return r;
        return -1;
    }
};

} // namespace

class TstListTolvo : public QObject {
    Q_OBJECT

    test::review::SampleFile m_sample;
    const QString& m_file = m_sample.file;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.create(&error), qPrintable(error));
    }

    void importThroughThePicker()
    {
        ReviewProgram p(m_file);
        const QByteArray before = review::digest(p.gdb);
        QVERIFY(action(*p.main, "Import1")->isEnabled());
        p.pick = QStringList{"JULIET EXPRESS", "ALPHA FREIGHT"};
        action(*p.main, "Import1")->trigger();
        QCOMPARE(p.pickerCaption, QStringLiteral("SELECT SUBJECT FOR ASSESSMENT FROM TOLVO"));
        QCOMPARE(p.offered.size(), 10);
        QVERIFY(!p.offered.contains(QStringLiteral("GOLF DRIVER")));
        QCOMPARE(p.said(), QStringList{"I:Import Finished"});
        QCOMPARE(p.storedAssessment(QStringLiteral("RV10"), QStringLiteral("SOURCE")).toString(), QStringLiteral("C"));
        QCOMPARE(p.storedAssessment(QStringLiteral("RV01"), QStringLiteral("REVTYPE")).toString(), QStringLiteral("X"));
        QVERIFY(action(*p.main, "Open1")->isEnabled());
        QVERIFY(p.main->coverShowing());

        // Imported reviews are not offered again; Cancel imports nothing.
        p.ui.clear();
        p.pick.clear();
        action(*p.main, "Import1")->trigger();
        QCOMPARE(p.offered.size(), 8);
        QVERIFY(!p.offered.contains(QStringLiteral("JULIET EXPRESS")));
        QVERIFY(p.ui.messages.isEmpty());
        QCOMPARE(review::digest(p.gdb), before);
    }

    void reviewWithoutViolationsPicked()
    {
        ReviewProgram p(m_file);
        p.pick = QStringList{"HOTEL LINES"};
        action(*p.main, "Import1")->trigger();
        // No record, and no end message after it.
        QCOMPARE(p.said(), QStringList{"I:No violations available for HOTEL LINES"});
        QVERIFY(!p.storedAssessment(QStringLiteral("RV08"), QStringLiteral("NAME")).isValid());
    }

    void failedImportIsNotReportedFinished()
    {
        ReviewProgram p(m_file);
        p.pick = QStringList{"KILO CARRIERS"};
        action(*p.main, "Import1")->trigger();
        const QStringList said = p.said();
        QVERIFY2(said.contains(QStringLiteral("Q:Unable to create record for your selection")),
                 qPrintable(said.join(u'|')));
        QVERIFY2(!said.contains(QStringLiteral("I:Import Finished")), qPrintable(said.join(u'|')));
        QVERIFY(!p.storedAssessment(QStringLiteral("RV11"), QStringLiteral("NAME")).isValid());
    }

    void listPageUseBox()
    {
        ReviewProgram p(m_file);
        const QByteArray before = review::digest(p.gdb);
        p.pick = QStringList{"JULIET EXPRESS"};
        action(*p.main, "Import1")->trigger();
        p.ui.clear();
        p.open = QStringLiteral("JU");
        action(*p.main, "Open1")->trigger();
        QCOMPARE(p.state.CurrentRevKey, QStringLiteral("RV10"));
        action(*p.main, "ViolationsList1")->trigger();
        TfListTolvo* page = p.listPage();
        QVERIFY2(page, qPrintable(p.said().join(u'|')));
        QCOMPARE(page->windowTitle(),
                 QStringLiteral("TOLVO Violation List              To select/deselect a cite "
                                "for PEVO processing, click in the 'Use' box"));
        QTableView* grid = page->cxListTolvoGrid;
        QCOMPARE(grid->model()->rowCount(), 5);
        QVERIFY(grid->isColumnHidden(TfListTolvo::colDateRange));
        QCOMPARE(grid->model()->headerData(TfListTolvo::colType, Qt::Horizontal).toString(), QStringLiteral("Type"));
        QVERIFY(page->dbMemoTOLVO->isReadOnly());
        QCOMPARE(page->dbMemoTOLVO->toPlainText(), QStringLiteral("Testing program missing"));

        // Ticked: the violation is taken in, not yet calculated.
        const int used = p.rowOf(QStringLiteral("382.115(a)"), 2);
        p.clickUse(used);
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.said().join(u'|')));
        QCOMPARE(p.storedSections(QStringLiteral("RV10")), QStringList{"382.115(a)"});
        QCOMPARE(
            p.storedViolation(QStringLiteral("RV10"), QStringLiteral("382.115(a)"), QStringLiteral("FINES")).toDouble(),
            -1.0);
        QCOMPARE(grid->model()->index(used, TfListTolvo::colUse).data().toString(), QStringLiteral("1"));

        // Nothing checked: the counts error, the box stays clear.
        const int counts = p.rowOf(QStringLiteral("382.201"), 3);
        p.clickUse(counts);
        QCOMPARE(p.said(),
                 QStringList{"E:# Discovered cannot be 0 or greater than # Checked.\n\rTo use this "
                             "violation you must correct this error in TOLVO."});
        QCOMPARE(grid->model()->index(counts, TfListTolvo::colUse).data().toString(), QStringLiteral("0"));
        QCOMPARE(p.storedSections(QStringLiteral("RV10")), QStringList{"382.115(a)"});

        // Unticked: the violation goes again.
        p.ui.clear();
        p.clickUse(used);
        QVERIFY(p.storedSections(QStringLiteral("RV10")).isEmpty());
        QCOMPARE(grid->model()->index(used, TfListTolvo::colUse).data().toString(), QStringLiteral("0"));

        // Ticked again, then the list opened once more: still in use.
        p.clickUse(used);
        p.main->ViolationsList1Click();
        QVERIFY(p.listPage());
        QCOMPARE(p.listPage()
                     ->cxListTolvoGrid->model()
                     ->index(p.rowOf(QStringLiteral("382.115(a)"), 2), TfListTolvo::colUse)
                     .data()
                     .toString(),
                 QStringLiteral("1"));
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.said().join(u'|')));
        QCOMPARE(review::digest(p.gdb), before);
    }
};

int main(int argc, char** argv)
{
    TstListTolvo tests;
    return runTests(tests, argc, argv);
}

#include "tst_listtolvo.moc"
