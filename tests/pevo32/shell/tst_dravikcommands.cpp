// Import with "Import from Dravik" on, and the hidden "Load Dravik" command, in the real window.

#include "DravikFiles.h"
#include "MainProgram.h"
#include "WindowParts.h"

#include "shell/DravikCommands.h"
#include "shell/DravikPicker.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace pevo;
using namespace pevo::test;

namespace {

// One violation row, placed unchanged under every review that threeReviews builds.
const QString kRow = QStringLiteral("    <violdata Source=\"D\" FEDSTATE=\"F\" Section1_F=\"382.201\" VKey=\"382.201\" "
                                    "ViolDscv=\"1\" ViolChkd=\"2\"/>");

// A Program with inspection import turned on, whose dialog hook drives the Dravik picker in place
// of a user and records what it showed.
struct DravikProgram : Program {
    // The REVKEY column of every grid row, refilled each time the picker runs, so each trigger
    // sees only the list offered that time.
    QStringList offered;
    QString caption;
    QList<int> rows; // grid rows to click, in order; empty: Cancel
    QString typed;   // typed into the grid, then Enter, instead of clicks

    // Import is switched on before any command is triggered, so Import1 takes the Dravik path.
    DravikProgram()
    {
        state.settings.inspectionImport = true;
        // Every dialog run through commands->exec comes here instead of being shown; a dialog that
        // is not the picker is rejected untouched.
        commands->exec = [this](QDialog& d) {
            auto* picker = dynamic_cast<TfDravikImport*>(&d);
            if (!picker)
                return int(QDialog::Rejected);
            caption = picker->windowTitle();
            QTableView* grid = picker->dbgTolvo;
            offered.clear();
            // The keys are read before any click or typing, so the list is the full offer and not
            // the state after a choice.
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                offered << grid->model()->index(r, TfDravikImport::colRevkey).data().toString();
            // The typing path never touches the OK button, so an accepted result can only come
            // from Enter.
            if (!typed.isEmpty()) {
                QTest::keyClicks(grid, typed);
                QTest::keyClick(grid, Qt::Key_Return);
                return d.result();
            }
            // Rows are clicked in list order, so the last one clicked holds the focus; the test
            // expects that row alone to be imported.
            for (int r : std::as_const(rows))
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                  grid->visualRect(grid->model()->index(r, TfDravikImport::colName)).center());
            // An empty row list means Cancel; otherwise OK.
            QTest::mouseClick(rows.isEmpty() ? picker->btSelSubCancel : picker->btSelSubOk, Qt::LeftButton);
            // The dialog's own result after the button or key is returned, so the command sees the
            // same accept or reject as from a real user.
            return d.result();
        };
    }

    // Null if the main window has no DravikCommands child; loadDravik checks this before using it.
    DravikCommands* dravik() const { return main->findChild<DravikCommands*>(); }

    // Writes the XML under the fixture's home folder and loads it, returning the loader's message;
    // the tests expect an empty string on success.
    QString load(const QString& name, const QByteArray& xml)
    {
        return loadDravikXml(writeDravikXml(home.path(name), xml));
    }
};

// Builds reviews KA, KB and KC, named "NAME KA" and so on, each holding the same violation row.
QByteArray threeReviews()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<DravikData>\n";
    for (const char* key : {"KA", "KB", "KC"})
        xml += QStringLiteral("  <review REVKEY=\"%1\" NAME_=\"NAME %1\" REVTYPE=\"C\">\n%2\n  </review>\n")
                   .arg(QLatin1String(key), kRow)
                   .toUtf8();
    // The closing tag is added last; the malformed case in loadDravik_data is this text without
    // it.
    return xml + "</DravikData>\n";
}

} // namespace

class TstDravikCommands : public QObject {
    Q_OBJECT
private slots:
    // With no Dravik data loaded, the import only warns and the picker hook never runs, so nothing
    // is offered.
    void noStoreIsTold()
    {
        DravikProgram p;
        action(*p.main, "Import1")->trigger();
        QCOMPARE(p.said(), QStringList{QStringLiteral("W:Dravik data is not available.")});
        QVERIFY(p.offered.isEmpty());
    }

    // Two rows selected: only the one with the focus is imported.
    void onlyTheFocusedLoadIsImported()
    {
        DravikProgram p;
        QCOMPARE(p.load(QStringLiteral("three.xml"), threeReviews()), QString());
        p.rows = {0, 2};
        action(*p.main, "Import1")->trigger();
        // The import counts as done only if the caption, the offered keys and an empty message
        // list all match.
        QCOMPARE(p.caption, QStringLiteral("SELECT SUBJECT FOR ASSESSMENT FROM DRAVIK"));
        QCOMPARE(p.offered, (QStringList{"KA", "KB", "KC"}));
        QVERIFY2(p.said().isEmpty(), qPrintable(p.said().join(u'\n')));
        QCOMPARE(p.storedAssessment(QStringLiteral("KC"), QStringLiteral("SOURCE")).toString(), QStringLiteral("S"));
        QVERIFY(p.storedAssessment(QStringLiteral("KA"), QStringLiteral("SOURCE")).isNull());
        QVERIFY(p.state.CurrentRevKey.isEmpty()); // the new assessment is not opened

        // Cancel imports nothing; the imported review is no longer offered.
        p.rows.clear();
        action(*p.main, "Import1")->trigger();
        // KC, imported on the first pass, has dropped out of the offer.
        QCOMPARE(p.offered, (QStringList{"KA", "KB"}));
        QVERIFY(p.storedAssessment(QStringLiteral("KA"), QStringLiteral("SOURCE")).isNull());
    }

    // A row found by typing is imported with Enter, without a click.
    void enterImportsTheFoundRow()
    {
        DravikProgram p;
        QCOMPARE(p.load(QStringLiteral("three.xml"), threeReviews()), QString());
        p.typed = QStringLiteral("NAME KB");
        action(*p.main, "Import1")->trigger();
        QVERIFY2(p.said().isEmpty(), qPrintable(p.said().join(u'\n')));
        QCOMPARE(p.storedAssessment(QStringLiteral("KB"), QStringLiteral("SOURCE")).toString(), QStringLiteral("S"));
        QVERIFY(p.storedAssessment(QStringLiteral("KA"), QStringLiteral("SOURCE")).isNull());
    }

    void loadDravik_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("said");
        QTest::newRow("loaded") << threeReviews() << QStringLiteral("I:Finished loading Dravik data.");
        QTest::newRow("malformed") << QByteArray("<?xml version=\"1.0\"?>\n<DravikData>\n")
                                   << QStringLiteral("E:Error Printing Report: The inspection file ");
    }

    void loadDravik()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, said);
        DravikProgram p;
        const QString file = writeDravikXml(p.home.path(QStringLiteral("chosen.xml")), xml);
        QVERIFY(p.dravik());
        // Replacing the file chooser lets the hidden command run without a file dialog.
        p.dravik()->chooseXmlFile = [file] { return file; };
        QVERIFY(!action(*p.main, "LoadDravik1")->isVisible()); // never shown to the user
        action(*p.main, "LoadDravik1")->trigger();
        // Both success and failure report exactly one message.
        QCOMPARE(p.said().size(), 1);
        QVERIFY2(p.said().constFirst().startsWith(said), qPrintable(p.said().constFirst()));
    }

    void loadDravikCancelled()
    {
        DravikProgram p;
        // An empty path stands for a cancelled choice, and nothing may be said.
        p.dravik()->chooseXmlFile = [] { return QString(); };
        action(*p.main, "LoadDravik1")->trigger();
        QVERIFY(p.said().isEmpty());
    }
};

int main(int argc, char** argv)
{
    TstDravikCommands tests;
    return runTests(tests, argc, argv);
}

#include "tst_dravikcommands.moc"
