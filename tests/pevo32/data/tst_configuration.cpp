/*
 * Tests for Configuration reading and writing the PEVOCFG table in PEVOCFG.DB. Each test builds
 * its own Fixture and may first change the file with raw SQL. It then starts a Configuration and
 * checks either the Settings it fills or the rows it leaves behind, read straight from the file.
 * Because the SQL edits run before start(), the Configuration sees the altered table from its
 * first read.
 */
#include "DataModuleFixture.h"
#include "data/Configuration.h"

#include <QFile>
#include <QTest>

using namespace pevo;

namespace {

// Fixture adds helpers bound to this test's PEVOCFG.DB on top of the shared data fixture.
struct Fixture : test::DataModuleFixture {
    QString cfgFile() const { return file(QStringLiteral("PEVOCFG.DB")); }
    void sql(const QString& statement) { test::execOnFile(cfgFile(), statement); }
    // Each call builds a new Configuration over the tPevoCfg table from a fresh base start and
    // replaces any earlier one held in cfg.
    Configuration& start()
    {
        cfg = std::make_unique<Configuration>(DataModuleFixture::start().tPevoCfg);
        return *cfg;
    }
    // Runs one SELECT on the file for a single field. When label is empty the row is matched by
    // CFGKEY alone; otherwise CFGLABEL is matched too, because keys like TOLVO have several
    // labelled rows. The key and label are pasted into the SQL unquoted, so they must not contain
    // a single quote.
    QVariant stored(const QString& field, const QString& key, const QString& label = QString())
    {
        store.detachAll();
        const QString where = label.isEmpty() ? QStringLiteral("CFGKEY = '%1'").arg(key)
                                              : QStringLiteral("CFGKEY = '%1' AND CFGLABEL = '%2'").arg(key, label);
        return test::scalarOnFile(cfgFile(), QStringLiteral("SELECT %1 FROM PEVOCFG WHERE %2").arg(field, where));
    }
    // Keeps the Configuration alive after start() returns so tests can reach it again through
    // f.cfg.
    std::unique_ptr<Configuration> cfg;
};

} // namespace

class TstConfiguration : public QObject {
    Q_OBJECT
private slots:
    void shippedRowsLoad();
    void missingRowsGiveDefaults();
    void unreadableValuesNeverFail_data();
    void unreadableValuesNeverFail();
    void sizeRule_data();
    void sizeRule();
    void versionStoredOnlyWhenEmpty_data();
    void versionStoredOnlyWhenEmpty();
    void findTolvoProgram_data();
    void findTolvoProgram();
    void locateFolderWithoutProgram();
    void locateFolderWithProgram();
    void windowStoredAtExit();
    void missingRowIsAddedOnWrite();
};

// With the file as shipped, creation settings come back with the stock values and toolbars shown.
void TstConfiguration::shippedRowsLoad()
{
    Fixture f;
    Settings s;
    f.start().loadCreationSettings(s);
    QCOMPARE(s.SmallBusinessFactor, 0.8);
    QCOMPARE(s.SmallBusinessRevenueRate, 0.032);
    QCOMPARE(s.RevenueRate, 0.04);
    QCOMPARE(s.ProgramMinimumFine, 400);
    QVERIFY(s.showToolbars);
    QCOMPARE(s.width, 0); // designed size
}

void TstConfiguration::missingRowsGiveDefaults()
{
    Fixture f;
    // VALUE 50 for SMBUS must load as a factor of 0.5. The CFGDEFAULT and CFGINFO values set on
    // the same row must not change that result.
    f.sql(QStringLiteral("UPDATE PEVOCFG SET VALUE = 50, CFGDEFAULT = '2', CFGINFO = '3' WHERE CFGKEY = 'SMBUS'"));
    // The minimum fine is read from CFGINFO, so 900 there replaces the shipped 400.
    f.sql(QStringLiteral("UPDATE PEVOCFG SET CFGINFO = '900' WHERE CFGKEY = 'MFINE'"));
    Settings s;
    f.start().loadCreationSettings(s);
    QCOMPARE(s.SmallBusinessFactor, 0.5);
    QCOMPARE(s.ProgramMinimumFine, 900);

    Fixture g;
    // A second fixture starts from an unmodified file, so the edits made through f do not carry
    // over.
    g.sql(QStringLiteral("DELETE FROM PEVOCFG WHERE CFGKEY IN ('SMBUS', 'MFINE', 'KESTO', 'PANEL', 'TBARS', 'SIZE')"));
    Settings d;
    // Seeds a stale path to prove that loading overwrites the field even when its row is gone.
    d.kestoSharedPath = QStringLiteral("left over");
    g.start().loadCreationSettings(d);
    QCOMPARE(d.SmallBusinessFactor, 0.8);
    QCOMPARE(d.SmallBusinessRevenueRate, 0.032);
    QCOMPARE(d.RevenueRate, 0.04);
    QCOMPARE(d.ProgramMinimumFine, 400);
    QCOMPARE(d.kestoSharedPath, QString());
    QCOMPARE(d.panel, QString());
    // With the TBARS row missing, toolbars load as hidden, although the shipped row gives shown.
    QVERIFY(!d.showToolbars);
    QCOMPARE(d.width, 0);
}

// Each row corrupts one entry with text that cannot be read as the number it should hold.
void TstConfiguration::unreadableValuesNeverFail_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("SIZE abc") << "UPDATE PEVOCFG SET CFGINFO = 'abc', CFGDEFAULT = 'x' WHERE CFGKEY = 'SIZE'";
    QTest::newRow("MFINE abc") << "UPDATE PEVOCFG SET CFGINFO = 'abc' WHERE CFGKEY = 'MFINE'";
    QTest::newRow("SMBUS text in VALUE") << "UPDATE PEVOCFG SET VALUE = 'lots', CFGINFO = '' WHERE CFGKEY = 'SMBUS'";
    QTest::newRow("ADCAP text") << "UPDATE PEVOCFG SET VALUE = 'none' WHERE CFGKEY = 'ADCAP'";
}

// Whatever one entry is corrupted, both loaders must finish and leave the stock numbers in place.
void TstConfiguration::unreadableValuesNeverFail()
{
    QFETCH(QString, statement);
    Fixture f;
    f.sql(statement);
    Settings s;
    Configuration& c = f.start();
    c.loadCreationSettings(s);
    c.loadDisplaySettings(s, QStringLiteral("4"));
    QCOMPARE(s.width, 0);
    QCOMPARE(s.ProgramMinimumFine, 400);
    QCOMPARE(s.SmallBusinessFactor, 0.8);
    QCOMPARE(s.RevenueRate, 0.04);
    // ADCAP holds text in one case, so only a non-negative result is required here.
    QVERIFY(s.AssessedCap >= 0);
}

// Cases for the static size rule. A stored 600 by 500 comes back as 877 by 642, while 1000 by 700
// passes unchanged. Empty strings give 0, and a 0 width means the designed size. Each side is
// converted on its own, so an unreadable width still keeps a readable height.
void TstConfiguration::sizeRule_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("small") << "600"
                           << "500" << 877 << 642;
    QTest::newRow("large") << "1000"
                           << "700" << 1000 << 700;
    QTest::newRow("empty") << ""
                           << "" << 0 << 0;
    QTest::newRow("width only") << "900"
                                << "" << 900 << 0;
    QTest::newRow("unreadable") << "abc"
                                << "700" << 0 << 700;
}

void TstConfiguration::sizeRule()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, w);
    QFETCH(int, h);
    // Starting at -1 shows whether sizeRule wrote both outputs.
    int gotW = -1, gotH = -1;
    Configuration::sizeRule(width, height, &gotW, &gotH);
    QCOMPARE(gotW, w);
    QCOMPARE(gotH, h);
}

// The version string is stored only when CFGINFO is empty. A value left by another program must
// survive a load with a different version.
void TstConfiguration::versionStoredOnlyWhenEmpty_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty") << ""
                           << "4.1";
    QTest::newRow("older program's") << "3.0.2"
                                     << "3.0.2";
}

void TstConfiguration::versionStoredOnlyWhenEmpty()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    Fixture f;
    // Writes SQL NULL for the empty case rather than an empty string literal.
    f.sql(QStringLiteral("UPDATE PEVOCFG SET CFGINFO = %1 WHERE CFGKEY = 'VERS'")
              .arg(before.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + before + QLatin1Char('\'')));
    Settings s;
    f.start().loadDisplaySettings(s, QStringLiteral("4.1"));
    QCOMPARE(s.version, after);
    QCOMPARE(f.stored(QStringLiteral("CFGINFO"), QStringLiteral("VERS")).toString(), after);
}

// The folder can come from CFGINFO, from CFGDEFAULT when CFGINFO is NULL, or be left unset.
void TstConfiguration::findTolvoProgram_data()
{
    QTest::addColumn<QString>("where"); // "info", "default" or "none"
    QTest::addColumn<bool>("withProgram");
    QTest::addColumn<bool>("present");
    QTest::newRow("folder with program") << "info" << true << true;
    QTest::newRow("folder without program") << "info" << false << false;
    QTest::newRow("default column used") << "default" << true << true;
    QTest::newRow("no folder") << "none" << false << false;
}

void TstConfiguration::findTolvoProgram()
{
    QFETCH(QString, where);
    QFETCH(bool, withProgram);
    QFETCH(bool, present);
    Fixture f;
    // The trailing slash matches the form in which the folder is stored and reported.
    const QString folder = f.home.path(QStringLiteral("tolvo")) + QLatin1Char('/');
    QDir().mkpath(folder);
    if (withProgram) {
        QFile exe(folder + QStringLiteral("TOLVO.EXE")); // letter case differs on purpose
        QVERIFY(exe.open(QIODevice::WriteOnly));
    }
    if (where == QLatin1String("info"))
        f.sql(QStringLiteral("UPDATE PEVOCFG SET CFGINFO = '%1' WHERE CFGLABEL = 'TOLVO DATA DIRECTORY'").arg(folder));
    else if (where == QLatin1String("default"))
        f.sql(QStringLiteral(
                  "UPDATE PEVOCFG SET CFGINFO = NULL, CFGDEFAULT = '%1' WHERE CFGLABEL = 'TOLVO DATA DIRECTORY'")
                  .arg(folder));
    Settings s;
    QCOMPARE(f.start().FindTolvoProgram(s), present);
    // TolvoDataPath receives the folder even when no program is found in it.
    QCOMPARE(s.TolvoDataPath, where == QLatin1String("none") ? QString() : folder);
    // FINDPATH records whether a search is still needed: NO once the program is found, YES
    // otherwise.
    QCOMPARE(f.stored(QStringLiteral("CFGINFO"), QStringLiteral("TOLVO"), QStringLiteral("FINDPATH")).toString(),
             present ? QStringLiteral("NO") : QStringLiteral("YES"));
}

// The folder is given without a trailing slash and the program is absent.
void TstConfiguration::locateFolderWithoutProgram()
{
    Fixture f;
    f.sql(QStringLiteral("UPDATE PEVOCFG SET CFGINFO = 'YES' WHERE CFGLABEL = 'FINDPATH'"));
    const QString folder = f.home.path(QStringLiteral("elsewhere"));
    QDir().mkpath(folder);
    Settings s;
    QVERIFY(!f.start().storeTolvoFolder(s, folder));
    // A slash is appended both in Settings and in the stored TOLVO DATA DIRECTORY row.
    QCOMPARE(s.TolvoDataPath, folder + QLatin1Char('/'));
    QCOMPARE(
        f.stored(QStringLiteral("CFGINFO"), QStringLiteral("TOLVO"), QStringLiteral("TOLVO DATA DIRECTORY")).toString(),
        folder + QLatin1Char('/'));
    // A failed locate leaves the search flag at YES.
    QCOMPARE(f.stored(QStringLiteral("CFGINFO"), QStringLiteral("TOLVO"), QStringLiteral("FINDPATH")).toString(),
             QStringLiteral("YES"));
}

void TstConfiguration::locateFolderWithProgram()
{
    Fixture f;
    // The apostrophe in the folder name checks that the path is written to SQL with proper
    // quoting.
    const QString folder = f.home.path(QStringLiteral("it's here"));
    QDir().mkpath(folder);
    QFile exe(QDir(folder).filePath(QStringLiteral("Tolvo.exe")));
    QVERIFY(exe.open(QIODevice::WriteOnly));
    Settings s;
    QVERIFY(f.start().storeTolvoFolder(s, folder));
    QCOMPARE(f.stored(QStringLiteral("CFGINFO"), QStringLiteral("TOLVO"), QStringLiteral("FINDPATH")).toString(),
             QStringLiteral("NO"));
}

// Width goes to CFGINFO and height to CFGDEFAULT of the SIZE row, and true stores the panel as
// RIGHT.
void TstConfiguration::windowStoredAtExit()
{
    Fixture f;
    f.start().storeWindow(1000, 700, true);
    QCOMPARE(f.stored(QStringLiteral("CFGINFO"), QStringLiteral("SIZE")).toString(), QStringLiteral("1000"));
    QCOMPARE(f.stored(QStringLiteral("CFGDEFAULT"), QStringLiteral("SIZE")).toString(), QStringLiteral("700"));
    QCOMPARE(f.stored(QStringLiteral("CFGINFO"), QStringLiteral("PANEL")).toString(), QStringLiteral("RIGHT"));
    Settings s;
    // Reloading through the same Configuration returns the stored window values.
    f.cfg->loadCreationSettings(s);
    QCOMPARE(s.width, 1000);
    QCOMPARE(s.height, 700);
    QCOMPARE(s.panel, QStringLiteral("RIGHT"));
}

// Writing a setting whose row was deleted must recreate that row.
void TstConfiguration::missingRowIsAddedOnWrite()
{
    Fixture f;
    f.sql(QStringLiteral("DELETE FROM PEVOCFG WHERE CFGKEY = 'TBARS'"));
    Configuration& c = f.start();
    c.storeShowToolbars(true);
    Settings s;
    c.loadCreationSettings(s);
    QVERIFY(s.showToolbars);
    // A count of exactly one shows the write added a single row and did not duplicate it.
    QCOMPARE(f.stored(QStringLiteral("count(*)"), QStringLiteral("TBARS")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TstConfiguration)
#include "tst_configuration.moc"
