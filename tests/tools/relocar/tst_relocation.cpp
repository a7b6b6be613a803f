#include "AddAlias.h"
#include "Relocation.h"
#include "ResetBDE.h"

#include "RecordingInteraction.h"
#include "Screenshots.h"
#include "TestHome.h"

#include "paths/AliasFile.h"
#include "paths/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace pevo;

namespace {
const QString kAlias = QStringLiteral("PEVODATA");

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A second installation's data folder beside the test home's.
QString otherDataFolder(const test::TestHome& home, const QString& last = QStringLiteral("Data"))
{
    const QString folder = home.path(QStringLiteral("other/") + last);
    createDataFolder(folder);
    return folder;
}
} // namespace

class TstRelocation : public QObject {
    Q_OBJECT

private slots:
    void suggestion_data()
    {
        QTest::addColumn<bool>("atDefault");
        QTest::newRow("alias at the default folder") << true;
        QTest::newRow("alias elsewhere") << false;
    }
    void suggestion()
    {
        QFETCH(bool, atDefault);
        test::TestHome home;
        if (!atDefault)
            QVERIFY(writeAlias(kAlias, otherDataFolder(home)));
        test::RecordingInteraction ui;
        Relocation r(ui);
        r.FormShow();
        QCOMPARE(r.currentFolder(), atDefault ? home.dataFolder() : home.path(QStringLiteral("other/Data")));
        QCOMPARE(r.editText, atDefault ? QString() : native(home.dataFolder()));
        QVERIFY(ui.messages.isEmpty());
    }

    // What Change does with the folder typed, and what PEVODATA then names.
    void change_data()
    {
        QTest::addColumn<QString>("typed"); // {other} is the folder holding the other Data folder
        QTest::addColumn<QString>("last");  // how the other data folder's last part is spelt
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<bool>("changed");
        const QString ends = QStringLiteral("I:Path must end with \"%1\"").arg(native(QStringLiteral("/Data")));
        QTest::newRow("data folder") << "{other}/Data"
                                     << "Data" << QStringList{"I:Done"} << true;
        QTest::newRow("lower-case data") << "{other}/data"
                                         << "data" << QStringList{"I:Done"} << true;
        QTest::newRow("upper-case data") << "{other}/DATA"
                                         << "DATA" << QStringList{"I:Done"} << true;
        QTest::newRow("trailing separator") << "{other}/Data/"
                                            << "Data" << QStringList{"I:Done"} << true;
        QTest::newRow("parent of the data folder") << "{other}"
                                                   << "Data" << QStringList{ends, "I:Done"} << true;
        QTest::newRow("parent without a data folder")
            << "{other}"
            << "Tables" << QStringList{ends, "W:Not a valid Pevo Data folder"} << false;
        QTest::newRow("Data without Pevo.db") << "{other}/Tables/Data"
                                              << "Tables" << QStringList{"W:Not a valid Pevo Data folder"} << false;
        QTest::newRow("nothing typed") << ""
                                       << "Data" << QStringList{"W:Not a valid Pevo Data folder"} << false;
    }
    void change()
    {
        QFETCH(QString, typed);
        QFETCH(QString, last);
        QFETCH(QStringList, said);
        QFETCH(bool, changed);
        test::TestHome home;
        const QString other = QFileInfo(otherDataFolder(home, last)).path();
        if (typed.contains(QLatin1String("/Tables/Data")))
            QDir().mkpath(other + QStringLiteral("/Tables/Data"));
        test::RecordingInteraction ui;
        Relocation r(ui);
        r.FormShow();
        r.editText = native(typed.replace(QLatin1String("{other}"), other));
        const Relocation::Outcome outcome = r.ResetButtonPClick();
        QStringList firstLines;
        for (const auto& m : ui.messages)
            firstLines << m.kind + QLatin1Char(':') + m.text.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(firstLines, said);
        QCOMPARE(outcome, changed ? Relocation::Outcome::Changed : Relocation::Outcome::NotDataFolder);
        const QString expected = changed ? other + QLatin1Char('/') + last : home.dataFolder();
        QCOMPARE(readAlias(kAlias), expected);
        QCOMPARE(r.currentFolder(), expected);
        QCOMPARE(r.editText, QString());
        // A folder refused is named, with what to do about it.
        if (!changed && !typed.isEmpty())
            QVERIFY2(ui.messages.last().text.contains(QLatin1String("holds no Pevo.db")),
                     qPrintable(ui.messages.last().text));
    }

    void pevoDbInAnyCase()
    {
        test::TestHome home;
        const QString other = otherDataFolder(home);
        QVERIFY(QFile::rename(other + QStringLiteral("/Pevo.DB"), other + QStringLiteral("/PEVO.DB")));
        test::RecordingInteraction ui;
        Relocation r(ui);
        r.editText = other;
        QCOMPARE(r.ResetButtonPClick(), Relocation::Outcome::Changed);
        QCOMPARE(readAlias(kAlias), other);
    }

    void selectInTree_data()
    {
        QTest::addColumn<bool>("dataFolder");
        QTest::newRow("data folder") << true;
        QTest::newRow("no Pevo.db") << false;
    }
    void selectInTree()
    {
        QFETCH(bool, dataFolder);
        test::TestHome home;
        const QString folder = dataFolder ? otherDataFolder(home) : home.path(QStringLiteral("other"));
        QDir().mkpath(folder);
        test::RecordingInteraction ui;
        Relocation r(ui);
        r.btnSelectClick(folder);
        QCOMPARE(r.editText, dataFolder ? native(folder) : QString());
        QCOMPARE(ui.texts().size(), dataFolder ? 0 : 1);
        if (!dataFolder)
            QVERIFY(ui.texts().first().startsWith(QLatin1String("Not a valid Pevo data folder\n")));
        QCOMPARE(readAlias(kAlias), home.dataFolder());
    }

    // An alias file that cannot be written is reported; the alias, the label and the edit stay.
    void aliasFileNotWritable()
    {
        test::TestHome home;
        const QString other = otherDataFolder(home);
        test::RecordingInteraction ui;
        Relocation r(ui);
        r.FormShow();
        // The configuration folder lies under a plain file, so nothing can be written there, not even by root.
        QFile blocker(home.path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray config = qgetenv("PEVO_CONFIG_DIR");
        qputenv("PEVO_CONFIG_DIR", home.path(QStringLiteral("blocker/config")).toUtf8());
        r.editText = native(other);
        const Relocation::Outcome outcome = r.ResetButtonPClick();
        const QString file = aliasFilePath();
        qputenv("PEVO_CONFIG_DIR", config);
        QCOMPARE(outcome, Relocation::Outcome::NotWritten);
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].kind, QStringLiteral("E"));
        QVERIFY2(ui.messages[0].text.contains(native(file) + QStringLiteral(" cannot be written")),
                 qPrintable(ui.messages[0].text));
        QVERIFY(!ui.texts().contains(QStringLiteral("Done")));
        QCOMPARE(r.currentFolder(), home.dataFolder());
        QCOMPARE(r.editText, native(other));
        QCOMPARE(readAlias(kAlias), home.dataFolder());
    }

    // Relocar is the remedy for an alias file the programs cannot read: the old one is kept aside.
    void unreadableAliasFileReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("folder");
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0A\0]\0", 8) << false;
        QTest::newRow("line without =") << QByteArray("[Aliases]\nPEVODATA /somewhere\n") << false;
        QTest::newRow("a folder of that name") << QByteArray() << true;
    }
    void unreadableAliasFileReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        test::TestHome home;
        const QString other = otherDataFolder(home);
        const QString file = aliasFilePath();
        QVERIFY(QFile::remove(file));
        if (folder) {
            // A folder with something in it, which no write may take away.
            QVERIFY(QDir().mkpath(file));
            QFile inside(file + QStringLiteral("/note.txt"));
            QVERIFY(inside.open(QIODevice::WriteOnly));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QVERIFY(!aliasFileProblem(kAlias).isEmpty());
        const AliasReset reset = ResetAlias(kAlias, other);
        QVERIFY2(reset.done, qPrintable(reset.message));
        QVERIFY(aliasFileProblem(kAlias).isEmpty());
        QCOMPARE(readAlias(kAlias), other);
        const QStringList kept =
            QDir(home.configDir())
                .entryList({QStringLiteral("aliases.ini.unreadable-*")}, QDir::AllEntries | QDir::Hidden);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(reset.message.contains(kept.first()), qPrintable(reset.message));
        if (folder) {
            QVERIFY(QFileInfo::exists(QDir(home.configDir()).filePath(kept.first() + QStringLiteral("/note.txt"))));
        } else {
            QFile k(QDir(home.configDir()).filePath(kept.first()));
            QVERIFY(k.open(QIODevice::ReadOnly));
            QCOMPARE(k.readAll(), content);
        }
    }

    // A file that only lacks the line is mended in place: nothing else in it is lost.
    void aliasLineAddedInPlace()
    {
        test::TestHome home;
        const QString other = otherDataFolder(home);
        const QString file = aliasFilePath();
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("; kept by the administrator\n[Aliases]\nOTHER=/srv/other\n");
        f.close();
        const AliasReset reset = ResetAlias(kAlias, other);
        QVERIFY(reset.done);
        QVERIFY(reset.message.isEmpty());
        QCOMPARE(readAlias(kAlias), other);
        QCOMPARE(readAlias(QStringLiteral("OTHER")), QStringLiteral("/srv/other"));
        QVERIFY(QDir(home.configDir()).entryList({QStringLiteral("aliases.ini.*")}).isEmpty());
    }

    void window()
    {
        test::TestHome home;
        const QString other = otherDataFolder(home);
        test::RecordingInteraction ui;
        TForm1 w(ui);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Reset Path to Pevo Data Location"));
        QCOMPARE(w.lcurrentPath->text(), native(home.dataFolder()));
        QCOMPARE(w.lPreviousPath->text(), QString());
        QVERIFY(w.lPreviousPath->hasFocus() || !w.isActiveWindow());
        QVERIFY(!w.RzShellTree1->isVisible());
        QVERIFY(!w.btnSelect->isVisible());
        QVERIFY(!w.btnCancel->isVisible());

        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        QVERIFY(w.RzShellTree1->isVisible());
        QVERIFY(w.btnSelect->isVisible());
        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        QVERIFY(!w.RzShellTree1->isVisible());
        QVERIFY(ui.messages.isEmpty());

        // The tree opens at the folder typed; Select takes the folder chosen in it.
        w.lPreviousPath->clear();
        QTest::keyClicks(w.lPreviousPath, native(other));
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        QVERIFY(test::saveScreenshot(&w, QStringLiteral("relocar-tree.png")));
        QTest::mouseClick(w.btnSelect, Qt::LeftButton);
        QVERIFY(!w.RzShellTree1->isVisible());
        QCOMPARE(w.lPreviousPath->text(), native(other));
        QVERIFY(ui.messages.isEmpty());

        QTest::mouseClick(w.ResetButtonP, Qt::LeftButton);
        QCOMPARE(ui.texts(), QStringList{"Done"});
        QCOMPARE(w.lcurrentPath->text(), native(other));
        QCOMPARE(w.lPreviousPath->text(), QString());
        QCOMPARE(readAlias(kAlias), other);
        QVERIFY(test::saveScreenshot(&w, QStringLiteral("relocar.png")));

        QTest::mouseClick(w.CloseButton, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // With PEVODATA elsewhere the edit suggests the default folder; the tree still opens on the
    // folder in use, and the window, tree shown, stays on the screen.
    void treeOnCurrentFolderAndOnScreen()
    {
        test::TestHome home;
        const QString other = otherDataFolder(home);
        QVERIFY(writeAlias(kAlias, other));
        test::RecordingInteraction ui;
        TForm1 w(ui);
        w.show();
        QCOMPARE(w.lPreviousPath->text(), native(home.dataFolder()));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("lExamplePath"))->text().endsWith(native(QStringLiteral("/Data"))));
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        auto* folders = qobject_cast<QFileSystemModel*>(w.RzShellTree1->model());
        QVERIFY(folders);
        QCOMPARE(folders->filePath(w.RzShellTree1->currentIndex()), other);
        const QRect room = w.screen()->availableGeometry();
        QVERIFY2(room.contains(w.frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                                .arg(w.frameGeometry().width())
                                .arg(w.frameGeometry().height())
                                .arg(w.frameGeometry().x())
                                .arg(w.frameGeometry().y())
                                .arg(room.width())
                                .arg(room.height())));
        QVERIFY(w.RzShellTree1->isVisible());
        QVERIFY(w.RzShellTree1->height() > 100);
    }

    // After a change a running Pevo32 is told, and so is the user.
    void runningPevoTold_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("Pevo32 running") << true;
        QTest::newRow("Pevo32 not running") << false;
    }
    void runningPevoTold()
    {
        QFETCH(bool, running);
        test::TestHome home;
        const QString other = otherDataFolder(home);
        test::RecordingInteraction ui;
        Relocation r(ui);
        int asked = 0;
        r.tellRunningPevo = [&] {
            ++asked;
            return running;
        };
        r.FormShow();
        r.editText = native(other);
        QCOMPARE(r.ResetButtonPClick(), Relocation::Outcome::Changed);
        QCOMPARE(asked, 1);
        QCOMPARE(ui.texts().first(), QStringLiteral("Done"));
        QCOMPARE(ui.texts().size(), running ? 2 : 1);
        if (running)
            QVERIFY2(ui.texts().last().contains(QLatin1String("start it again")), qPrintable(ui.texts().last()));
    }
};

QTEST_MAIN(TstRelocation)
#include "tst_relocation.moc"
