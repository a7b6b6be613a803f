#include "CliRun.h"
#include "RestoreFixture.h"
#include "TestHome.h"
#include "ZipFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace pevo::test;

class TstCliRestore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void restores_data();
    void restores();
    void refuses_data();
    void refuses();
    void existingSubjectIsReported();
    void failureExitsOne();
    void listsTheSet_data();
    void listsTheSet();
    void homeWithoutSettingsGetsTheShippedOnes();

private:
    QString zipOfSet(const QString& name, QList<ZipEntry> extra = {});
    QStringList expand(const QStringList& args) const;
    int liveRows(const QString& table, const QString& key = {}) const;
    std::unique_ptr<RestoreFixture> f;
};

void TstCliRestore::init()
{
    f = std::make_unique<RestoreFixture>();
    f->backUp(f->backupDir(), "K1", "ALPHA CARRIER", 3, "10:30", "2026-11-30");
    f->backUp(f->backupDir(), "K2", "BETA SHIPPER", 2, "10:31");
    f->store->detachAll();
}

void TstCliRestore::cleanup() { f.reset(); }

QString TstCliRestore::zipOfSet(const QString& name, QList<ZipEntry> extra)
{
    QList<ZipEntry> entries;
    for (const QString& t : setTables()) {
        QFile in(QDir(f->backupDir()).filePath(t));
        if (!in.open(QIODevice::ReadOnly))
            qFatal("cannot read the set");
        entries.append({t, in.readAll()});
    }
    const QString path = f->home.path(name);
    writeZip(path, entries + extra);
    return path;
}

// Placeholders: {set} the set folder, {zip} the set's zip, {data} the live folder, {bad} a zip
// with an entry that climbs out.
QStringList TstCliRestore::expand(const QStringList& args) const
{
    QStringList out;
    for (QString a : args)
        out << a.replace(QLatin1String("{set}"), f->backupDir())
                   .replace(QLatin1String("{data}"), f->live())
                   .replace(QLatin1String("{zip}"), f->home.path("set.zip"))
                   .replace(QLatin1String("{bad}"), f->home.path("bad.zip"));
    return out;
}

int TstCliRestore::liveRows(const QString& table, const QString& key) const
{
    return int(tableRows(QDir(f->live()).filePath(table), {}, key).size());
}

void TstCliRestore::restores_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("restored");
    QTest::newRow("every subject of a folder")
        << QStringList{"restore", "{set}", "--data", "{data}"} << QStringList{"K1", "K2"};
    QTest::newRow("one subject, data from the alias") << QStringList{"restore", "{set}", "K2"} << QStringList{"K2"};
    QTest::newRow("every subject of a zip")
        << QStringList{"restore", "{zip}", "--data", "{data}"} << QStringList{"K1", "K2"};
    QTest::newRow("keys after the data folder")
        << QStringList{"restore", "--data", "{data}", "{zip}", "K1", "K2"} << QStringList{"K1", "K2"};
}

void TstCliRestore::restores()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, restored);
    zipOfSet(QStringLiteral("set.zip"));
    const CliResult r = runCli(expand(args), f->home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    for (const QString& k : {QStringLiteral("K1"), QStringLiteral("K2")}) {
        const bool back = restored.contains(k);
        QVERIFY2(r.out.contains(QStringLiteral("Restored %1 ").arg(k).toUtf8()) == back, r.out.constData());
        QCOMPARE(liveRows("Pevo.DB", k), back ? 1 : 0);
        QCOMPARE(liveRows("PevoViol.DB", k), back ? (k == QLatin1String("K1") ? 3 : 2) : 0);
    }
    QVERIFY2(r.err.contains(QStringLiteral("Restore Finished")), qPrintable(r.err));
}

void TstCliRestore::refuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no source") << QStringList{"restore"} << "usage:";
    QTest::newRow("unknown option") << QStringList{"restore", "{set}", "--zip"} << "usage:";
    QTest::newRow("key not in the set") << QStringList{"restore", "{set}", "K1", "NOPE"}
                                        << "holds no subject with the key NOPE";
    QTest::newRow("live data folder") << QStringList{"restore", "{data}"} << "Invalid directory selection";
    QTest::newRow("missing source") << QStringList{"restore", "{set}/nothing"} << "neither a backup set folder";
    QTest::newRow("unsafe zip") << QStringList{"restore", "{bad}"} << "\"../x\"";
}

void TstCliRestore::refuses()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    zipOfSet(QStringLiteral("bad.zip"), {{QStringLiteral("../x"), "escaped"}});
    const QByteArray before = fingerprint(f->live());
    const CliResult r = runCli(expand(args), f->home.configDir());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(fingerprint(f->live()), before);
    QVERIFY(!QFileInfo::exists(f->home.path("x")));
}

void TstCliRestore::existingSubjectIsReported()
{
    QVERIFY(runCli(expand({"restore", "{set}", "K1"}), f->home.configDir()).exitCode == 0);
    const CliResult r = runCli(expand({"restore", "{set}"}), f->home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("ALPHA CARRIER already exists.")), qPrintable(r.err));
    QVERIFY2(r.out.contains("Restored K2 "), r.out.constData());
    QCOMPARE(liveRows("PevoViol.DB", "K1"), 3);
}

void TstCliRestore::failureExitsOne()
{
    execOnFile(QDir(f->live()).filePath("OverFlows.db"),
               "CREATE TRIGGER refuse BEFORE INSERT ON OverFlows BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const CliResult r = runCli(expand({"restore", "{set}"}), f->home.configDir());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Restore incomplete. Will attempt recovery.")), qPrintable(r.err));
    QCOMPARE(liveRows("Pevo.DB"), 0);
    QCOMPARE(liveRows("PevoViol.DB"), 0);
}

void TstCliRestore::listsTheSet_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("folder") << "{set}";
    QTest::newRow("zip") << "{zip}";
}

void TstCliRestore::listsTheSet()
{
    QFETCH(QString, source);
    zipOfSet(QStringLiteral("set.zip"));
    const CliResult r = runCli(expand({"backup-list", source}), f->home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonArray rows = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(
        rows[0].toObject(),
        (QJsonObject{{"REVKEY", "K1"}, {"NAME", "ALPHA CARRIER"}, {"DateBack", "2026-11-30"}, {"TimeBack", "10:30"}}));
    QCOMPARE(rows[1].toObject().value("REVKEY").toString(), QStringLiteral("K2"));
}

// As Pevo32's first start does, the command puts the shipped BRA.ini into a home that lacks it.
void TstCliRestore::homeWithoutSettingsGetsTheShippedOnes()
{
    const QString ini = QDir(f->home.home()).filePath(QStringLiteral("BRA.ini"));
    QVERIFY(QFile::remove(ini));
    const CliResult r = runCli(expand({"backup-list", "{set}"}), f->home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(QJsonDocument::fromJson(r.out).array().size(), 2);
    QFile written(ini);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains("BACKUPZIPNAME=BackUp.PEVO"));
}

QTEST_GUILESS_MAIN(TstCliRestore)
#include "tst_clirestore.moc"
