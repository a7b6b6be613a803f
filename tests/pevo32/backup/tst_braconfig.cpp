#include "TestHome.h"

#include "backup/BraConfig.h"
#include "errors/PevoError.h"
#include "paths/ProgramHome.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace pevo;

class TestBraConfig : public QObject {
    Q_OBJECT
private slots:
    void shippedConfiguration();
    void rules_data();
    void rules();
    void defaults();
    void missingFile();
    void writeKeepsTheRest_data();
    void writeKeepsTheRest();
};

void TestBraConfig::shippedConfiguration()
{
    test::TestHome t;
    ensureProgramHome();
    const BraConfig c = readBraConfig(t.home());
    QCOMPARE(c.alias, QStringLiteral("PEVODATA"));
    QCOMPARE(c.table, QStringLiteral("Pevo.DB"));
    QCOMPARE(c.mainFile(), QStringLiteral("Pevo.DB"));
    QCOMPARE(c.uniqueKey, QStringLiteral("REVKEY"));
    QCOMPARE(c.backupZipName, QStringLiteral("BackUp.PEVO"));
    QCOMPARE(c.archiveZipName, QStringLiteral("Archive.PEVO"));
    QCOMPARE(c.childTables,
             (QStringList{"PevoViol.DB", "OverFlows.db", "TolvoViols.DB", "RepMain2.DB", "RepViols2.DB"}));
    QCOMPARE(c.restoreDir, QDir(t.home()).filePath("Data"));
    QCOMPARE(c.backupDir, QDir(t.home()).filePath("Backup"));
    QCOMPARE(c.archiveDir, QDir(t.home()).filePath("Archive"));
    QVERIFY(!c.version.isEmpty());
    QVERIFY(!c.selectAll);
    QCOMPARE(c.displayList.value(0), QStringLiteral("NAME"));
    QCOMPARE(c.indexList.value(0), QStringLiteral("NAME"));
    QCOMPARE(c.restoreFieldsDisplayNumber, 3);
}

// One line of a section, and what it makes of one value of the configuration.
void TestBraConfig::rules_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    QTest::newRow("section and key in any case") << "[general]\nBackupDir=/b\n"
                                                 << "backup"
                                                 << "/b";
    QTest::newRow("relative folder from the home") << "[GENERAL]\nARCHIVEDIR=Arch/x\n"
                                                   << "archive"
                                                   << "HOME/Arch/x";
    QTest::newRow("absolute folder kept") << "[GENERAL]\nRESTOREDIR=/srv/data/\n"
                                          << "restore"
                                          << "/srv/data";
    QTest::newRow("last value wins") << "[GENERAL]\nBACKUPDIR=/a\nBACKUPDIR=/c\n"
                                     << "backup"
                                     << "/c";
    QTest::newRow("other sections ignored") << "[OTHER]\nBACKUPDIR=/a\n[MAINDB]\nFOO=1\n"
                                            << "backup"
                                            << "";
    QTest::newRow("select all, any case") << "[Grid]\nselectall=yes\n"
                                          << "selectAll"
                                          << "1";
    QTest::newRow("select all, other value") << "[GRID]\nSELECTALL=Y\n"
                                             << "selectAll"
                                             << "0";
    QTest::newRow("display keys by first 12 characters")
        << "[GRID]\nDISPLAYFIELDX=NAME\nDisplayWidth=40\nDISPLAYTITLE_=Name\nDISPLAYFIEL=no\n"
        << "display"
        << "NAME|40|Name";
    QTest::newRow("index keys by 9, 10 and 16 characters")
        << "[MAINDB]\nINDEXNAME=a\nINDEXFIELDS=b\nIndexSortDisplay9=c\nINDEXSORTDISPLA=no\nINDEXNAM=no\n"
        << "index"
        << "a|b|c";
    QTest::newRow("children in file order, any key") << "[CHILDDBS]\nZ=PevoViol.DB\nA=RepMain2.DB\n1=X\n"
                                                     << "children"
                                                     << "PevoViol.DB|RepMain2.DB|X";
    QTest::newRow("table and key") << "[MAINDB]\nTABLE=Main.db\nUNIQUEKEY=KEYF\n"
                                   << "table"
                                   << "Main.db:KEYF";
    QTest::newRow("table without extension") << "[MAINDB]\nTABLE=Pevo\n"
                                             << "mainFile"
                                             << "Pevo.DB";
    QTest::newRow("zip names") << "[GENERAL]\nBACKUPZIPNAME=b.zip\nARCHIVEZIPNAME=\n"
                               << "zips"
                               << "b.zip:";
    QTest::newRow("restore display number") << "[GRID]\nRESTOREFIELDSDISPLAYNUMBER=7\n"
                                            << "number"
                                            << "7";
}

void TestBraConfig::rules()
{
    QFETCH(QString, ini);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    const QString home = QStringLiteral("/tmp/home");
    const BraConfig c = parseBraConfig(ini.toUtf8(), home);
    QString got;
    if (what == "backup")
        got = c.backupDir;
    else if (what == "archive")
        got = c.archiveDir;
    else if (what == "restore")
        got = c.restoreDir;
    else if (what == "selectAll")
        got = QString::number(int(c.selectAll));
    else if (what == "display")
        got = c.displayList.join('|');
    else if (what == "index")
        got = c.indexList.join('|');
    else if (what == "children")
        got = c.childTables.join('|');
    else if (what == "table")
        got = c.table + ':' + c.uniqueKey;
    else if (what == "mainFile")
        got = c.mainFile();
    else if (what == "zips")
        got = c.backupZipName + ':' + c.archiveZipName;
    else if (what == "number")
        got = QString::number(c.restoreFieldsDisplayNumber);
    QCOMPARE(got, QString(expected).replace("HOME", home));
}

void TestBraConfig::defaults()
{
    const BraConfig c = parseBraConfig("[GENERAL]\nVERSION=4\n", "/tmp/home");
    QCOMPARE(c.alias, QStringLiteral("PEVODATA"));
    QCOMPARE(c.table, QStringLiteral("Pevo"));
    QCOMPARE(c.mainFile(), QStringLiteral("Pevo.DB"));
    QCOMPARE(c.uniqueKey, QStringLiteral("REVKEY"));
    QVERIFY(c.backupZipName.isEmpty());
    QVERIFY(c.childTables.isEmpty());
}

void TestBraConfig::missingFile()
{
    test::TestHome t;
    QFile::remove(braIniPath(t.home()));
    try {
        readBraConfig(t.home());
        QFAIL("no error");
    } catch (const PevoError& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(braIniPath(t.home()))), qPrintable(e.message()));
    }
}

void TestBraConfig::writeKeepsTheRest_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("key replaced in place")
        << QByteArray("; comment = kept\n[GENERAL]\nALIAS=PEVODATA\nBACKUPDIR=Backup\nARCHIVEDIR=Archive\n\n"
                      "[GRID]\nSELECTALL=NO\n  ; indented comment\n")
        << QByteArray("; comment = kept\n[GENERAL]\nALIAS=PEVODATA\nBACKUPDIR=/new/place\nARCHIVEDIR=Archive\n\n"
                      "[GRID]\nSELECTALL=NO\n  ; indented comment\n");
    QTest::newRow("section and key in other case")
        << QByteArray("[general]\nbackupdir=old\n[MAINDB]\nTABLE=Pevo.DB\n")
        << QByteArray("[general]\nBACKUPDIR=/new/place\n[MAINDB]\nTABLE=Pevo.DB\n");
    QTest::newRow("key added at the end of its section")
        << QByteArray("[GENERAL]\nALIAS=PEVODATA\n\n[GRID]\nSELECTALL=NO\n")
        << QByteArray("[GENERAL]\nALIAS=PEVODATA\n\nBACKUPDIR=/new/place\n[GRID]\nSELECTALL=NO\n");
}

void TestBraConfig::writeKeepsTheRest()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    test::TestHome t(false);
    QFile f(braIniPath(t.home()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(before);
    f.close();
    writeBraFolder(t.home(), "BACKUPDIR", "/new/place");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
}

QTEST_GUILESS_MAIN(TestBraConfig)
#include "tst_braconfig.moc"
