#pragma once

#include "RecordingInteraction.h"
#include "TestHome.h"
#include "backup/BraConfig.h"
#include "tables/TableStore.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace pevo::test {

// The main table and the child tables of the shipped BRA.ini, in its order.
const QStringList& setTables();

// A subject in the live tables: its main row, `violations` PevoViol rows, an OverFlows row and
// a RepMain2 row, every row with values of its own.
void addSubject(TableStore& live, const QString& key, const QString& name, int violations);

// Every row of a table file (only those whose REVKEY is `key`, when given), all fields but
// `leftOut`, each value quoted as SQLite quotes it, in row order: equal lists mean the same rows
// byte for byte.
QStringList tableRows(const QString& file, const QStringList& leftOut = {}, const QString& key = {});

// A program home with the shipped BRA.ini, its live data folder with a store over it, and the
// backup and archive folders BRA.ini names.
struct RestoreFixture {
    // `indexList`: whether BRA.ini keeps its index list (the ordered listing is offered).
    explicit RestoreFixture(bool indexList = true);
    QString backupDir() const { return home.path(QStringLiteral("home/Backup")); }
    QString archiveDir() const { return home.path(QStringLiteral("home/Archive")); }
    QString live() const { return home.dataFolder(); }
    BraConfig config() const;

    // Moves the subjects from the live tables into the set in `setFolder`, as an archive run
    // started at `when` does; `zip`: the set is packed into the archive zip too.
    void archive(const QString& setFolder, const QStringList& keys, const QDateTime& when, bool zip = false);
    // A subject with `violations` violations made in the live tables, then archived into the set
    // with the stamp `time` of `date`.
    void backUp(const QString& setFolder, const QString& key, const QString& name, int violations,
                const QString& time = QStringLiteral("10:30"), const QString& date = QStringLiteral("2026-12-01"));

    TestHome home;
    std::unique_ptr<TableStore> store;
    RecordingInteraction ui;
};

} // namespace pevo::test
