#pragma once

// Verify and rebuild of one table file, in the call sequence of the table utility: TUInit,
// TUVerifyTable, TUGetCRTblDescCount, TUFillCRTblDesc, TURebuildTable, TUExit. Each call returns 0
// when it worked and another value when it did not; TUErrorText says why.

#include <QList>
#include <QString>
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
// Copies every readable row into a fresh file that takes the table's place; the damaged file is
// kept beside it (TUKeptCopy) and its copy `backupTable` in the work folder is read from.
int TURebuildTable(TUHandle handle, const QString& tablePath, const QString& tableType, const QString& backupTable,
                   CRTblDesc* desc);

// Why the last call of the session failed, or, after a verify, what it found; for messages.
QString TUErrorText(TUHandle handle);
// After a rebuild: the rows the fresh table holds, whether some could not be read, and where the
// damaged file is kept.
qint64 TURowsKept(TUHandle handle);
bool TURowsLost(TUHandle handle);
QString TUKeptCopy(TUHandle handle);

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
