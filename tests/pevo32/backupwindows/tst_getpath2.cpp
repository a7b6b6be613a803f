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
};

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
    QCOMPARE(picker.baseFolder(), QDir::cleanPath(QDir::homePath()));
}

void TestGetPath2::upOneLevel()
{
    test::TestHome t;
    TfGetPath2 picker;
    picker.setBaseFolder(t.dataFolder());
    QTest::mouseClick(picker.upButton(), Qt::LeftButton);
    QCOMPARE(picker.baseFolder(), t.home());
}

void TestGetPath2::createNewFolder()
{
    test::TestHome t;
    TfGetPath2 picker;
    picker.setBaseFolder(t.home());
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
    picker.exec = [&](QDialog& d) {
        picker.selectFolder(t.dataFolder());
        QTest::mouseClick(picker.okButton(), Qt::LeftButton);
        return d.result();
    };
    QVERIFY(picker.pick());
    QCOMPARE(picker.selectedFolder(), t.dataFolder());
    QVERIFY(!picker.fileList()->isEnabled());
}

void TestGetPath2::cancel()
{
    test::TestHome t;
    TfGetPath2 picker;
    picker.exec = [&](QDialog& d) {
        QTest::mouseClick(picker.cancelButton(), Qt::LeftButton);
        return d.result();
    };
    QVERIFY(!picker.pick());
}

QTEST_MAIN(TestGetPath2)
#include "tst_getpath2.moc"
