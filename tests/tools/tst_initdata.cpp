/*
 * Runs the command-line program named by PEVO_CLI in a child process with its init-data command,
 * then checks its exit code and what it leaves on disk. A new folder must become a valid data
 * folder whose PevoViolUS table holds rows while Pevo holds none. A folder whose Pevo table
 * already has a row must give exit code 2, a message containing "already holds", and the row
 * unchanged. init-data with no folder must give 2 and a usage text.
 */
#include "TestHome.h"
#include "paths/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

class TstInitData : public QObject {
    Q_OBJECT
private slots:
    void makesValidDataFolder();
    void refusesFolderWithTables();
    void usageWithoutFolder();
};

namespace {
// Returns the child's exit code, or -1 if it has not finished within 60 seconds. When out is
// given, it receives standard output followed by standard error, so a message on either stream is
// found.
int run(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(PEVO_CLI), args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}
} // namespace

void TstInitData::makesValidDataFolder()
{
    pevo::test::TestHome home(false);
    // The path holds a space; each list element reaches the child as one argument, so the command
    // must take it as one folder name.
    const QString folder = home.path(QStringLiteral("new place/Data"));
    QCOMPARE(run({QStringLiteral("init-data"), folder}), 0);
    QVERIFY(pevo::isValidDataFolder(folder));
    QVERIFY(pevo::test::scalarOnFile(QDir(folder).filePath(QStringLiteral("PevoViolUS.DB")),
                                     QStringLiteral("SELECT count(*) FROM PevoViolUS")).toInt() > 0);
    QCOMPARE(pevo::test::scalarOnFile(QDir(folder).filePath(QStringLiteral("Pevo.DB")),
                                      QStringLiteral("SELECT count(*) FROM Pevo")).toInt(), 0);
}

void TstInitData::refusesFolderWithTables()
{
    pevo::test::TestHome home;
    const QString pevo = QDir(home.dataFolder()).filePath(QStringLiteral("Pevo.DB"));
    // The row is written straight into the file, so the refusal below depends only on the table
    // already holding data.
    pevo::test::execOnFile(pevo, QStringLiteral("INSERT INTO Pevo (REVKEY, NAME) VALUES ('K', 'KEEP ME')"));
    QString out;
    QCOMPARE(run({QStringLiteral("init-data"), home.dataFolder()}, &out), 2);
    QVERIFY2(out.contains(QLatin1String("already holds")), qPrintable(out));
    QCOMPARE(pevo::test::scalarOnFile(pevo, QStringLiteral("SELECT NAME FROM Pevo")).toString(), QStringLiteral("KEEP ME"));
}

void TstInitData::usageWithoutFolder()
{
    QString out;
    QCOMPARE(run({QStringLiteral("init-data")}, &out), 2);
    QVERIFY(out.contains(QLatin1String("usage")));
}

QTEST_GUILESS_MAIN(TstInitData)
#include "tst_initdata.moc"
