#include "version/ProgramVersion.h"

#include <QTest>

using namespace pevo;

class TstProgramVersion : public QObject {
    Q_OBJECT
private slots:
    void readProgramVersion_data()
    {
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<QString>("shortened");
        QTest::newRow("4.0.0.43") << "4.0.0.43"
                                  << "4";
        QTest::newRow("2.6.1.5") << "2.6.1.5"
                                 << "2.6.1";
        QTest::newRow("3.0.2.0") << "3.0.2.0"
                                 << "3.0.2";
        QTest::newRow("4.1.0.7") << "4.1.0.7"
                                 << "4.1";
        QTest::newRow("5.0.1.0") << "5.0.1.0"
                                 << "5.0.1";
        QTest::newRow("no dots") << "7"
                                 << "7";
    }
    void readProgramVersion()
    {
        QFETCH(QString, fileVersion);
        QFETCH(QString, shortened);
        QCOMPARE(ReadProgramVersion(fileVersion), shortened);
    }

    void builtVersion() { QCOMPARE(ReadProgramVersion(), QStringLiteral("4")); }
};

QTEST_GUILESS_MAIN(TstProgramVersion)
#include "tst_programversion.moc"
