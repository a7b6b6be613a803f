#pragma once

#include "RecordingInteraction.h"
#include "TestDataHome.h"
#include "TestHome.h"

#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "tables/TableStore.h"

#include <QString>

namespace pevo::test {

// What one program run holds over a data folder (or a server database): its state, the recorded
// messages, the table store and the data module. Arrange the files first, then start() opens the
// tables as the program's start does.
class DataModuleRun {
public:
    explicit DataModuleRun(const QString& location);
    DataModuleRun(const DataModuleRun&) = delete;
    DataModuleRun& operator=(const DataModuleRun&) = delete;

    TfdmPevo& start();
    // A file of the data folder (files only: PEVO_FILES_ONLY).
    QString file(const QString& name) const;
    // Rows of a table; with a key, the rows of that assessment.
    int count(const QString& table, const QString& key = QString());

    TableStore store;
    ProgramState state;
    RecordingInteraction ui;
    TfdmPevo dm;
};

namespace detail {
// A base, so that the home exists before the run opens its data folder, and its database (with
// PEVO_TEST_SERVER) goes after the run.
struct OwnHome {
    TestHome home;
    TestDataHome data{home.dataFolder()};
};
} // namespace detail

// A program run over a program home of its own, made from the shipped data; its tables in the
// data folder, or with PEVO_TEST_SERVER on that server.
class DataModuleFixture : public detail::OwnHome, public DataModuleRun {
public:
    DataModuleFixture() : DataModuleRun(data.location()) { }
};

} // namespace pevo::test
