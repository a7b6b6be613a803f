#include "CalcFixture.h"
#include "CliRun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace pevo::test;

namespace {

// What the output names that the run reports without storing it.
const QStringList kRunResults{QStringLiteral("UnreducedTotal"), QStringLiteral("ReducibleTotal"),
                              QStringLiteral("ProposedTotal"), QStringLiteral("FinesReduced"),
                              QStringLiteral("NotReducible")};

} // namespace

class TstCliCalc : public QObject {
    Q_OBJECT
private slots:
    void calculates_data();
    void calculates();
    void refuses_data();
    void refuses();

private:
    void arrangeForOtherUser(CalcFolder& folder, bool unreadable);
};

// Folder placeholders in the arguments: {data} the data folder.
void TstCliCalc::calculates_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("key and data folder") << QStringList{"calc", "CASE-1", "--data", "{data}"};
    QTest::newRow("data folder before the key") << QStringList{"calc", "--data", "{data}", "CASE-1"};
    QTest::newRow("data folder from the alias") << QStringList{"calc", "CASE-1"};
}

void TstCliCalc::calculates()
{
    QFETCH(QStringList, args);
    CalcFolder folder;
    // Two reducible violations against the least cap of 10,000, and one the user set to zero.
    folder.addAssessment(QStringLiteral("CASE-1"), Subject{.revenue = 0},
                         {Violation{.type = "NDRV", .gravity = 10, .documented = 4},
                          Violation{.type = "NVEH", .gravity = 10, .documented = 4},
                          Violation{.type = "TR01", .gravity = 45, .documented = 3, .zero = true}});
    folder.addAssessment(QStringLiteral("CASE-2"), Subject{}, {Violation{.type = "TR01", .gravity = 45}});
    const QList<QVariantMap> otherBefore = folder.violations(QStringLiteral("CASE-2"));
    args.replaceInStrings(QStringLiteral("{data}"), folder.folder());

    const CliResult r = runCli(args, folder.home.configDir());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(QString::fromUtf8(r.out)));

    // What it printed is what it stored, read back through the dataset layer; its totals are those
    // of the same calculation run here on the stored assessment.
    const QVariantMap stored = folder.assessment(QStringLiteral("CASE-1"));
    const QList<QVariantMap> rows = folder.violations(QStringLiteral("CASE-1"));
    QVariantMap printed;
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key() != QLatin1String("violations"))
            printed.insert(kRunResults.contains(it.key()) ? QStringLiteral("run.") + it.key() : it.key(),
                           it.value().toVariant());
    const QJsonArray v = o.value("violations").toArray();
    QCOMPARE(v.size(), 3);
    QCOMPARE(rows.size(), v.size());
    for (int i = 0; i < v.size(); ++i) {
        const QJsonObject x = v[i].toObject();
        for (auto it = x.begin(); it != x.end(); ++it)
            printed.insert(QStringLiteral("v%1.%2").arg(i).arg(it.key()), it.value().toVariant());
    }
    Session again(folder.folder(), QStringLiteral("CASE-1"));
    checkExpected(printed, stored, rows, again.calculate());
    QCOMPARE(folder.violations(QStringLiteral("CASE-2")), otherBefore);
}

// Placeholders: {data} the data folder, {missing} a folder that does not exist, {empty} a folder without tables,
// {file} a table file. `fault` arranges the data folder first.
void TstCliCalc::refuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("aliasSet");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fault");
    QTest::newRow("unknown key") << QStringList{"calc", "NO-SUCH", "--data", "{data}"} << true
                                 << "no assessment with the key NO-SUCH"
                                 << "";
    QTest::newRow("key of another letter case")
        << QStringList{"calc", "case-1", "--data", "{data}"} << true << "no assessment with the key case-1"
        << "";
    QTest::newRow("data folder that does not exist")
        << QStringList{"calc", "CASE-1", "--data", "{missing}"} << true << "does not exist"
        << "";
    QTest::newRow("folder without tables")
        << QStringList{"calc", "CASE-1", "--data", "{empty}"} << true << "holds no Pevo.db"
        << "";
    QTest::newRow("alias not set") << QStringList{"calc", "CASE-1"} << false << "alias PEVODATA is not set"
                                   << "";
    QTest::newRow("no key") << QStringList{"calc", "--data", "{data}"} << true << "usage"
                            << "";
    QTest::newRow("data option without folder") << QStringList{"calc", "CASE-1", "--data"} << true << "usage"
                                                << "";
    QTest::newRow("two keys") << QStringList{"calc", "CASE-1", "CASE-2", "--data", "{data}"} << true << "usage"
                              << "";
    QTest::newRow("text in a number field")
        << QStringList{"calc", "CASE-1", "--data", "{data}"} << true << "field DOCUMENTED of assessment CASE-1"
        << "text in a number field";
    QTest::newRow("data option naming a file")
        << QStringList{"calc", "CASE-1", "--data", "{file}"} << true << "is a file, not a data folder"
        << "";
    QTest::newRow("two files for one table")
        << QStringList{"calc", "CASE-1", "--data", "{data}"} << true << "PevoViol.DB and pevoviol.db"
        << "duplicate";
    QTest::newRow("damaged catalog") << QStringList{"calc", "CASE-1", "--data", "{data}"} << true
                                     << ".pevo-catalog.sqlite of the data folder cannot be used"
                                     << "catalog";
    QTest::newRow("folder the user cannot read")
        << QStringList{"calc", "CASE-1", "--data", "{data}"} << true << "cannot be read: your user has no access"
        << "unreadable";
    QTest::newRow("read-only data folder")
        << QStringList{"calc", "CASE-1", "--data", "{data}"} << true << "read-only for you"
        << "readonly";
}

// Everyone may reach the data folder; it is readable by its owner only, or read-only for others.
// As root the folder is then tried as another user, whom the permissions do stop.
void TstCliCalc::arrangeForOtherUser(CalcFolder& folder, bool unreadable)
{
    if (geteuid() == 0
        && QProcess::execute(kAsOtherUser.first(), kAsOtherUser.mid(1) + QStringList{QStringLiteral("true")}) != 0)
        QSKIP("no other user to run the program as");
    for (QString dir = folder.folder(); dir != QDir::rootPath() && dir.startsWith(QDir::tempPath());
         dir = QFileInfo(dir).path())
        QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther);
    QFile::setPermissions(folder.home.configDir(),
                          QFile::permissions(folder.home.configDir()) | QFile::ExeOther | QFile::ReadOther);
    const QFileDevice::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QVERIFY(QFile::setPermissions(folder.folder(), unreadable ? owner : owner | QFile::ReadOther | QFile::ExeOther));
    if (geteuid() == 0
        && QProcess::execute(kAsOtherUser.first(),
                             kAsOtherUser.mid(1)
                                 + QStringList{QStringLiteral("test"), QStringLiteral("-x"), QStringLiteral(PEVO_CLI)})
            != 0)
        QSKIP("the program cannot be run as another user from this folder");
}

void TstCliCalc::refuses()
{
    QFETCH(QStringList, args);
    QFETCH(bool, aliasSet);
    QFETCH(QString, message);
    QFETCH(QString, fault);
    CalcFolder folder;
    folder.addAssessment(QStringLiteral("CASE-1"), Subject{}, {Violation{.type = "TR01", .gravity = 45}});
    if (fault == QLatin1String("text in a number field"))
        execOnFile(folder.file(QStringLiteral("PevoViol")), QStringLiteral("UPDATE PevoViol SET DOCUMENTED = 'three'"));
    QDir().mkpath(folder.home.path(QStringLiteral("empty")));
    QDir().mkpath(folder.home.path(QStringLiteral("no-alias")));
    args.replaceInStrings(QStringLiteral("{file}"), folder.file(QStringLiteral("Pevo")));
    const bool otherUser = fault == QLatin1String("unreadable") || fault == QLatin1String("readonly");
    if (otherUser)
        arrangeForOtherUser(folder, fault == QLatin1String("unreadable"));
    if (fault == QLatin1String("duplicate"))
        QVERIFY(QFile::copy(folder.file(QStringLiteral("PevoViol")),
                            QDir(folder.folder()).filePath(QStringLiteral("pevoviol.db"))));
    if (fault == QLatin1String("catalog"))
        spoilFile(QDir(folder.folder()).filePath(QStringLiteral(".pevo-catalog.sqlite")));
    args.replaceInStrings(QStringLiteral("{data}"), folder.folder());
    args.replaceInStrings(QStringLiteral("{missing}"), folder.home.path(QStringLiteral("missing")));
    args.replaceInStrings(QStringLiteral("{empty}"), folder.home.path(QStringLiteral("empty")));
    const QByteArray before = fingerprint(folder.folder());

    const CliResult r =
        runCli(args, aliasSet ? folder.home.configDir() : folder.home.path(QStringLiteral("no-alias")), otherUser);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message, Qt::CaseInsensitive), qPrintable(r.err));
    QVERIFY2(r.out.isEmpty(), r.out.constData());
    QCOMPARE(fingerprint(folder.folder()), before);
    QVERIFY(!QFileInfo::exists(folder.home.path(QStringLiteral("missing"))));
    QVERIFY(QDir(folder.home.path(QStringLiteral("empty"))).isEmpty());
}

QTEST_GUILESS_MAIN(TstCliCalc)
#include "tst_clicalc.moc"
