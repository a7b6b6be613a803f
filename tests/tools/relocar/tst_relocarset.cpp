// "relocar --set FOLDER" as a child process, and Pevo32 started after it.
#include "TestHome.h"

#include "paths/AliasFile.h"
#include "paths/DataFolder.h"
#include "tables/TableFileLock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

#include <unistd.h>

using namespace pevo;

namespace {
const QString kAlias = QStringLiteral("PEVODATA");
// Runs as the user "nobody" when the test runs as root, whom no file permission stops.
const QStringList kAsOtherUser{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), QStringLiteral("--")};

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

QProcessEnvironment environment(const test::TestHome& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PEVO_HOME"), home.home());
    env.insert(QStringLiteral("PEVO_CONFIG_DIR"), home.configDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

Run relocar(const test::TestHome& home, const QStringList& args, bool asOtherUser = false)
{
    QProcess p;
    p.setProcessEnvironment(environment(home));
    if (asOtherUser && geteuid() == 0)
        p.start(kAsOtherUser.first(), kAsOtherUser.mid(1) + QStringList{QStringLiteral(RELOCAR_EXE)} + args);
    else
        p.start(QStringLiteral(RELOCAR_EXE), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The table files of a folder that some program holds open: no exclusive lock can be had on them.
QStringList heldFiles(const QString& folder)
{
    QStringList held;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.DB"), QStringLiteral("*.db")}, QDir::Files)) {
        TableFileLock lock;
        if (!lock.acquire(QDir(folder).filePath(name), TableFileLock::Mode::Exclusive))
            held << name;
    }
    return held;
}
} // namespace

class TstRelocarSet : public QObject {
    Q_OBJECT

private slots:
    void setFolder_data()
    {
        QTest::addColumn<QString>("typed"); // {other} is the folder holding the other installation's Data
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("data folder") << "{other}/Data" << 0 << "Done";
        QTest::newRow("parent of the data folder") << "{other}" << 0 << "Path must end with";
        QTest::newRow("no Pevo.db") << "{other}/Empty/Data" << 2 << "Not a valid Pevo Data folder";
        QTest::newRow("no such folder") << "{other}/Missing" << 2 << "Not a valid Pevo Data folder";
    }
    void setFolder()
    {
        QFETCH(QString, typed);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        test::TestHome home;
        const QString other = home.path(QStringLiteral("other"));
        createDataFolder(other + QStringLiteral("/Data"));
        QDir().mkpath(other + QStringLiteral("/Empty/Data"));
        const Run r = relocar(home, {QStringLiteral("--set"), typed.replace(QLatin1String("{other}"), other)});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
        if (exitCode == 0) {
            QCOMPARE(readAlias(kAlias), other + QStringLiteral("/Data"));
            QVERIFY2(r.out.contains(QStringLiteral("PEVODATA now points at ") + other + QStringLiteral("/Data")),
                     qPrintable(r.out));
        } else {
            QCOMPARE(readAlias(kAlias), home.dataFolder());
            QVERIFY2(r.err.contains(QLatin1String("holds no Pevo.db")), qPrintable(r.err));
        }
    }

    // A server connection is written as it is; one with a password is refused and never echoed.
    void setServer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("server") << "postgresql://db.office:5433/pevo?sslmode=verify-full" << 0 << "Done";
        QTest::newRow("postgres scheme") << "postgres://anna@db.office/pevo" << 0 << "Done";
        QTest::newRow("password") << "postgresql://anna:secret@db.office/pevo" << 2 << "holds a password";
        QTest::newRow("unreadable") << "postgresql://db.office/pevo?colour=blue" << 2 << "cannot be read";
    }
    void setServer()
    {
        QFETCH(QString, typed);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        test::TestHome home;
        const Run r = relocar(home, {QStringLiteral("--set"), typed});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
        QVERIFY2(!(r.out + r.err).contains(QLatin1String("secret")), qPrintable(r.out + r.err));
        QCOMPARE(readAlias(kAlias), exitCode == 0 ? typed : home.dataFolder());
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no folder") << QStringList{"--set"};
        QTest::newRow("two folders") << QStringList{"--set", "a", "b"};
        QTest::newRow("unknown switch") << QStringList{"--sets", "a"};
    }
    void usage()
    {
        QFETCH(QStringList, args);
        test::TestHome home;
        const Run r = relocar(home, args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QLatin1String("usage: relocar [--set FOLDER]")), qPrintable(r.err));
        QCOMPARE(readAlias(kAlias), home.dataFolder());
    }

    // An alias file the user may not write: reported, exit code 1, the alias as it was.
    void aliasFileNotWritable()
    {
        test::TestHome home;
        const QString other = home.path(QStringLiteral("other/Data"));
        createDataFolder(other);
        if (geteuid() == 0
            && QProcess::execute(kAsOtherUser.first(), kAsOtherUser.mid(1) + QStringList{QStringLiteral("true")}) != 0)
            QSKIP("no other user to run the program as");
        // Everyone may reach the folders; the configuration folder and the alias file are read-only.
        for (QString dir = other; dir != QDir::rootPath() && dir.startsWith(QDir::tempPath());
             dir = QFileInfo(dir).path())
            QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther);
        const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const auto exe = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(aliasFilePath(), readOnly));
        QVERIFY(QFile::setPermissions(home.configDir(), readOnly | exe));
        if (geteuid() == 0
            && QProcess::execute(
                   kAsOtherUser.first(),
                   kAsOtherUser.mid(1)
                       + QStringList{QStringLiteral("test"), QStringLiteral("-x"), QStringLiteral(RELOCAR_EXE)})
                != 0)
            QSKIP("the program cannot be run as another user from this folder");
        const Run r = relocar(home, {QStringLiteral("--set"), other}, true);
        QFile::setPermissions(home.configDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(aliasFilePath() + QStringLiteral(" cannot be written")), qPrintable(r.err));
        QVERIFY2(!r.out.contains(QLatin1String("Done")), qPrintable(r.out));
        QCOMPARE(readAlias(kAlias), home.dataFolder());
    }

    // Pevo32 started after "relocar --set" opens its tables in the new folder, not the old one.
    void pevo32FindsTheNewFolder()
    {
        test::TestHome home;
        const QString other = home.path(QStringLiteral("other/Data"));
        createDataFolder(other);
        const Run r = relocar(home, {QStringLiteral("--set"), other});
        QCOMPARE(r.exitCode, 0);

        // A copy of its own, so that the single-instance guard meets no other test's Pevo32.
        const QString exe = home.path(QStringLiteral("pevo32-relocar-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(QFile::copy(QStringLiteral(PEVO32_EXE), exe));
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess pevo32;
        QProcessEnvironment env = environment(home);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pevo.guard.info=true"));
        pevo32.setProcessEnvironment(env);
        QByteArray err;
        connect(&pevo32, &QProcess::readyReadStandardError, this, [&] { err += pevo32.readAllStandardError(); });
        pevo32.start(exe, {});
        const bool shown = QTest::qWaitFor([&] { return err.contains("window shown"); }, 60000);
        const QStringList heldNew = heldFiles(other);
        const QStringList heldOld = heldFiles(home.dataFolder());
        pevo32.kill();
        pevo32.waitForFinished(30000);
        QVERIFY2(shown, err.constData());
        QVERIFY2(heldNew.contains(QStringLiteral("PEVOCFG.DB")), qPrintable(heldNew.join(u' ')));
        QVERIFY2(heldOld.isEmpty(), qPrintable(heldOld.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TstRelocarSet)
#include "tst_relocarset.moc"
