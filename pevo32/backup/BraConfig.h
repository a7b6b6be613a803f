#pragma once

#include <QString>
#include <QStringList>

namespace pevo {

// The two runs of the backup window.
enum class BraMode { Backup, Archive };

// What BRA.ini in the program home says about backup, archive and restore.
struct BraConfig {
    QString alias = QStringLiteral("PEVODATA");
    QString restoreDir; // folders are absolute: a relative value is taken from the program home
    QString backupDir;
    QString archiveDir;
    QString version;
    QString backupZipName; // empty: no compressed file
    QString archiveZipName;
    bool selectAll = false;
    QStringList displayList; // DISPLAYFIELD/WIDTH/TITLE values in file order
    int restoreFieldsDisplayNumber = 0;
    QString table = QStringLiteral("Pevo"); // file name of the main table
    QString uniqueKey = QStringLiteral("REVKEY");
    QStringList indexList;   // INDEXNAME/FIELD/SORTDISPLAY values in file order
    QStringList childTables; // file names, in processing order

    // The main table's file name with its extension ("Pevo" is kept as "Pevo.DB").
    QString mainFile() const;
    // The main table, then every child table, as file names.
    QStringList tableFiles() const;
    // The compressed file's name for a run of the mode; empty: none is made.
    QString zipName(BraMode mode) const { return mode == BraMode::Archive ? archiveZipName : backupZipName; }
};

QString braIniPath(const QString& programHome);

// Reads BRA.ini of the program home: every section, keys in file order, section and key names in
// any letter case. Throws PevoError naming the file when it cannot be read.
BraConfig readBraConfig(const QString& programHome);
// Same for INI text read already; relative folders are taken from `programHome`.
BraConfig parseBraConfig(const QByteArray& text, const QString& programHome);

// A folder as BRA.ini gives it, made absolute against the program home.
QString braFolder(const QString& value, const QString& programHome);

// Writes one folder key of section "General" ("BACKUPDIR" or "ARCHIVEDIR"), leaving every other
// line of the file as it was. Throws PevoError naming the file when it cannot be written.
void writeBraFolder(const QString& programHome, const QString& key, const QString& folder);

// A table file name as BRA.ini gives it, with ".DB" when it has no extension.
QString tableFileName(const QString& name);

} // namespace pevo
