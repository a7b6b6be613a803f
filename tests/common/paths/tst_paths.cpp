#include "TestHome.h"
#include "errors/ErrorLog.h"
#include "errors/PevoError.h"
#include "ini/IniFile.h"
#include "paths/AliasFile.h"
#include "paths/DataFolder.h"
#include "paths/LogFolder.h"
#include "paths/ProgramHome.h"
#include "paths/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace pevo;

class TstPaths : public QObject {
    Q_OBJECT
private slots:
    void firstStartMakesProgramHome();
    void secondStartKeepsAlias();
    void aliasWriteKeepsRestOfFile();
    void damagedAliasFileIsNeverRewritten_data();
    void damagedAliasFileIsNeverRewritten();
    void dataFolderProblems_data();
    void dataFolderProblems();
    void freshDataFolderRefusesExisting();
    void zolappsStartFolder_data();
    void zolappsStartFolder();
    void dataSuffixRule_data();
    void dataSuffixRule();
    void logFolderFollowsXdgState_data();
    void logFolderFollowsXdgState();
    void errorLogMakesItsFolder();
};

void TstPaths::firstStartMakesProgramHome()
{
    test::TestHome t(false);
    const QString home = ensureProgramHome();
    QCOMPARE(home, t.home());
    QVERIFY(QFile::exists(QDir(home).filePath(QStringLiteral("BRA.ini"))));
    QVERIFY(QFile::exists(QDir(home).filePath(QStringLiteral("Ver.Txt"))));
    QVERIFY(isValidDataFolder(QDir(home).filePath(QStringLiteral("Data"))));
    QCOMPARE(readAlias(QStringLiteral("PEVODATA")), QDir(home).filePath(QStringLiteral("Data")));
    QVERIFY(aliasFilePath().startsWith(t.configDir()));
}

void TstPaths::secondStartKeepsAlias()
{
    test::TestHome t(false);
    const QString elsewhere = t.path(QStringLiteral("elsewhere/Data"));
    createDataFolder(elsewhere);
    QVERIFY(writeAlias(QStringLiteral("PEVODATA"), elsewhere));
    ensureProgramHome();
    QCOMPARE(readAlias(QStringLiteral("PEVODATA")), elsewhere);
}

void TstPaths::aliasWriteKeepsRestOfFile()
{
    test::TestHome t(false);
    QFile f(aliasFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write("; aliases of this machine\n[Aliases]\nDravik=/srv/dravik\nPEVODATA=/old/place\n");
    f.close();
    QVERIFY(writeAlias(QStringLiteral("PEVODATA"), t.path(QStringLiteral("new"))));
    QCOMPARE(readAlias(QStringLiteral("PEVODATA")), t.path(QStringLiteral("new")));
    QCOMPARE(readAlias(QStringLiteral("Dravik")), QStringLiteral("/srv/dravik"));
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY(f.readAll().startsWith("; aliases of this machine"));
}

void TstPaths::damagedAliasFileIsNeverRewritten_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a folder of that name
    QTest::addColumn<QString>("mentions");
    QTest::newRow("wrong section") << QByteArray("[Paths]\nPEVODATA=/srv/pevo/Data\n") << "no PEVODATA= line";
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0A\0l\0i\0a\0s\0e\0s\0]\0\n\0", 22) << "UTF-16";
    QTest::newRow("no equals sign") << QByteArray("[Aliases]\nPEVODATA /srv/pevo/Data\n") << "line 2";
    QTest::newRow("random bytes") << QByteArray("\x8f\x13\xc3\x28\xfe\x01\x9a\xff\x80") << "not UTF-8";
    QTest::newRow("a folder") << QByteArray() << "is a folder";
}

void TstPaths::damagedAliasFileIsNeverRewritten()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, mentions);
    test::TestHome t(false);
    const QString path = aliasFilePath();
    if (content.isEmpty()) {
        QVERIFY(QDir().mkpath(QDir(path).filePath(QStringLiteral("inside"))));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    ensureProgramHome(); // the first step of every start
    QString problem;
    const QString folder = aliasedDataFolder(&problem, {});

    QVERIFY(folder.isEmpty());
    QVERIFY2(problem.contains(QDir::toNativeSeparators(path)), qPrintable(problem));
    QVERIFY2(problem.contains(mentions), qPrintable(problem));
    QVERIFY2(problem.contains(QLatin1String("Relocar")), qPrintable(problem));
    if (content.isEmpty()) {
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QFileInfo::exists(QDir(path).filePath(QStringLiteral("inside"))));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
}

void TstPaths::dataFolderProblems_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("mentions"); // empty: the folder is fine
    QTest::newRow("missing folder") << "none"
                                    << "does not exist";
    QTest::newRow("no Pevo.db") << "empty"
                                << "holds no Pevo.db";
    QTest::newRow("alias not set") << "unset"
                                   << "not set";
    QTest::newRow("upper-case PEVO.DB") << "upper"
                                        << "";
}

void TstPaths::dataFolderProblems()
{
    QFETCH(QString, setup);
    QFETCH(QString, mentions);
    test::TestHome t(false);
    QString folder = t.path(QStringLiteral("data"));
    if (setup == QLatin1String("empty"))
        QDir().mkpath(folder);
    else if (setup == QLatin1String("upper")) {
        QDir().mkpath(folder);
        QFile f(QDir(folder).filePath(QStringLiteral("PEVO.DB")));
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (setup == QLatin1String("unset"))
        folder.clear();
    const QString problem = dataFolderProblem(folder, {});
    if (mentions.isEmpty()) {
        QVERIFY(problem.isEmpty());
        return;
    }
    QVERIFY2(problem.contains(mentions), qPrintable(problem));
    if (!folder.isEmpty())
        QVERIFY(problem.contains(QDir::toNativeSeparators(folder)));
    QVERIFY(problem.contains(QLatin1String("Relocar")));
    if (setup == QLatin1String("none"))
        QVERIFY2(!QFileInfo::exists(folder), "checking a folder must not create it");
}

void TstPaths::freshDataFolderRefusesExisting()
{
    test::TestHome t;
    QVERIFY_THROWS_EXCEPTION(PevoError, createDataFolder(t.dataFolder()));
    QVERIFY(isValidDataFolder(t.dataFolder()));
}

void TstPaths::zolappsStartFolder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    QTest::newRow("usual") << "[Apps]\nTolvo6Location=/opt/tolvo/Tolvo.exe\n"
                           << "/opt/tolvo/";
    QTest::newRow("first of two") << "Tolvo6Location=/a/Tolvo.exe\nTolvo6Location=/b/Tolvo.exe"
                                  << "/a/";
    QTest::newRow("no marker") << "[Apps]\nOther=1\n" << QDir::homePath();
    QTest::newRow("exe before marker") << "Tolvo.exe\nTolvo6Location=/x/" << QDir::homePath();
}

void TstPaths::zolappsStartFolder()
{
    QFETCH(QString, text);
    QFETCH(QString, folder);
    QCOMPARE(pevo::zolappsStartFolder(text), folder);
}

void TstPaths::dataSuffixRule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("isData");
    QTest::newRow("Data") << "/home/u/pevo/Data" << true;
    QTest::newRow("DATA trailing slash") << "/srv/DATA/" << true;
    QTest::newRow("MyData") << "/srv/MyData" << false;
    QTest::newRow("Data inside") << "/srv/Data/x" << false;
}

void TstPaths::dataSuffixRule()
{
    QFETCH(QString, folder);
    QFETCH(bool, isData);
    QCOMPARE(endsWithDataFolder(folder), isData);
}

void TstPaths::logFolderFollowsXdgState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("folder");
    QTest::newRow("set") << "/var/tmp/somewhere"
                         << "/var/tmp/somewhere/pevo";
    QTest::newRow("unset") << "" << QDir::homePath() + "/.local/state/pevo";
    QTest::newRow("relative, ignored") << "state" << QDir::homePath() + "/.local/state/pevo";
}

void TstPaths::logFolderFollowsXdgState()
{
    QFETCH(QString, state);
    QFETCH(QString, folder);
    const QByteArray old = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.toUtf8());
    const QString found = logFolder();
    qputenv("XDG_STATE_HOME", old);
    QCOMPARE(found, folder);
}

void TstPaths::errorLogMakesItsFolder()
{
    test::TestHome home(false);
    const QString folder = home.path(QStringLiteral("state/pevo"));
    appendErrorLog(folder, QStringLiteral("Pevo"), QStringLiteral("first\nline"));
    QFile log(errorLogPath(folder));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().endsWith(" Pevo: first line\n"));
}

QTEST_GUILESS_MAIN(TstPaths)
#include "tst_paths.moc"
