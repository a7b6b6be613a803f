#include "TestHome.h"
#include "paths/AliasFile.h"
#include "paths/DataFolder.h"
#include "serverlink/ServerAddress.h"

#include <QTest>

using namespace pevo;

class TstServerAddress : public QObject {
    Q_OBJECT
private slots:
    void tellsServerFromFolder_data();
    void tellsServerFromFolder();
    void reads_data();
    void reads();
    void passwordNeverShown_data();
    void passwordNeverShown();
    void programsRefuseServerPlainly();
    void aliasKeepsServerAsWritten();
};

void TstServerAddress::tellsServerFromFolder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("server");
    QTest::newRow("absolute folder") << "/srv/pevo/Data" << false;
    QTest::newRow("relative folder") << "Data" << false;
    QTest::newRow("folder named like a scheme") << "postgresql:/srv/Data" << false;
    QTest::newRow("scheme inside a path") << "./postgresql://host/db" << false;
    QTest::newRow("other scheme") << "mysql://host/db" << false;
    QTest::newRow("upper-case scheme") << "POSTGRESQL://host/db" << false;
    QTest::newRow("postgresql") << "postgresql://host/db" << true;
    QTest::newRow("postgres") << "postgres://host/db" << true;
    QTest::newRow("blanks around") << "  postgresql://host/db " << true;
    QTest::newRow("no host") << "postgresql:///db?host=/run/pg" << true;
}

void TstServerAddress::tellsServerFromFolder()
{
    QFETCH(QString, text);
    QFETCH(bool, server);
    QCOMPARE(isServerAddress(text), server);
}

void TstServerAddress::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // part of it; empty: readable
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("dbname");
    QTest::addColumn<QString>("more"); // keyword=value the URI also sets
    QTest::newRow("host and database") << "postgresql://db.office/pevo"
                                       << ""
                                       << "db.office"
                                       << ""
                                       << "pevo"
                                       << "";
    QTest::newRow("with port") << "postgresql://db.office:5433/pevo"
                               << ""
                               << "db.office"
                               << "5433"
                               << "pevo"
                               << "";
    QTest::newRow("postgres scheme") << "postgres://db.office/pevo"
                                     << ""
                                     << "db.office"
                                     << ""
                                     << "pevo"
                                     << "";
    QTest::newRow("user") << "postgresql://anna@db.office/pevo"
                          << ""
                          << "db.office"
                          << ""
                          << "pevo"
                          << "user=anna";
    QTest::newRow("sslmode") << "postgresql://db.office/pevo?sslmode=verify-full"
                             << ""
                             << "db.office"
                             << ""
                             << "pevo"
                             << "sslmode=verify-full";
    QTest::newRow("service only") << "postgresql://?service=pevo"
                                  << ""
                                  << ""
                                  << ""
                                  << ""
                                  << "service=pevo";
    QTest::newRow("socket folder") << "postgresql:///pevo?host=/run/postgresql"
                                   << ""
                                   << "/run/postgresql"
                                   << ""
                                   << "pevo"
                                   << "";
    QTest::newRow("encoded socket folder") << "postgresql://%2Frun%2Fpostgresql/pevo"
                                           << ""
                                           << "/run/postgresql"
                                           << ""
                                           << "pevo"
                                           << "";
    QTest::newRow("two hosts") << "postgresql://a:5432,b:5433/pevo"
                               << ""
                               << "a,b"
                               << "5432,5433"
                               << "pevo"
                               << "";
    QTest::newRow("password in user part") << "postgresql://anna:secret@db.office/pevo"
                                           << "holds a password"
                                           << ""
                                           << ""
                                           << ""
                                           << "";
    QTest::newRow("password parameter") << "postgresql://db.office/pevo?password=secret"
                                        << "holds a password"
                                        << ""
                                        << ""
                                        << ""
                                        << "";
    QTest::newRow("unknown parameter") << "postgresql://db.office/pevo?colour=blue"
                                       << "cannot be read"
                                       << ""
                                       << ""
                                       << ""
                                       << "";
    QTest::newRow("bad port") << "postgresql://db.office:port/pevo"
                              << "cannot be read"
                              << ""
                              << ""
                              << ""
                              << "";
    QTest::newRow("garbage") << "postgresql://[::1/pevo"
                             << "cannot be read"
                             << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("a folder") << "/srv/pevo/Data"
                              << "not a server connection"
                              << ""
                              << ""
                              << ""
                              << "";
}

void TstServerAddress::reads()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QString why;
    const std::optional<ServerAddress> a = parseServerAddress(text, &why);
    if (!problem.isEmpty()) {
        QVERIFY(!a);
        QVERIFY2(why.contains(problem), qPrintable(why));
        QVERIFY2(!why.contains(QLatin1String("secret")), qPrintable(why));
        return;
    }
    QVERIFY2(a, qPrintable(why));
    QVERIFY(why.isEmpty());
    QTEST(a->setting(QStringLiteral("host")), "host");
    QTEST(a->setting(QStringLiteral("port")), "port");
    QTEST(a->setting(QStringLiteral("dbname")), "dbname");
    QFETCH(QString, more);
    if (!more.isEmpty())
        QCOMPARE(a->setting(more.section(QLatin1Char('='), 0, 0)), more.section(QLatin1Char('='), 1));
}

void TstServerAddress::passwordNeverShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("folder") << "/srv/a:b@c/Data"
                            << "/srv/a:b@c/Data";
    QTest::newRow("no password") << "postgresql://anna@db/pevo?sslmode=require"
                                 << "postgresql://anna@db/pevo?sslmode=require";
    QTest::newRow("user part") << "postgresql://anna:secret@db:5432/pevo"
                               << "postgresql://anna@db:5432/pevo";
    QTest::newRow("empty user") << "postgresql://:secret@db/pevo"
                                << "postgresql://@db/pevo";
    QTest::newRow("parameter") << "postgresql://db/pevo?sslmode=require&password=secret&service=x"
                               << "postgresql://db/pevo?sslmode=require&service=x";
    QTest::newRow("only parameter") << "postgres://db/pevo?password=secret"
                                    << "postgres://db/pevo";
    QTest::newRow("unreadable") << "postgresql://anna:secret@[::1/pevo"
                                << "postgresql://anna@[::1/pevo";
}

void TstServerAddress::passwordNeverShown()
{
    QFETCH(QString, text);
    QTEST(shownDataLocation(text), "shown");
}

void TstServerAddress::programsRefuseServerPlainly()
{
    const QString problem =
        dataFolderProblem(QStringLiteral("postgresql://anna:secret@db.office/pevo"), QStringLiteral("Morphel"));
    QVERIFY2(problem.startsWith(QLatin1String("postgresql://anna@db.office/pevo is a server connection; Morphel "
                                              "works on data folders only so far")),
             qPrintable(problem));
    // Where servers are taken, one with a password is still refused, and it is never shown.
    const QString password = dataFolderProblem(QStringLiteral("postgresql://anna:secret@db.office/pevo"), {});
    QVERIFY2(password.contains(QLatin1String("password")) && !password.contains(QLatin1String("secret")),
             qPrintable(password));
    QCOMPARE(dataFolderProblem(QStringLiteral("postgresql://anna@db.office/pevo"), {}), QString());
}

void TstServerAddress::aliasKeepsServerAsWritten()
{
    test::TestHome home(false);
    const QString uri = QStringLiteral("postgresql://db.office:5433/pevo?sslmode=verify-full");
    QVERIFY(writeAlias(QStringLiteral("PEVODATA"), uri));
    QCOMPARE(readAlias(QStringLiteral("PEVODATA")), uri);
    QString problem;
    aliasedDataFolder(&problem, QStringLiteral("Mendora"));
    QVERIFY2(problem.contains(QLatin1String("is a server connection; Mendora")), qPrintable(problem));
    QCOMPARE(aliasedDataFolder(&problem, {}), uri);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(TstServerAddress)
#include "tst_serveraddress.moc"
