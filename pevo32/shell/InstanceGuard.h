#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace pevo {

// True when the arguments hold the switch STOP, written with "/" or "-", in any letter case.
bool hasStopSwitch(const QStringList& arguments);

// One running instance per program file name. A lock file serialises the starts; the first
// instance listens on a local socket, and a later start connects, sends "show" or "stop" and ends.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Role { First, Second, Failed };

    explicit InstanceGuard(const QString& programFileName, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // Claims the first place, or forwards the request to the instance that holds it.
    Role start(bool stopRequested);
    QString errorText() const { return m_error; }

    QString serverName() const { return m_serverName; }
    QString lockPath() const { return m_lockPath; }

    // Fixed name of an object: prefix plus the program's file name, at most 260 characters.
    static QString objectName(const QString& prefix, const QString& programFileName);

    // Tells the running instance of `programFileName`, if there is one, that the alias PEVODATA
    // now points at another folder; false when no instance answered.
    static bool tellDataFolderChanged(const QString& programFileName);

signals:
    void showRequested();
    void stopRequested();
    void dataFolderChanged();

private:
    void readRequests();
    QString m_serverName;
    QString m_lockPath;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace pevo
