#pragma once

#include <QString>
#include <QTemporaryDir>

namespace pevo::test {

// A program home, configuration folder and data folder of its own in a temporary directory,
// made from the shipped data; PEVO_HOME and PEVO_CONFIG_DIR point at it while it lives.
class TestHome {
public:
    explicit TestHome(bool withDataFolder = true);
    ~TestHome();
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString configDir() const { return m_dir.filePath(QStringLiteral("config")); }
    QString dataFolder() const { return m_dir.filePath(QStringLiteral("home/Data")); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
};

// A second program's hold on one table file: a write lock (BEGIN IMMEDIATE) or a read lock
// (a read transaction), kept until release() or destruction.
class HeldFile {
public:
    enum class Lock { Write, Read };
    HeldFile(const QString& file, Lock lock);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    void release();

private:
    QString m_connection;
};

// Replaces a file's content by bytes that are no database.
void spoilFile(const QString& file);

// Runs an SQL statement directly on one table file (for arranging and checking state).
void execOnFile(const QString& file, const QString& sql);
QVariant scalarOnFile(const QString& file, const QString& sql);

} // namespace pevo::test
