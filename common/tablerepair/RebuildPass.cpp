#include "tablerepair/RebuildPass.h"

#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "schema/SchemaRegistry.h"
#include "tablerepair/TableUtil.h"
#include "tables/TableFile.h"
#include "tables/TableFileLock.h"
#include "ui/UserInteraction.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <map>
#include <memory>

namespace pevo {

namespace {

const QString kTableType = QStringLiteral("PARADOX");
const QString kLineBreak = QStringLiteral("\n\r");

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Engine results that mean the file itself is damaged.
bool damageCode(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

// Deleted rows dropped and indexes rebuilt. A table too damaged to be packed is left to the
// verification, whose rebuild packs it as well; stopping the pass there would leave it damaged.
void pack(const QString& folder, const QString& fileName)
{
    const QString path = findFileNoCase(folder, fileName);
    if (path.isEmpty())
        throw PevoError(QStringLiteral("Table %1 is missing from the data folder %2, so it cannot be packed.")
                            .arg(fileName, shown(folder)));
    TableFile file(path);
    for (const QString& statement : {QStringLiteral("REINDEX"), QStringLiteral("VACUUM")}) {
        QSqlQuery q(file.database());
        if (!q.exec(statement)) {
            if (damageCode(q.lastError()))
                return;
            throw PevoError(
                QStringLiteral("Table %1 could not be packed (%2).").arg(shown(path), q.lastError().text()));
        }
    }
}

class Pass {
public:
    Pass(const QString& folder, TBDEUtil& util, UserInteraction& ui, const RebuildDisplay& display)
        : m_folder(folder), m_util(util), m_ui(ui), m_display(display)
    { }

    RebuildOutcome run()
    {
        m_display.setProgress(0);
        const QStringList names =
            QDir(m_folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        if (!lockAll(names))
            return {true, 0};
        try {
            for (const QString& fileName : {QStringLiteral("PevoViol.DB"), QStringLiteral("TolvoViols.DB")})
                pack(m_folder, fileName);
            const int step = names.isEmpty() ? 0 : qRound(100.0 / names.size());
            int progress = 0;
            for (const QString& name : names) {
                m_display.setStatus(QString());
                progress += step;
                m_display.setProgress(progress);
                if (name.toUpper() == QLatin1String("BACKUP.DB"))
                    continue;
                const QString path = QDir(m_folder).filePath(name);
                m_display.showTable(path);
                verify(path, name);
            }
        } catch (const PevoError& e) {
            m_ui.ShowMessageKind(e.message() + kLineBreak + QStringLiteral("The pass over the tables has stopped."),
                                 MessageKind::Error);
            ++m_outcome.unsalvaged;
        }
        m_display.setProgress(100);
        m_display.setStatus(QStringLiteral("Done"));
        return m_outcome;
    }

private:
    bool lockAll(const QStringList& names)
    {
        for (const QString& name : names) {
            if (name.toUpper() == QLatin1String("BACKUP.DB"))
                continue;
            const QString path = QDir(m_folder).filePath(name);
            auto lock = std::make_unique<TableFileLock>();
            if (!lock->acquire(path, TableFileLock::Mode::Exclusive)) {
                m_locks.clear();
                m_ui.ShowMessageKind(
                    QFileInfo(path).isReadable()
                        ? QStringLiteral("Table %1 in the data folder %2 is in use by another program, most likely "
                                         "Pevo32. Close Pevo32 and every other Pevo program that uses the data "
                                         "folder, then rebuild again.%3Nothing was changed.")
                              .arg(name, shown(m_folder), kLineBreak)
                        : QStringLiteral("Table %1 in the data folder %2 cannot be read: your user has no access to "
                                         "it. Give your user read and write access to the folder and its files, then "
                                         "rebuild again.%3Nothing was changed.")
                              .arg(name, shown(m_folder), kLineBreak),
                    MessageKind::Error);
                return false;
            }
            m_locks[path] = std::move(lock);
        }
        return true;
    }

    // The verify and rebuild of one table, each call on a fresh session.
    void verify(const QString& path, const QString& name)
    {
        m_util.reopen();
        int level = 0;
        if (TUVerifyTable(m_util.handle(), path, kTableType, QStringLiteral("VERIFY.DB"), &level) != 0) {
            leftAlone(name, QStringLiteral("%1 could not be verified: %2").arg(name, TUErrorText(m_util.handle())));
            return;
        }
        if (level == TUSound)
            return;
        if (level != TUDamaged) {
            leftAlone(name, QStringLiteral("%1 was left as it is: %2.").arg(name, TUErrorText(m_util.handle())));
            return;
        }
        m_util.reopen();
        if (TUVerifyTable(m_util.handle(), path, kTableType, QStringLiteral("VERIFY.DB"), &level) != 0
            || level != TUDamaged)
            return;
        TUDescCounts counts;
        CRTblDesc desc;
        if (TUGetCRTblDescCount(m_util.handle(), path, &counts) == 0) {
            desc.tableName = path;
            desc.tableType = kTableType;
            desc.fields.resize(counts.fields);
            desc.indexes.resize(counts.indexes);
        }
        if (desc.tableName.isEmpty() || TUFillCRTblDesc(m_util.handle(), &desc, path) != 0) {
            failure(QStringLiteral("Error Filling table structure"), name);
            return;
        }
        if (TURebuildTable(m_util.handle(), path, kTableType, QStringLiteral("Backup.DB"), &desc) != 0) {
            failure(QStringLiteral("Rebuild was not successful."), name);
            return;
        }
        if (auto lock = m_locks.find(path); lock != m_locks.end())
            lock->second->acquire(path, TableFileLock::Mode::Exclusive); // the fresh file in its place
        m_ui.QuikMsg(QStringLiteral("Rebuild of ") + name + QStringLiteral(" was successful"), 2.5);
        if (TURowsLost(m_util.handle()))
            m_ui.ShowMessageKind(QStringLiteral("%1 keeps %2 rows; some rows could not be read and are missing. The "
                                                "damaged file is kept as %3; restore the missing rows from a backup "
                                                "if you have one.")
                                     .arg(name)
                                     .arg(TURowsKept(m_util.handle()))
                                     .arg(shown(TUKeptCopy(m_util.handle()))),
                                 MessageKind::Warning);
    }

    void failure(const QString& text, const QString& name)
    {
        ++m_outcome.unsalvaged;
        m_ui.ShowMessageKind(text + kLineBreak
                                 + QStringLiteral("%1: %2 The table is as it was; restore it from a backup.")
                                       .arg(name, TUErrorText(m_util.handle())),
                             MessageKind::Error);
    }

    // A file that is not a table of the system is only reported.
    void leftAlone(const QString& name, const QString& text)
    {
        if (schema::findTable(name)) {
            ++m_outcome.unsalvaged;
            m_ui.ShowMessageKind(text + QStringLiteral(" Restore the table from a backup."), MessageKind::Error);
        } else {
            m_ui.ShowMessageKind(text, MessageKind::Warning);
        }
    }

    QString m_folder;
    TBDEUtil& m_util;
    UserInteraction& m_ui;
    const RebuildDisplay& m_display;
    std::map<QString, std::unique_ptr<TableFileLock>> m_locks;
    RebuildOutcome m_outcome;
};

} // namespace

RebuildOutcome rebuildTables(const QString& dataFolder, TBDEUtil& util, UserInteraction& ui,
                             const RebuildDisplay& display)
{
    return Pass(dataFolder, util, ui, display).run();
}

} // namespace pevo
