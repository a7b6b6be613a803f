#include "PrivatePostgres.h"

#include "serverlink/ServerAddress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace pevo::test {

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

struct RunAs {
    uid_t uid = 0;
    gid_t gid = 0;
    bool switchUser = false;
};

// initdb refuses root: the server then runs as an unprivileged user.
RunAs serverUser(QString* problem)
{
    RunAs r;
    if (::geteuid() != 0)
        return r;
    for (const char* name : {"postgres", "nobody"})
        if (const passwd* pw = ::getpwnam(name)) {
            r = {pw->pw_uid, pw->pw_gid, true};
            return r;
        }
    *problem = QStringLiteral("the tests run as root, whom initdb refuses, and there is no user postgres or nobody "
                              "to run the server as");
    return r;
}

// The child takes the user (when it must) and ends with the test program.
void prepare(QProcess& p, const RunAs& who, bool endWithParent)
{
    p.setChildProcessModifier([who, endWithParent] {
        if (who.switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0))
            ::_exit(127);
        if (endWithParent) // after the change of user, which clears it
            ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
    });
}

} // namespace

QString PrivatePostgres::superuser() const { return m_user; }

PrivatePostgres::PrivatePostgres()
    : m_dir((removeLeftoverTempFolders(), QStringLiteral("postgres"))), m_host(m_dir.path()),
      m_user(QStringLiteral("pevo_test_admin"))
{
    if (const QString given = qEnvironmentVariable("PEVO_TEST_SERVER"); !given.isEmpty()) {
        useGivenServer(given);
        return;
    }
    if (!start())
        m_server.kill();
}

bool PrivatePostgres::useGivenServer(const QString& uri)
{
    const std::optional<ServerAddress> address = parseServerAddress(uri, &m_unavailable);
    if (!address)
        return false;
    m_host = address->setting(QStringLiteral("host"));
    m_port = address->setting(QStringLiteral("port"));
    if (!address->setting(QStringLiteral("user")).isEmpty())
        m_user = address->setting(QStringLiteral("user"));
    if (!address->setting(QStringLiteral("dbname")).isEmpty())
        m_adminDatabase = address->setting(QStringLiteral("dbname"));
    return true;
}

bool PrivatePostgres::start()
{
    if (!QFile::exists(kBin + QStringLiteral("initdb"))) {
        m_unavailable = QStringLiteral("PostgreSQL 15 is not installed (no %1initdb); ./pevo.sh installs it").arg(kBin);
        return false;
    }
    if (!m_dir.isValid()) {
        m_unavailable = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    const RunAs who = serverUser(&m_unavailable);
    if (!m_unavailable.isEmpty())
        return false;
    if (who.switchUser && ::chown(QFile::encodeName(m_dir.path()).constData(), who.uid, who.gid) != 0) {
        m_unavailable = QStringLiteral("the server's folder cannot be given to its user");
        return false;
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QProcess initdb;
    prepare(initdb, who, true);
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    initdb.start(kBin + QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), superuser(), QStringLiteral("--auth=trust"),
                  QStringLiteral("--no-sync"), QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C")});
    if (!initdb.waitForFinished(120000) || initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0) {
        m_unavailable = QStringLiteral("initdb failed: %1").arg(QString::fromLocal8Bit(initdb.readAll()));
        return false;
    }
    // The socket in the folder only, no TCP; durability is of no use to a test.
    prepare(m_server, who, true);
    m_server.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")));
    m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    m_server.start(kBin + QStringLiteral("postgres"),
                   {QStringLiteral("-D"), data, QStringLiteral("-k"), m_dir.path(), QStringLiteral("-c"),
                    QStringLiteral("listen_addresses="), QStringLiteral("-c"), QStringLiteral("fsync=off"),
                    QStringLiteral("-c"), QStringLiteral("synchronous_commit=off"), QStringLiteral("-c"),
                    QStringLiteral("full_page_writes=off"), QStringLiteral("-c"),
                    QStringLiteral("shared_buffers=16MB")});
    if (!m_server.waitForStarted()) {
        m_unavailable = QStringLiteral("the server did not start: %1").arg(m_server.errorString());
        return false;
    }
    // Ready when the server says so in the last line of its postmaster.pid.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        QFile pid(QDir(data).filePath(QStringLiteral("postmaster.pid")));
        if (pid.open(QIODevice::ReadOnly) && pid.readAll().contains("ready"))
            return true;
        if (m_server.state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    QFile log(m_dir.filePath(QStringLiteral("server.log")));
    log.open(QIODevice::ReadOnly);
    m_unavailable = QStringLiteral("the server did not become ready: %1").arg(QString::fromLocal8Bit(log.readAll()));
    return false;
}

PrivatePostgres::~PrivatePostgres()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_server.processId()), SIGINT); // fast shutdown: clients are cut off
    if (!m_server.waitForFinished(30000)) {
        ::kill(pid_t(m_server.processId()), SIGQUIT);
        m_server.waitForFinished(10000);
    }
}

QString PrivatePostgres::uri(const QString& database, const QString& user) const
{
    return QStringLiteral("postgresql:///%1?host=%2%3&user=%4")
        .arg(database, QString::fromUtf8(QUrl::toPercentEncoding(m_host)),
             m_port.isEmpty() ? QString() : QStringLiteral("&port=") + m_port, user.isEmpty() ? superuser() : user);
}

QString PrivatePostgres::freshDatabase()
{
    // Test programs that share a server each make their own names.
    const QString name = QStringLiteral("case%1_%2").arg(::getpid()).arg(++m_databases);
    const QString connection = QStringLiteral("private-postgres-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(m_host);
        if (!m_port.isEmpty())
            db.setPort(m_port.toInt());
        db.setUserName(superuser());
        db.setDatabaseName(m_adminDatabase);
        if (!db.open())
            qFatal("PrivatePostgres: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // The name is made here, never taken from outside.
        if (!q.exec(QStringLiteral("create database %1 template template1").arg(name)))
            qFatal("PrivatePostgres: %s", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(connection);
    return name;
}

ServerAddress serverAddressOf(const QString& uri)
{
    QString problem;
    const std::optional<ServerAddress> a = parseServerAddress(uri, &problem);
    if (!a)
        qFatal("%s", qPrintable(problem));
    return *a;
}

std::unique_ptr<ServerConnection> openServer(const QString& uri)
{
    return std::make_unique<ServerConnection>(serverAddressOf(uri));
}

} // namespace pevo::test
