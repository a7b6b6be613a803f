#include "TestHome.h"

#include "paths/AliasFile.h"
#include "paths/DataFolder.h"

#include <QDir>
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
