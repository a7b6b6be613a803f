#pragma once

// Verify and rebuild of one table file, in the call sequence of the table utility: TUInit,
// TUVerifyTable, TUGetCRTblDescCount, TUFillCRTblDesc, TURebuildTable, TUExit. Each call returns 0
// when it worked and another value when it did not; TUErrorText says why.

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace pevo {

struct TUSession;
using TUHandle = TUSession*;

// Verification levels: 0 sound; 1 damaged, to be rebuilt; 2 a table file whose table cannot be
// found or is not the one its name promises; 3 no table file at all. Only 1 is rebuilt.
enum TUErrorLevel { TUSound = 0, TUDamaged = 1, TUWrongTable = 2, TUNotATable = 3 };

// What a table's description is made of. Table files keep no security, validity, referential or
// optional descriptions of their own, so a description holds fields and indexes only.
struct TUDescCounts {
    int fields = 0;
    int indexes = 0;
};

struct TUFieldDesc {
    QString name;
    QString declaredType;
};

struct TUIndexDesc {
    QString name;
    QString createSql;
};

// The description a rebuild makes the fresh table from.
struct CRTblDesc {
    QString tableName; // the table file's path
    QString tableType; // "PARADOX": the system's own table files
    QString table;     // the table inside the file, as stored
    QString createSql; // the table's own definition
    QList<TUFieldDesc> fields;
    QList<TUIndexDesc> indexes;
};

// Opens a session; names of work files without a folder are made in `workFolder`.
int TUInit(TUHandle* handle, const QString& workFolder);
int TUExit(TUHandle handle);
// `findingsTable` receives what the check found, one line a row; `errorLevel` the TUErrorLevel.
int TUVerifyTable(TUHandle handle, const QString& tablePath, const QString& tableType, const QString& findingsTable,
                  int* errorLevel);
int TUGetCRTblDescCount(TUHandle handle, const QString& tablePath, TUDescCounts* counts);
// `desc` comes with its name, type and lists sized by the counts.
int TUFillCRTblDesc(TUHandle handle, CRTblDesc* desc, const QString& tablePath);
// Keeps the damaged file byte for byte beside the table (TUKeptCopy), reads every row its pages
// still hold from a copy `backupTable` in the work folder, and puts a fresh file in the table's
// place once it has passed its check and holds at least the rows the engine still reads from the
// damaged one. Rows that do not fit the table's fields go into a file of their own beside it
// (TUSetAsideCopy). When `cancel` says yes before the fresh file takes the table's place, the
// table is left as it was and nothing is kept.
int TURebuildTable(TUHandle handle, const QString& tablePath, const QString& tableType, const QString& backupTable,
                   CRTblDesc* desc, const std::function<bool()>& cancel = {});

// Where a rebuild makes its fresh file beside the table (a leftover is removed by the next run).
QString rebuildWorkName(const QString& tablePath);

// Why the last call of the session failed, or, after a verify, what it found; for messages.
QString TUErrorText(TUHandle handle);
// After a rebuild: the rows the fresh table holds, those that could not be read (an estimate from
// the pages that are gone), those set aside; where the damaged file and the rows set aside are kept.
struct TURebuildCounts {
    qint64 kept = 0;
    qint64 lost = 0;
    qint64 setAside = 0;
};
TURebuildCounts TURowCounts(TUHandle handle);
QString TUKeptCopy(TUHandle handle);
QString TUSetAsideCopy(TUHandle handle);

// Holds a session for as long as it lives: TUInit when made, TUExit when destroyed, with its
// own temporary work folder removed afterwards. A failing TUInit or TUExit is thrown as PevoError.
class TBDEUtil {
public:
    TBDEUtil();
    ~TBDEUtil();
    TBDEUtil(const TBDEUtil&) = delete;
    TBDEUtil& operator=(const TBDEUtil&) = delete;

    TUHandle handle() const { return m_handle; }
    QString workFolder() const;
    // A fresh session over the same work folder (TUExit, TUInit).
    void reopen();

private:
    struct WorkFolder;
    std::unique_ptr<WorkFolder> m_work;
    TUHandle m_handle = nullptr;
};

} // namespace pevo
