/*
 * Runs one repair pass over the .db files of a data folder. rebuildTables builds a Pass, whose run
 * locks every table exclusively, removes work files left by an earlier run, then calls verify for
 * each name in order. verify asks the TU library for each table's level: sound tables are left
 * alone, or packed through pack when their name is one of two fixed files; damaged ones are
 * verified again on a fresh session and rebuilt from a filled table description. Results gather in
 * m_outcome and m_rebuilt, which summary turns into the final status. The locks in m_locks are
 * held for the whole pass and are taken again after a rebuild puts a new file in place.
 */
#include "tablerepair/RebuildPass.h"

#include "errors/PevoError.h"
#include "schema/SchemaRegistry.h"
#include "tablerepair/TableUtil.h"
#include "tables/TableFile.h"
#include "tables/TableFileLock.h"
#include "ui/UserInteraction.h"
#include "util/Finally.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <map>
#include <memory>

namespace pevo {

namespace {

const QString kTableType = QStringLiteral("PARADOX");
const QString kLineBreak = QStringLiteral("\n\r");

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// Only these two names, compared without regard to case, are packed when sound; every other sound
// table is left untouched.
bool isPacked(const QString& fileName)
{
    return fileName.compare(QStringLiteral("PevoViol.DB"), Qt::CaseInsensitive) == 0
        || fileName.compare(QStringLiteral("TolvoViols.DB"), Qt::CaseInsensitive) == 0;
}

// For example, "/data/PevoViol.DB" gives "/data/.PevoViol.DB.pack", a dot-prefixed name beside the
// table that run removes at the start of the next pass.
QString packWorkName(const QString& path)
{
    const QFileInfo target(path);
    return QDir(target.absolutePath()).filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".pack"));
}

// Gives -1 when the count query yields no row.
qint64 rowCount(TableFile& file, const QString& table)
{
    QSqlQuery q = file.run(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table)));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Deleted rows dropped and indexes rebuilt, on a copy beside the sound table that takes its place
// only once it has passed its check with every row.
void pack(const QString& path)
{
    // replaced stays false until the rename succeeds, so on a throw the cleanup removes the copy
    // and its journal and leaves only the original.
    const QString copy = packWorkName(path);
    bool replaced = false;
    Finally cleanUp{[&] {
        if (!replaced) {
            QFile::remove(copy);
            QFile::remove(copy + QStringLiteral("-journal"));
        }
    }};
    copyFileWhole(path, copy);
    const QString table = QFileInfo(path).completeBaseName();
    // The original is counted read-only in its own scope, so it is closed again before the copy is
    // worked on.
    qint64 before = -1;
    {
        TableFile original(path, TableFile::Access::ReadOnly);
        before = rowCount(original, original.tableName(table));
    }
    {
        TableFile file(copy);
        const QString stored = file.tableName(table);
        file.run(QStringLiteral("REINDEX"));
        file.run(QStringLiteral("VACUUM"));
        // The first row of the check must read "ok", and finish ends that statement before the
        // copy is counted.
        QSqlQuery check = file.run(QStringLiteral("PRAGMA integrity_check"));
        const bool sound = check.next() && check.value(0).toString() == QLatin1String("ok");
        check.finish();
        // The packed copy must hold exactly as many rows as the original did; any other number
        // throws and the original stays in place.
        if (!sound || rowCount(file, stored) != before)
            throw PevoError(QStringLiteral("the packed copy did not pass its check"));
    }
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) != 0)
        throw PevoError(QStringLiteral("the packed copy could not take its place"));
    // This is set before the folder sync, so a throw from syncFolder does not delete what is now
    // the table's own file.
    replaced = true;
    syncFolder(QFileInfo(path).absolutePath());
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
        // Locks are taken before any file is removed, so a refused pass changes nothing in the
        // folder.
        if (!lockAll(names)) {
            m_outcome.refused = true;
            return m_outcome;
        }
        // Work files a run cut short left beside the tables.
        for (const QString& name : names) {
            const QString path = QDir(m_folder).filePath(name);
            for (const QString& leftover : {rebuildWorkName(path), packWorkName(path)}) {
                QFile::remove(leftover);
                QFile::remove(leftover + QStringLiteral("-journal"));
            }
        }
        try {
            // Each name advances progress by a rounded share. With 3 names the step is 33, giving
            // 33, 66 and 99 before the final 100; with 6 names it is 17, which reaches 102.
            const int step = names.isEmpty() ? 0 : qRound(100.0 / names.size());
            int progress = 0;
            for (const QString& name : names) {
                // Progress advances even for BACKUP.DB, which is skipped just below, so the steps
                // still add up over all the names.
                m_display.setStatus(QString());
                progress += step;
                m_display.setProgress(progress);
                if (name.toUpper() == QLatin1String("BACKUP.DB"))
                    continue;
                const QString path = QDir(m_folder).filePath(name);
                // Cancellation is checked once per table, before that table is shown or counted.
                if (cancelled())
                    break;
                m_display.showTable(path);
                ++m_checked;
                // verify reports its own failures. Only a PevoError reaches the catch below; it
                // ends the whole pass and is counted once in unsalvaged.
                verify(path, name);
            }
        } catch (const PevoError& e) {
            m_ui.ShowMessageKind(QStringLiteral("The pass over the tables has stopped (%1). Tables not yet checked are "
                                                "as they were; run Mendora again once the cause is mended.")
                                     .arg(e.message()),
                                 MessageKind::Error);
            ++m_outcome.unsalvaged;
        }
        m_display.setProgress(100);
        m_display.setStatus(summary());
        return m_outcome;
    }

private:
    // Once the callback has said yes, the mutable outcome stays cancelled, so later calls return
    // true without asking again.
    bool cancelled() const
    {
        if (m_display.cancelled && m_display.cancelled())
            m_outcome.cancelled = true;
        return m_outcome.cancelled;
    }

    // What the pass did, after "Done".
    QString summary() const
    {
        // One table with nothing rebuilt reads "Done: 1 table checked, all sound."; "all sound"
        // appears only when nothing is unsalvaged and the pass was not cancelled.
        QString text = QStringLiteral("Done: %1 %2 checked").arg(m_checked).arg(m_checked == 1 ? "table" : "tables");
        if (m_outcome.cancelled)
            text += QStringLiteral(", then the pass was cancelled");
        if (m_rebuilt.isEmpty())
            return text
                + (m_outcome.unsalvaged || m_outcome.cancelled ? QStringLiteral(".") : QStringLiteral(", all sound."));
        return text + QStringLiteral("; rebuilt: ") + m_rebuilt.join(QLatin1String("; ")) + QLatin1Char('.');
    }

    // BACKUP.DB is skipped here as it is in run. At the first lock that fails, every lock already
    // taken is released, and the message depends on whether the file can be read at all.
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
            // Locks are keyed by full path, the same key verify uses to take the lock again after
            // a rebuild.
            m_locks[path] = std::move(lock);
        }
        return true;
    }

    // The verify and rebuild of one table, each call on a fresh session.
    void verify(const QString& path, const QString& name)
    {
        // Each verify runs on a fresh session of the utility.
        m_util.reopen();
        int level = 0;
        // A nonzero return means the verify itself failed; level is read only after it succeeds.
        if (TUVerifyTable(m_util.handle(), path, kTableType, QStringLiteral("VERIFY.DB"), &level) != 0) {
            leftAlone(name, QStringLiteral("%1 could not be verified (%2).").arg(name, TUErrorText(m_util.handle())));
            return;
        }
        if (level == TUSound) {
            if (!isPacked(name))
                return;
            try {
                pack(path);
            } catch (const PevoError& e) {
                // The table is sound and as it was: the pass goes on.
                m_ui.ShowMessageKind(QStringLiteral("%1 is sound but could not be packed (%2). The table is as it "
                                                    "was.")
                                         .arg(name, e.message()),
                                     MessageKind::Warning);
            }
            return;
        }
        // Any level other than sound or damaged is reported and the table is not changed.
        if (level != TUDamaged) {
            leftAlone(name, QStringLiteral("%1 was left as it is: %2.").arg(name, TUErrorText(m_util.handle())));
            return;
        }
        // The table is verified again on a fresh session. If that fails or no longer says damaged,
        // the table is left without a message.
        m_util.reopen();
        if (TUVerifyTable(m_util.handle(), path, kTableType, QStringLiteral("VERIFY.DB"), &level) != 0
            || level != TUDamaged)
            return;
        TUDescCounts counts;
        CRTblDesc desc;
        // tableName stays empty when the counts cannot be read, and the check below treats that as
        // a failure to fill the description.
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
        // The cancel check is handed to the rebuild. A cancelled rebuild returns nonzero and gets
        // no failure message.
        if (TURebuildTable(m_util.handle(), path, kTableType, QStringLiteral("Backup.DB"), &desc,
                           [this] { return cancelled(); })
            != 0) {
            if (!m_outcome.cancelled)
                failure(QStringLiteral("Rebuild was not successful."), name);
            return;
        }
        // After the rebuild the lock is taken again on the path, so the new file is also held.
        if (auto lock = m_locks.find(path); lock != m_locks.end())
            lock->second->acquire(path, TableFileLock::Mode::Exclusive); // the fresh file in its place
        m_ui.QuikMsg(QStringLiteral("Rebuild of ") + name + QStringLiteral(" was successful"), 2.5);
        const TURebuildCounts rows = TURowCounts(m_util.handle());
        m_outcome.rowsLost += rows.lost;
        const QString told =
            QStringLiteral("%1 rows kept, %2 lost, %3 set aside").arg(rows.kept).arg(rows.lost).arg(rows.setAside);
        m_rebuilt << QStringLiteral("%1 (%2)").arg(name, told);
        // A warning is shown only when rows were lost or set aside; a clean rebuild gets just the
        // brief message above and its line in the summary.
        if (rows.lost == 0 && rows.setAside == 0)
            return;
        QString text = QStringLiteral("%1 was rebuilt: %2.").arg(name, told);
        if (rows.lost > 0)
            text += QStringLiteral(" Some rows could not be read and are missing (the number lost is an estimate "
                                   "from the pages that are gone); restore them from a backup if you have one.");
        if (rows.setAside > 0)
            text += QStringLiteral(" Rows whose values do not fit the table's fields were not put back; they are "
                                   "kept as they were found in %1.")
                        .arg(shown(TUSetAsideCopy(m_util.handle())));
        text += QStringLiteral(" The damaged file is kept as %1.").arg(shown(TUKeptCopy(m_util.handle())));
        m_ui.ShowMessageKind(text, MessageKind::Warning);
    }

    // Every failure counts as an unsalvaged table. The message joins the caller's text with the
    // library's last error.
    void failure(const QString& text, const QString& name)
    {
        ++m_outcome.unsalvaged;
        m_ui.ShowMessageKind(text + kLineBreak
                                 + QStringLiteral("%1: the rebuild stopped (%2). The table is as it was; restore it "
                                                  "from a backup if it cannot be read.")
                                       .arg(name, TUErrorText(m_util.handle())),
                             MessageKind::Error);
    }

    // A file that is not a table of the system is only reported.
    void leftAlone(const QString& name, const QString& text)
    {
        // Only tables the schema knows count as unsalvaged and get an error; other files get a
        // warning only.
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
    // This is mutable so that the const cancelled can record a cancel.
    mutable RebuildOutcome m_outcome;
    int m_checked = 0;
    QStringList m_rebuilt;
};

} // namespace

// The Pass lives only for this call, and its locks are released when it returns.
RebuildOutcome rebuildTables(const QString& dataFolder, TBDEUtil& util, UserInteraction& ui,
                             const RebuildDisplay& display)
{
    return Pass(dataFolder, util, ui, display).run();
}

} // namespace pevo
