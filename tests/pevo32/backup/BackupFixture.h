#pragma once

#include "TestHome.h"

#include "backup/BraConfig.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

namespace pevo::test {

// A program home with the shipped BRA.ini and Ver.Txt, a data folder and an empty set folder.
class BackupHome {
public:
    BackupHome();
    TestHome home;
    BraConfig config;
    QString set() const { return home.path(QStringLiteral("set")); }
    QString live(const QString& file) const;
    QString inSet(const QString& file) const;

    // A subject with its main row and, when `children`, rows in every child table.
    void addSubject(const QString& key, bool children = true);
    // Rows of a table file: all, or those of one key.
    static int rows(const QString& file, const QString& key = QString());
};

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// A small file system of its own (tmpfs), unmounted at the end; not mounted where the test may
// not mount (mount needs root), and the test then skips its case.
class SmallVolume {
public:
    explicit SmallVolume(const QString& size);
    ~SmallVolume();
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A clock that reads a fixed time until moved on.
struct TestClock {
    QDateTime at{QDate(2026, 3, 4), QTime(10, 0, 30)};
    QDateTime operator()() const { return at; }
};

} // namespace pevo::test
