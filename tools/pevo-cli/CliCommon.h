#pragma once

// What the commands of pevo-cli share: messages, the KEY [--data FOLDER] arguments and a data
// module with one assessment open as the pages have it.

#include "backup/BraConfig.h"
#include "data/DataModule.h"
#include "data/ProgramState.h"
#include "tables/TableStore.h"
#include "ui/UserInteraction.h"

#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace pevo::cli {

// Prints the usage to stderr; returns exit code 2.
int usage();
// Prints "pevo-cli: message" to stderr; returns exit code 2 (bad arguments or input).
int fail(const QString& message);

// Refuses an empty or blank path argument of `command` (DIR, DEST, SOURCE, FILE, --data FOLDER,
// --pdf FILE, --review-db FILE), which would stand for the current folder: prints which one and
// returns exit code 2; nullopt when every path argument names something.
std::optional<int> refuseBlankPaths(const QString& command, const QStringList& args);

// Nobody is there to answer: messages go to stderr and questions get "No".
class ConsoleInteraction : public UserInteraction {
public:
    void ShowMessageKind(const QString& text, pevo::MessageKind) override { say(text); }
    bool AskMessageKind(const QString& text, pevo::MessageKind) override
    {
        say(text);
        return false;
    }
    void QuikMsg(const QString& text, double) override { say(text); }

private:
    static void say(const QString& text);
};

struct AssessmentArgs {
    QString key;
    QString folder;
};

// The data folder of --data (when `given` is set) or of the alias PEVODATA, with its field set
// checked; empty with *problem set when it cannot be used. A server connection is taken when
// `foldersOnly` is empty, else refused naming it (dataFolderProblem).
QString checkedDataFolder(const QString& folder, bool given, QString* problem, const QString& foldersOnly);

// The program home's backup settings. A home without them gets the shipped ones first, as
// Pevo32's first start gives it.
BraConfig programBraConfig();

// Reads KEY [--data FOLDER] (FOLDER defaults to the alias PEVODATA) and checks that the folder
// holds the assessment, before anything is opened for writing. Without a value, *exitCode is
// what the command returns, the reason already printed.
std::optional<AssessmentArgs> assessmentArgs(const QStringList& args, int* exitCode);

// The data module over the folder with the assessment open as the Fine page has it.
class AssessmentSession {
public:
    explicit AssessmentSession(const AssessmentArgs& a);
    TableStore store;
    ProgramState state;
    ConsoleInteraction ui;
    TfdmPevo dm;
};

// The named fields of the current row, as stored.
QJsonObject fields(const Dataset& ds, const QStringList& names);

} // namespace pevo::cli
