// Two programs working on one assessment at once: the second waits for the first to finish its
// change instead of failing.
#include "CalcFixture.h"
#include "CliRun.h"

#include <QTest>

using namespace pevo::test;

namespace {

const int kPairs = 100;

} // namespace

class TstCliParallel : public QObject {
    Q_OBJECT
private slots:
    void bothSucceed_data();
    void bothSucceed();
};

void TstCliParallel::bothSucceed_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("calc") << "calc";
    QTest::newRow("report-data") << "report-data";
}

void TstCliParallel::bothSucceed()
{
    QFETCH(QString, command);
    CalcFolder folder;
    folder.addAssessment(QStringLiteral("CASE-1"), Subject{},
                         {Violation{.type = "TR01", .documented = 3}, Violation{.type = "NDRV", .gravity = 10}});
    const QStringList args{command, QStringLiteral("CASE-1"), QStringLiteral("--data"), folder.folder()};
    for (int pair = 0; pair < kPairs; ++pair)
        for (const CliResult& r : runCliAtOnce({args, args}, folder.home.configDir()))
            QVERIFY2(r.exitCode == 0, qPrintable(QStringLiteral("pair %1: %2").arg(pair).arg(r.err)));
}

QTEST_GUILESS_MAIN(TstCliParallel)
#include "tst_cliparallel.moc"
