// The private copy of the review database that a killed program leaves in the temporary folder
// goes at the next start of a Pevo program; the copy of a running one stays.

#include "ReviewFixture.h"

#include "imports/ReviewDatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstring>

using namespace pevo;

namespace {

// The child: reads the review database, says so, and waits to be killed.
int holdCopy(const char* file)
{
    ReviewDatabase db;
    db.setDatabaseName(QString::fromLocal8Bit(file));
    db.query(QStringLiteral("select count(*) from REVIEW"));
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}

} // namespace

class TstReviewCopyKill : public pevo::test::SampleReviewTest {
    Q_OBJECT

    QTemporaryDir m_temp;

    void startHolder(QProcess& child)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), m_file});
        QVERIFY(child.waitForStarted());
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(120000), qPrintable(child.readAllStandardError()));
        QCOMPARE(child.readLine(), QByteArray("ready\n"));
    }
    QStringList copies() const
    {
        return QDir(m_temp.path()).entryList({QStringLiteral("pevo-owned-review-*")}, QDir::Dirs | QDir::Hidden);
    }

private slots:
    void killedCopyGoesAtTheNextStart()
    {
        QProcess killed;
        startHolder(killed);
        const QStringList left = copies();
        QCOMPARE(left.size(), 1);
        QVERIFY(QFileInfo::exists(QDir(m_temp.filePath(left.first())).filePath(QStringLiteral("TolvoIbdata.gdb"))));
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished());
        QCOMPARE(copies(), left);

        QProcess running;
        startHolder(running);
        QStringList kept = copies();
        kept.removeOne(left.first());
        QCOMPARE(kept.size(), 1);

        // Any Pevo program starting: here pevo-cli, which only prints its usage.
        QProcess next;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_temp.path());
        next.setProcessEnvironment(env);
        next.start(QStringLiteral(PEVO_CLI), {});
        QVERIFY(next.waitForFinished());
        QCOMPARE(copies(), kept);

        ::kill(pid_t(running.processId()), SIGKILL);
        QVERIFY(running.waitForFinished());
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return holdCopy(argv[2]);
    }
    QCoreApplication app(argc, argv);
    TstReviewCopyKill tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_reviewcopykill.moc"
