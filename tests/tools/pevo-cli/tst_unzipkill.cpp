#include "RestoreFixture.h"
#include "ZipFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace pevo::test;

namespace {

// Every file below `parent` that sits in a staging folder of an unpacking.
QStringList staged(const QString& parent)
{
    QStringList files;
    QDirIterator it(parent, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(QLatin1String("/.pevo-unzip-")))
            files << file;
    }
    return files;
}

QStringList stagingFolders(const QString& folder)
{
    return QDir(folder).entryList({".pevo-unzip-*"}, QDir::Dirs | QDir::Hidden);
}

} // namespace

// pevo-cli restore killed while it unpacks a zip; the next restore removes what the killed one left.
class TstUnzipKill : public QObject {
    Q_OBJECT
private slots:
    void rerunRemovesWhatTheKilledRunLeft_data();
    void rerunRemovesWhatTheKilledRunLeft();

private:
    void start(QProcess& cli, const QStringList& args, const QString& tmp, const RestoreFixture& f);
};

void TstUnzipKill::start(QProcess& cli, const QStringList& args, const QString& tmp, const RestoreFixture& f)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PEVO_CONFIG_DIR"), f.home.configDir());
    env.insert(QStringLiteral("TMPDIR"), tmp);
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(PEVO_CLI), args);
    QVERIFY(cli.waitForStarted());
}

void TstUnzipKill::rerunRemovesWhatTheKilledRunLeft_data()
{
    QTest::addColumn<bool>("zipGiven");
    QTest::newRow("folder holding the zip") << false; // unpacked beside the zip
    QTest::newRow("zip file") << true;                // unpacked in a temporary folder
}

void TstUnzipKill::rerunRemovesWhatTheKilledRunLeft()
{
    QFETCH(bool, zipGiven);
    RestoreFixture f;
    f.backUp(f.backupDir(), "K1", "ALPHA CARRIER", 3);
    f.store->detachAll();
    // The set's tables first, then enough bytes that the kill finds the unpacking going on.
    QList<ZipEntry> entries;
    for (const QString& t : setTables()) {
        QFile in(QDir(f.backupDir()).filePath(t));
        QVERIFY(in.open(QIODevice::ReadOnly));
        entries.append({t, in.readAll()});
    }
    const QByteArray filler(8 << 20, 'f');
    for (int i = 0; i < 40; ++i)
        entries.append({QStringLiteral("Filler%1.bin").arg(i), filler, false, true});
    const QString packed = f.home.path("packed");
    const QString tmp = f.home.path("tmp");
    QVERIFY(QDir().mkpath(packed) && QDir().mkpath(tmp));
    const QString zip = QDir(packed).filePath(f.config().backupZipName);
    writeZip(zip, entries);
    const QStringList args{"restore", zipGiven ? zip : packed, "--data", f.live()};
    const QString unpackedIn = zipGiven ? tmp : packed;

    QProcess killed;
    start(killed, args, tmp, f);
    while (staged(unpackedIn).isEmpty() && !killed.waitForFinished(1)) { }
    killed.kill();
    killed.waitForFinished();
    QVERIFY2(!staged(unpackedIn).isEmpty(), "the restore was not killed while it unpacked");

    QProcess rerun;
    start(rerun, args, tmp, f);
    QVERIFY(rerun.waitForFinished(120000));
    QVERIFY2(rerun.exitStatus() == QProcess::NormalExit && rerun.exitCode() == 0,
             rerun.readAllStandardError().constData());
    QCOMPARE(stagingFolders(packed), QStringList{});
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    QCOMPARE(int(tableRows(QDir(f.live()).filePath("Pevo.DB"), {}, "K1").size()), 1);
}

QTEST_GUILESS_MAIN(TstUnzipKill)
#include "tst_unzipkill.moc"
