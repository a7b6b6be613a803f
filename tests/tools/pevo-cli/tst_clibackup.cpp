#include "BackupFixture.h"
#include "CliRun.h"

#include "backup/SafetyCopy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace pevo::test;

class TstCliBackup : public QObject {
    Q_OBJECT
private slots:
    void backsUp();
    void archivesAndPacks();
    void refuses_data();
    void refuses();
    void readOnlyDestination();
};

void TstCliBackup::backsUp()
{
    BackupHome b;
    b.addSubject("K1");
    b.addSubject("K2");
    const CliResult r = runCli({"backup", b.set(), "K2", "K1", "--data", b.home.dataFolder()}, b.home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("Backed up K2 to %1\nBacked up K1 to %1\n").arg(b.set()));
    QCOMPARE(BackupHome::rows(b.inSet("PevoViol.DB"), "K1"), 3);
    QCOMPARE(BackupHome::rows(b.live("Pevo.DB")), 2);
    QVERIFY(!QFile::exists(b.inSet("BackUp.PEVO"))); // packed only with --zip
}

void TstCliBackup::archivesAndPacks()
{
    BackupHome b;
    b.addSubject("K1");
    b.addSubject("K2");
    const CliResult r = runCli({"backup", "--archive", b.set(), "K1", "--zip"}, b.home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(QString::fromUtf8(r.out),
             QStringLiteral("Archived K1 to %1\nPacked the set into %2\n")
                 .arg(b.set(), QDir(b.set()).filePath("Archive.PEVO")));
    QCOMPARE(BackupHome::rows(b.live("Pevo.DB"), "K1"), 0);
    QCOMPARE(BackupHome::rows(b.live("PevoViol.DB"), "K1"), 0);
    QCOMPARE(BackupHome::rows(b.live("Pevo.DB"), "K2"), 1);
    QCOMPARE(BackupHome::rows(b.inSet("PevoViol.DB"), "K1"), 3);
    QVERIFY(QFile::exists(b.inSet("Archive.PEVO")));
    QVERIFY(QFile::exists(QDir(pevo::origDataFolder(b.home.home(), b.home.dataFolder())).filePath("Pevo.DB")));
}

void TstCliBackup::refuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no key") << QStringList{"backup", "{set}"} << "usage:";
    QTest::newRow("unknown option") << QStringList{"backup", "{set}", "K1", "--fast"} << "usage:";
    QTest::newRow("unknown key") << QStringList{"backup", "{set}", "K1", "NOPE"}
                                 << "There is no assessment with the key NOPE";
    QTest::newRow("missing destination") << QStringList{"backup", "{set}/nowhere", "K1"} << "Disk Not in drive";
    QTest::newRow("zip without a name") << QStringList{"backup", "{set}", "K1", "--zip"} << "BACKUPZIPNAME";
}

void TstCliBackup::refuses()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    BackupHome b;
    b.addSubject("K1");
    if (message == "BACKUPZIPNAME")
        writeFile(pevo::braIniPath(b.home.home()), "[GENERAL]\nVERSION=4\n");
    args.replaceInStrings("{set}", b.set());
    const QByteArray live = fingerprint(b.home.dataFolder());
    const CliResult r = runCli(args, b.home.configDir());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(fingerprint(b.home.dataFolder()), live);
    QVERIFY(QDir(b.set()).entryList(QDir::Files).isEmpty());
}

// Run as a user who may use the data folder but not write in the destination.
void TstCliBackup::readOnlyDestination()
{
    if (geteuid() != 0)
        QSKIP("needs root to run pevo-cli as another user");
    if (QProcess::execute(kAsOtherUser.first(), kAsOtherUser.mid(1) + QStringList{"true"}) != 0)
        QSKIP("no other user to run the program as");
    BackupHome b;
    b.addSubject("K1");
    const auto open =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (QString dir = b.home.home(); dir != QDir::rootPath() && dir.startsWith(QDir::tempPath());
         dir = QFileInfo(dir).path())
        QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther);
    for (const QString& dir : {b.home.dataFolder(), b.home.configDir()}) {
        QFile::setPermissions(dir, open);
        for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            QFile::setPermissions(QDir(dir).filePath(f), open);
    }
    QFile::setPermissions(b.set(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QByteArray live = fingerprint(b.home.dataFolder());
    const CliResult r = runCli({"backup", "--archive", b.set(), "K1"}, b.home.configDir(), true);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QStringLiteral("The destination folder %1 cannot be read or written").arg(b.set())),
             qPrintable(r.err));
    QCOMPARE(fingerprint(b.home.dataFolder()), live);
    QVERIFY(QDir(b.set()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_GUILESS_MAIN(TstCliBackup)
#include "tst_clibackup.moc"
