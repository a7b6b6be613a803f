#include "TestHome.h"

#include "paths/AliasFile.h"
#include "paths/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace pevo::test {

TestHome::TestHome(bool withDataFolder)
{
    m_oldHome = qgetenv("PEVO_HOME");
    m_oldConfig = qgetenv("PEVO_CONFIG_DIR");
    QDir().mkpath(home());
    QDir().mkpath(configDir());
    qputenv("PEVO_HOME", home().toUtf8());
    qputenv("PEVO_CONFIG_DIR", configDir().toUtf8());
    if (withDataFolder) {
        createDataFolder(dataFolder());
        writeAlias(QStringLiteral("PEVODATA"), dataFolder());
    }
}

TestHome::~TestHome()
{
    qputenv("PEVO_HOME", m_oldHome);
    qputenv("PEVO_CONFIG_DIR", m_oldConfig);
}

namespace {
template <typename F>
auto withFile(const QString& file, F f)
{
    const QString name = QStringLiteral("test-file-connection");
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(file));
        result = f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}
} // namespace

HeldFile::HeldFile(const QString& file, Lock lock)
    : m_connection(QStringLiteral("held-%1").arg(reinterpret_cast<quintptr>(this)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(file);
    if (!db.open())
        qFatal("cannot open %s", qPrintable(file));
    QSqlQuery q(db);
    const bool ok = lock == Lock::Write
        ? q.exec(QStringLiteral("BEGIN IMMEDIATE"))
        : q.exec(QStringLiteral("BEGIN")) && q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next();
    if (!ok)
        qFatal("cannot lock %s: %s", qPrintable(file), qPrintable(q.lastError().text()));
}

HeldFile::~HeldFile() { release(); }

void HeldFile::release()
{
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

void spoilFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QByteArray(4096, 'x')) != 4096)
        qFatal("cannot write %s", qPrintable(file));
}

void execOnFile(const QString& file, const QString& sql)
{
    withFile(file, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return QVariant();
    });
}

QVariant scalarOnFile(const QString& file, const QString& sql)
{
    return withFile(file, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.next() ? q.value(0) : QVariant();
    });
}

} // namespace pevo::test
