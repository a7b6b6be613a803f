#pragma once

#include "rules/SubjectRules.h"

#include <QPointer>
#include <QString>
#include <functional>

class QDialog;

namespace pevo {

class Lifecycle;
class TfHelp;
class TfPevo;
class TfdmPevo;
class TfSelSubject;
struct ProgramState;

// The main window's New, Open, Close, Delete and Memo commands, and its Help and About: the
// window's side of an assessment's life (pages, caption, enabling, messages) over Lifecycle,
// which does the tables' side.
class AssessmentCommands {
public:
    // `life` may be null when there is no data folder: then only Help and About do anything.
    explicit AssessmentCommands(Lifecycle* life);
    ~AssessmentCommands();
    AssessmentCommands(const AssessmentCommands&) = delete;
    AssessmentCommands& operator=(const AssessmentCommands&) = delete;

    // Hooks the commands into the window.
    void install(TfPevo& main);

    void New1Click();
    void Open1Click();
    void Close1Click();
    void Delete1Click();
    void Memo1Click();
    void ContentsandIndex1Click();
    void AboutPevo1Click();

    // The Subject page calls this when its Name field is left with a name: keys a new assessment
    // and names it in the caption. False when there was nothing to key.
    bool CreateAssessmentRecord(const QString& nameField);
    // What the Subject page starts of these commands: keying, Close, and whether Open is running.
    SubjectHooks subjectHooks();

    // True while Open is running (the Subject page reads it as it is shown).
    bool opening() const { return m_opening; }
    Lifecycle* lifecycle() const { return m_life; }
    TfHelp* helpWindow() const;

    // Shows a modal window and returns its result. Tests put a function here that works the
    // real window with keys and clicks and returns, instead of waiting in its event loop.
    std::function<int(QDialog&)> exec;

private:
    TfPevo& main() const;
    TfdmPevo& dm() const;
    ProgramState& state() const;
    void showSubjectPage();
    bool subjectNameEmpty() const;
    void deleteOne(TfSelSubject& picker, const QString& key);

    Lifecycle* m_life;
    TfPevo* m_main = nullptr;
    QPointer<TfHelp> m_help;
    bool m_opening = false;
};

} // namespace pevo
