/*
 * Keeps one running instance per program file name, using a lock file and a local socket in the
 * runtime folder. start takes the lock, then tries to send a request to a listener. If one
 * answers, this process is second and has forwarded its request; otherwise it removes any leftover
 * socket, listens and becomes first. The first instance reads newline-terminated requests from
 * each connection and turns them into signals. tellDataFolderChanged reaches the same socket name
 * to send the relocation notice.
 */
#include "shell/InstanceGuard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcGuard, "pevo.guard", QtWarningMsg) // quiet unless asked for

namespace pevo {

namespace {
// Fixed for every build, so that two builds of the same program file find each other.
const char kSocketPrefix[] = "5E0C1B7A9D2F4863A1C07E95B3D6F248";
const char kLockPrefix[] = "C4A9E21F7B3D5068E9F1A2B4C6D83E75";

// Requests are whole lines compared with their newline, exactly as readLine returns them.
const QByteArray kShow = "show\n";
const QByteArray kStop = "stop\n";
const QByteArray kRelocated = "relocated\n";

QString runtimeFolder()
{
    // Falls back to the temp folder when the platform has no runtime location, and creates the
    // folder so the socket and lock can be placed in it.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}
// Sends one request line to the instance listening on `serverName`; false when none answers.
bool send(const QString& serverName, const QByteArray& request)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    // The connect, write and disconnect waits each last at most five seconds.
    if (!probe.waitForConnected(5000))
        return false;
    probe.write(request);
    probe.waitForBytesWritten(5000);
    probe.disconnectFromServer();
    if (probe.state() != QLocalSocket::UnconnectedState)
        probe.waitForDisconnected(5000);
    return true;
}
} // namespace

QString InstanceGuard::objectName(const QString& prefix, const QString& programFileName)
{
    const QString name = prefix + programFileName;
    // A long name keeps its last 260 characters, where the program file name sits; e.g. a
    // 300-character name loses its first 40.
    return name.size() > 260 ? name.right(260) : name;
}

InstanceGuard::InstanceGuard(const QString& programFileName, QObject* parent) : QObject(parent)
{
    const QString dir = runtimeFolder();
    // Both names derive from the same program file name, so instances of different program files
    // never meet.
    m_serverName = QDir(dir).filePath(objectName(QString::fromLatin1(kSocketPrefix), programFileName));
    m_lockPath =
        QDir(dir).filePath(objectName(QString::fromLatin1(kLockPrefix), programFileName) + QStringLiteral(".lock"));
}

InstanceGuard::~InstanceGuard()
{
    if (m_server) {
        m_server->close();
        delete m_server;
    }
}

InstanceGuard::Role InstanceGuard::start(bool stopRequested)
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0); // stale only when its process is gone
    // QLockFile::lock blocks until the lock is free, so two simultaneous starts run the checks
    // below one after the other.
    if (!m_lock->lock()) {
        m_error = QStringLiteral("The start-up lock %1 cannot be taken.").arg(m_lockPath);
        return Role::Failed;
    }

    if (send(m_serverName, stopRequested ? kStop : kShow)) {
        qCInfo(lcGuard) << "forwarded" << (stopRequested ? "stop" : "show");
        // Each return path after taking the lock releases it once the role is settled.
        m_lock->unlock();
        return Role::Second;
    }

    // Nobody answers: a socket file left by a crashed instance must not block this start.
    QLocalServer::removeServer(m_serverName);
    // Has no parent; the destructor closes and deletes it.
    m_server = new QLocalServer;
    // Limits connections to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        m_error = QStringLiteral("The program cannot listen on %1: %2").arg(m_serverName, m_server->errorString());
        m_lock->unlock();
        return Role::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceGuard::readRequests);
    qCInfo(lcGuard) << "listening";
    m_lock->unlock();
    return Role::First;
}

void InstanceGuard::readRequests()
{
    // Each pending connection gets a reader that runs on readyRead, once more on disconnect for
    // any lines left over, and at once for data already buffered. This matters because a line may
    // arrive in several chunks.
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        const auto take = [this, s] {
            while (s->canReadLine()) {
                const QByteArray line = s->readLine();
                if (line == kShow) {
                    qCInfo(lcGuard) << "show request";
                    emit showRequested();
                } else if (line == kStop) {
                    qCInfo(lcGuard) << "stop request";
                    emit stopRequested();
                } else if (line == kRelocated) {
                    qCInfo(lcGuard) << "data folder changed";
                    emit dataFolderChanged();
                }
            }
        };
        connect(s, &QLocalSocket::readyRead, this, take);
        // The socket is freed only after its last lines are read.
        connect(s, &QLocalSocket::disconnected, this, [s, take] {
            take();
            s->deleteLater();
        });
        take();
    }
}

bool InstanceGuard::tellDataFolderChanged(const QString& programFileName)
{
    // The temporary guard only computes the server name; it takes no lock and opens no server.
    return send(InstanceGuard(programFileName).serverName(), kRelocated);
}

bool hasStopSwitch(const QStringList& arguments)
{
    // Only the whole switch matches: '/stop' and '-STOP' count, while '/stopnow' and 'stop' do
    // not.
    for (const QString& a : arguments)
        if ((a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')))
            && a.mid(1).compare(QLatin1String("STOP"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace pevo
