#pragma once

// The real program for widget tests: a data folder made from the shipped tables, the data module
// and the main window wired as the program's start wires them, and the keys and clicks of a user.

#include "DataModuleFixture.h"

#include "lifecycle/Lifecycle.h"
#include "shell/AssessmentCommands.h"
#include "shell/FolderPicker.h"
#include "shell/PevoMain.h"
#include "shell/ReviewConnection.h"

#include <QStringList>
#include <memory>

class QAbstractButton;
class QComboBox;

namespace pevo::test {

// Keys go where a user's keys go: to the widget that has the focus.
QWidget* focused();
void type(const QString& text);
// Grids take finished edits through queued calls; those are delivered, timers are left alone.
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
void click(QAbstractButton* b);
// F4 drops the list down; the line holding `score` is taken with Enter. False, with the reason
// logged, when that cannot be done.
bool chooseScore(QComboBox* combo, int score);

// One violation as the user enters and grades it.
struct Entry {
    QString section;
    int discovered;
    int checked;
    int circumstances;
    int gravity;
};

struct Program : DataModuleFixture {
    NoReviewConnection review;
    DialogFolderPicker picker;
    std::unique_ptr<TfPevo> main;
    std::unique_ptr<Lifecycle> life;
    std::unique_ptr<AssessmentCommands> commands;
    QStringList modalWindows; // window titles of modal windows that came up, each refused

    Program();
    ~Program();

    QVariant storedAssessment(const QString& key, const QString& field);
    // A field of the assessment's violation cited under `section`, read from the table file.
    QVariant storedViolation(const QString& key, const QString& section, const QString& field);
    QStringList storedSections(const QString& key);
    QStringList said() const;
    bool errorSaid() const;
};

extern const QString kName;
extern const QList<Entry> kEntries;

// New, then the Subject page filled from the keyboard: a Brevan case ready for its violations.
// Leaves the page shown; the key is in p.state.CurrentRevKey.
void enterSubject(Program& p);
// On the List page: each entry added with Insert and typed in, then saved with Ctrl+Enter.
void enterViolations(Program& p, const QList<Entry>& entries);
// On the Criteria page: circumstances and gravity of the violation in grid row `row`.
void gradeRow(Program& p, int row, const QList<Entry>& entries);

// Runs the tests under the program's own application object, so that errors escaping an event
// handler are reported through the recorded messages as the program reports them.
int runTests(QObject& tests, int argc, char** argv);

} // namespace pevo::test
