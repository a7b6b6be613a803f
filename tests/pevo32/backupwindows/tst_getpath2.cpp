/*
 * Qt Test cases for TfGetPath2, a folder picker with a base folder, a path combo box, up and
 * new-folder buttons, and a pick() call that runs the dialog and reports whether it was accepted.
 * Tests replace the picker's exec, askFolderName, askYesNo and warn hooks with lambdas, so no
 * modal dialog waits for a user and every question or warning is recorded. Each test starts from a
 * fresh TestHome and checks the base folder, the selected folder and the combo text, which shows
 * native separators.
 */
#include "TestHome.h"

#include "backupwindows/GetPath2.h"
#include "paths/UserSettings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace pevo;

class TestGetPath2 : public QObject {
    Q_OBJECT
private slots:
    void baseFolderFromZolappsIni();
    void baseFolderWithoutZolappsIni();
    void upOneLevel();
    void createNewFolder();
    void okGivesSelectedFolder();
    void cancel();
    void okTakesWhatTheBoxShows_data();
    void okTakesWhatTheBoxShows();
    void opensAtTheLastFolder();
};

// The ini names an exe inside the Tolvo6 folder. The picker takes that exe's folder as both the
// base and the selection.
void TestGetPath2::baseFolderFromZolappsIni()
{
    test::TestHome t;
    const QString tolvo = t.path("Tolvo6");
    QDir().mkpath(tolvo);
    QFile f(zolappsIniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(("[Programs]\nTolvo6Location=" + tolvo + "/Tolvo.exe\n").toUtf8());
    f.close();
    TfGetPath2 picker;
    QCOMPARE(picker.baseFolder(), tolvo);
    QCOMPARE(picker.selectedFolder(), tolvo);
    QCOMPARE(picker.pathCombo()->currentText(), QDir::toNativeSeparators(tolvo));
}

void TestGetPath2::baseFolderWithoutZolappsIni()
{
    test::TestHome t;
    TfGetPath2 picker;
    // With no ini written, the base falls back to the cleaned user home path.
    QCOMPARE(picker.baseFolder(), QDir::cleanPath(QDir::homePath()));
}

void TestGetPath2::upOneLevel()
{
    test::TestHome t;
    TfGetPath2 picker;
    picker.setBaseFolder(t.dataFolder());
    // Up moves the base from the data folder to its parent, the test home.
    QTest::mouseClick(picker.upButton(), Qt::LeftButton);
    QCOMPARE(picker.baseFolder(), t.home());
}

void TestGetPath2::createNewFolder()
{
    test::TestHome t;
    TfGetPath2 picker;
    picker.setBaseFolder(t.home());
    // askFolderName returns "Sets" in place of the name prompt. The new folder is created under
    // the base and becomes the selection.
    picker.askFolderName = [](QWidget*) { return QStringLiteral("Sets"); };
    QTest::mouseClick(picker.newFolderButton(), Qt::LeftButton);
    QVERIFY(QFileInfo(QDir(t.home()).filePath("Sets")).isDir());
    QCOMPARE(picker.selectedFolder(), QDir(t.home()).filePath("Sets"));
}

void TestGetPath2::okGivesSelectedFolder()
{
    test::TestHome t;
    TfGetPath2 picker;
    picker.setWindowTitle("Select Folder for Backup files");
    picker.setFileFilter("*.*");
    picker.setFileListEnabled(false);
    picker.setBaseFolder(t.home());
    // exec picks a folder and presses Ok inside the dialog run. d.result() is then Accepted, so
    // pick() returns true.
    picker.exec = [&](QDialog& d) {
        picker.selectFolder(t.dataFolder());
        QTest::mouseClick(picker.okButton(), Qt::LeftButton);
        return d.result();
    };
    QVERIFY(picker.pick());
    QCOMPARE(picker.selectedFolder(), t.dataFolder());
    // setFileListEnabled(false) leaves the file list disabled.
    QVERIFY(!picker.fileList()->isEnabled());
}

void TestGetPath2::cancel()
{
    test::TestHome t;
    TfGetPath2 picker;
    picker.exec = [&](QDialog& d) {
        // Cancel makes the result rejected, so pick() returns false.
        QTest::mouseClick(picker.cancelButton(), Qt::LeftButton);
        return d.result();
    };
    QVERIFY(!picker.pick());
}

// The box follows the tree, and a typed path is what Ok takes; a folder that is not there is
// offered to be created, a file is refused, and the picker stays open until the choice is good.
void TestGetPath2::okTakesWhatTheBoxShows_data()
{
    QTest::addColumn<QString>("typed");  // "" : the tree's choice; relative paths from the base folder
    QTest::addColumn<bool>("create");    // the answer to "Create it?"
    QTest::addColumn<QString>("chosen"); // relative to the home; "" : still open (then cancelled)
    QTest::addColumn<QStringList>("said");
    QTest::newRow("tree choice") << "" << false << "home/Data" << QStringList{};
    QTest::newRow("typed existing folder") << "/ABS/elsewhere" << false << "elsewhere" << QStringList{};
    QTest::newRow("typed relative folder") << "Data" << false << "home/Data" << QStringList{};
    // The test fills %1 with the native, cleaned absolute path of the typed entry.
    QTest::newRow("typed new folder, created")
        << "/ABS/new/sets" << true << "new/sets" << QStringList{"ask:The folder %1 does not exist. Create it?"};
    QTest::newRow("typed new folder, not created")
        << "/ABS/new/sets" << false << "" << QStringList{"ask:The folder %1 does not exist. Create it?"};
    // A file path brings a warning and no choice, so the test cancels.
    QTest::newRow("typed file") << "/ABS/afile" << false << ""
                                << QStringList{"warn:%1 is a file, not a folder. Choose a folder."};
}

void TestGetPath2::okTakesWhatTheBoxShows()
{
    QFETCH(QString, typed);
    QFETCH(bool, create);
    QFETCH(QString, chosen);
    QFETCH(QStringList, said);
    test::TestHome t;
    const QString root = t.path("");
    QDir().mkpath(t.path("elsewhere"));
    QFile file(t.path("afile"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TfGetPath2 picker;
    picker.setBaseFolder(t.home());
    QStringList heard;
    picker.askYesNo = [&](QWidget*, const QString& q) {
        heard << "ask:" + q;
        return create;
    };
    picker.warn = [&](QWidget*, const QString& w) { heard << "warn:" + w; };
    // "/ABS/" becomes the test root, so typed absolute paths stay inside the test home. Relative
    // entries such as "Data" are left for the picker to resolve.
    const QString path = QString(typed).replace("/ABS/", QDir(root).absolutePath() + "/");
    bool boxFollowed = false;
    picker.exec = [&](QDialog& d) {
        // Choosing in the tree first checks that the combo follows it, before any typing replaces
        // its text.
        picker.selectFolder(t.dataFolder());
        boxFollowed = picker.pathCombo()->currentText() == QDir::toNativeSeparators(t.dataFolder());
        if (!typed.isEmpty()) {
            picker.pathCombo()->clearEditText();
            QTest::keyClicks(picker.pathCombo(), path);
        }
        QTest::mouseClick(picker.okButton(), Qt::LeftButton);
        // If Ok was refused (a file, or a declined create), the dialog is still open. Cancel
        // closes it so that exec returns.
        if (d.result() != QDialog::Accepted)
            QTest::mouseClick(picker.cancelButton(), Qt::LeftButton);
        return d.result();
    };
    // absoluteFilePath resolves "Data" against the home to give home/Data, and returns absolute
    // paths unchanged.
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(QDir(t.home()).absoluteFilePath(path)));
    for (QString& s : said)
        s = s.arg(shown);
    QCOMPARE(picker.pick(), !chosen.isEmpty());
    QVERIFY(boxFollowed);
    QCOMPARE(heard, said);
    if (!chosen.isEmpty()) {
        // chosen is resolved against the root, so "home/Data" becomes root/home/Data. The result
        // must exist as a folder.
        QCOMPARE(picker.selectedFolder(), QDir::cleanPath(QDir(root).absoluteFilePath(chosen)));
        QVERIFY(QFileInfo(picker.selectedFolder()).isDir());
    } else {
        // When the answer to "Create it?" is no, the new folder must not exist.
        QVERIFY(!QFileInfo::exists(t.path("new")));
    }
}

void TestGetPath2::opensAtTheLastFolder()
{
    test::TestHome t;
    TfGetPath2 picker;
    // openAt selects the last folder when it exists. For the missing "gone", the selection falls
    // back to the base.
    picker.openAt(t.dataFolder(), t.home());
    QCOMPARE(picker.baseFolder(), t.home());
    QCOMPARE(picker.selectedFolder(), t.dataFolder());
    QCOMPARE(picker.pathCombo()->currentText(), QDir::toNativeSeparators(t.dataFolder()));
    picker.openAt(t.path("gone"), t.home());
    QCOMPARE(picker.baseFolder(), t.home());
    QCOMPARE(picker.selectedFolder(), t.home());
}

QTEST_MAIN(TestGetPath2)
#include "tst_getpath2.moc"
