/*
 * Starts real copies of the Pevo32 program as child processes and checks, through the lines its
 * guard logs to standard error, that only one instance runs per program name. `init` copies the
 * program under a new name for each test. `launch` starts a copy with its home, config and logging
 * pointed into the temporary folder. `startFirst` waits until that copy has shown its window.
 * `runToEnd` runs a later start until it exits. Two tests call `hasStopSwitch` and
 * `InstanceGuard::objectName` directly, with no process.
 */
#include "shell/InstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pevo;

// Real starts of the program: each test copies it under a file name of its own, so the guard's
// names do not meet those of another test or of a running Pevo.
class TstInstanceGuard : public QObject {
    Q_OBJECT

    struct Instance {
        // Held by pointer so the process keeps its address when the Instance is moved out of
        // `launch`.
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        // Everything the process has written to standard error so far; the tests search it for the
        // guard's log lines.
        QByteArray err;
    };

    // One folder for the whole run; it holds every program copy plus the shared home and config
    // folders.
    QTemporaryDir m_dir;
    QString m_exe;
    // Numbers the copies: with pid 4242, the third copy is "pevo32-guard-4242-3".
    int m_copies = 0;

    // Points the program's home and config into the temporary folder and renders offscreen, so no
    // display is needed. Turning on pevo.guard info logging makes lines such as "listening" appear
    // on standard error.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PEVO_HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("PEVO_CONFIG_DIR"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pevo.guard.info=true"));
        return env;
    }

    // Returns as soon as the process is started, without waiting for it to run.
    std::unique_ptr<Instance> launch(const QStringList& args)
    {
        auto in = std::make_unique<Instance>();
        in->process->setProcessEnvironment(environment());
        // The Instance lives on the heap, so this pointer stays valid after the unique_ptr is
        // moved to the caller.
        Instance* raw = in.get();
        connect(in->process.get(), &QProcess::readyReadStandardError, this,
                [raw] { raw->err += raw->process->readAllStandardError(); });
        in->process->start(m_exe, args);
        return in;
    }

    // Runs a later start to its end and returns what it logged.
    QByteArray runToEnd(const QStringList& args, int* exitCode)
    {
        auto in = launch(args);
        // On timeout `exitCode` is left untouched, so a caller's -1 stays and its check for 0
        // fails.
        if (!in->process->waitForFinished(60000))
            return QByteArray("did not end");
        // Collects any output the signal handler has not yet taken before the process ended.
        in->err += in->process->readAllStandardError();
        *exitCode = in->process->exitCode();
        return in->err;
    }

    std::unique_ptr<Instance> startFirst(const QStringList& args = {})
    {
        auto first = launch(args);
        Instance* raw = first.get();
        // Generous: the first start also makes the program home and its data folder.
        if (!QTest::qWaitFor([raw] { return raw->err.contains("window shown"); }, 60000))
            qWarning("first instance did not come up: %s", raw->err.constData());
        return first;
    }

private slots:
    // Runs before every test function and every data row. A fresh file name keeps `QFile::copy`
    // from failing on an existing target.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_exe = m_dir.filePath(
            QStringLiteral("pevo32-guard-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_copies));
        QVERIFY(QFile::copy(QStringLiteral(PEVO32_EXE), m_exe));
        // Makes the copy executable for its owner.
        QFile::setPermissions(m_exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void stopSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("stop");
        QTest::newRow("slash lower") << QStringList{"/stop"} << true;
        QTest::newRow("slash upper") << QStringList{"/STOP"} << true;
        QTest::newRow("minus mixed") << QStringList{"-StOp"} << true;
        QTest::newRow("among others") << QStringList{"x", "-stop"} << true;
        QTest::newRow("no prefix") << QStringList{"stop"} << false;
        QTest::newRow("longer word") << QStringList{"/stopnow"} << false;
        QTest::newRow("double minus") << QStringList{"--stop"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }
    // The switch counts when it is a whole argument at any position, starts with a single '/' or
    // '-', and matches in any letter case.
    void stopSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, stop);
        QCOMPARE(hasStopSwitch(arguments), stop);
    }

    // Names that fit are prefix plus name; a longer result is cut to its last 260 characters. For
    // 32 + 300 = 332 characters, that is the name's last 260.
    void guardNames()
    {
        const QString prefix(32, QLatin1Char('A'));
        QCOMPARE(InstanceGuard::objectName(prefix, QStringLiteral("pevo32")), prefix + QStringLiteral("pevo32"));
        const QString longName(300, QLatin1Char('x'));
        const QString name = InstanceGuard::objectName(prefix, longName);
        QCOMPARE(name.size(), 260);
        QCOMPARE(name, longName.right(260));
    }

    // A plain second start hands a show request to the first one and exits with 0, without opening
    // its own window or listening.
    void secondStartShowsFirst()
    {
        auto first = startFirst();
        QVERIFY(first->err.contains("listening"));
        int code = -1;
        const QByteArray second = runToEnd({}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(second.contains("forwarded show"), second.constData());
        QVERIFY(!second.contains("window shown"));
        QVERIFY(!second.contains("listening"));
        // QTRY spins the event loop, and that is what delivers the first process's later output
        // into `err`.
        QTRY_VERIFY_WITH_TIMEOUT(first->err.contains("show request"), 30000);
        QCOMPARE(first->process->state(), QProcess::Running);
        first->process->kill();
        first->process->waitForFinished(30000);
    }

    void stopSwitchEndsFirst_data()
    {
        QTest::addColumn<QString>("stopSwitch");
        QTest::newRow("slash lower") << "/stop";
        QTest::newRow("minus upper") << "-STOP";
    }
    void stopSwitchEndsFirst()
    {
        QFETCH(QString, stopSwitch);
        auto first = startFirst();
        QVERIFY(first->err.contains("listening"));
        int code = -1;
        const QByteArray second = runToEnd({stopSwitch}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(second.contains("forwarded stop"), second.constData());
        QVERIFY(!second.contains("window shown"));
        // The stop request makes the first instance quit normally with exit code 0.
        QVERIFY(first->process->waitForFinished(60000));
        QCOMPARE(first->process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->process->exitCode(), 0);
        QVERIFY(first->err.contains("stop request"));
    }

    void firstStartedWithStopStartsNormally()
    {
        // With no instance to forward to, a first start given /STOP starts normally and listens.
        auto first = startFirst({QStringLiteral("/STOP")});
        QVERIFY(first->err.contains("listening"));
        QVERIFY(first->err.contains("window shown"));
        QCOMPARE(first->process->state(), QProcess::Running);
        int code = -1;
        // Ends the first instance through the guard rather than by killing it.
        runToEnd({QStringLiteral("-stop")}, &code);
        QVERIFY(first->process->waitForFinished(60000));
    }

    // Relocar tells a running Pevo32 that PEVODATA changed; with none running nobody answers.
    void dataFolderChangeTold()
    {
        // Before any copy runs, nothing is listening, so the call reports false.
        QVERIFY(!InstanceGuard::tellDataFolderChanged(QFileInfo(m_exe).fileName()));
        auto first = startFirst();
        QVERIFY(InstanceGuard::tellDataFolderChanged(QFileInfo(m_exe).fileName()));
        QTRY_VERIFY_WITH_TIMEOUT(first->err.contains("data folder changed"), 30000);
        first->process->kill();
        first->process->waitForFinished(30000);
    }

    void staleSocketDoesNotBlock()
    {
        auto crashed = startFirst();
        // `kill` skips any shutdown handling, which leaves the guard's socket file in place.
        crashed->process->kill(); // no clean-up: the socket file stays behind
        QVERIFY(crashed->process->waitForFinished(30000));
        // The next start must get past the leftover socket and become the listening instance.
        auto next = startFirst();
        QVERIFY2(next->err.contains("listening"), next->err.constData());
        int code = -1;
        const QByteArray second = runToEnd({}, &code);
        QVERIFY(second.contains("forwarded show"));
        QTRY_VERIFY_WITH_TIMEOUT(next->err.contains("show request"), 30000);
        runToEnd({QStringLiteral("/stop")}, &code);
        QVERIFY(next->process->waitForFinished(60000));
    }
};

// The test process needs no GUI; only the child copies render, offscreen.
QTEST_GUILESS_MAIN(TstInstanceGuard)
#include "tst_instanceguard.moc"
