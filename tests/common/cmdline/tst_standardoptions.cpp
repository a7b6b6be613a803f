// The options every program answers alike: --help, --version and an unknown option, and
// pevo-cli's help for one command; each program runs as a child process.

#include "ProgramRun.h"
#include "TestHome.h"
#include "version/ProgramVersion.h"

#include <QDir>
#include <QTest>

using namespace pevo;

namespace {

test::ProgramRun run(const QString& program, const QStringList& args)
{
    return test::runProgram(QDir(QStringLiteral(PEVO_BIN_DIR)).filePath(program), args);
}

const QStringList kPrograms{"pevo32", "pevo-cli", "viewer", "mendora", "relocar", "morphel"};

} // namespace

class TstStandardOptions : public QObject {
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("onStdout");
        QTest::addColumn<QString>("shown");
        for (const QString& program : kPrograms) {
            QTest::addRow("%s --help", qPrintable(program)) << program << "--help" << 0 << true << "usage: " + program;
            QTest::addRow("%s --version", qPrintable(program))
                << program << "--version" << 0 << true << program + ' ' + fileVersion();
            QTest::addRow("%s --bogus", qPrintable(program))
                << program << "--bogus" << 2 << false << "usage: " + program;
        }
    }

    void answers()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(int, exitCode);
        QFETCH(bool, onStdout);
        QFETCH(QString, shown);
        test::TestHome home;
        const test::ProgramRun r = run(program, {option});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2((onStdout ? r.out : r.err).startsWith(shown) || (onStdout ? r.out : r.err).contains('\n' + shown),
                 qPrintable(r.out + r.err));
        QVERIFY2((onStdout ? r.err : r.out).isEmpty(), qPrintable(r.out + r.err));
    }

    void cliHelpForOneCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("shown");
        QTest::newRow("help calc") << QStringList{"help", "calc"} << 0 << "usage: pevo-cli calc KEY [--data FOLDER]\n";
        QTest::newRow("calc --help") << QStringList{"calc", "--help"} << 0
                                     << "usage: pevo-cli calc KEY [--data FOLDER]\n";
        QTest::newRow("help") << QStringList{"help"} << 0 << "usage: pevo-cli init-data DIR|URI [--daily-role NAME]\n";
        QTest::newRow("help of no command") << QStringList{"help", "nosuch"} << 2 << "there is no command nosuch";
    }

    void cliHelpForOneCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, shown);
        test::TestHome home;
        const test::ProgramRun r = run(QStringLiteral("pevo-cli"), args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2((exitCode == 0 ? r.out : r.err).contains(shown), qPrintable(r.out + r.err));
    }

    // Qt's own options stay usable with the programs that have windows.
    void windowSystemOptionsAreKnown()
    {
        test::TestHome home;
        for (const QString& program : QStringList{"pevo32", "viewer", "mendora", "morphel"}) {
            const test::ProgramRun r = run(program, {"-style", "fusion", "-reverse", "--version"});
            QCOMPARE(r.exitCode, 0);
            QVERIFY2(r.out.startsWith(program + ' '), qPrintable(r.out + r.err));
        }
    }

    // A value that looks like an option is still the value of the option before it.
    void optionValueIsNoOption()
    {
        test::TestHome home;
        const test::ProgramRun r = run(QStringLiteral("pevo-cli"), {"calc", "K1", "--data", "-x"});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(!r.err.contains(QStringLiteral("unknown option")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TstStandardOptions)
#include "tst_standardoptions.moc"
