/*
 * LifecycleWindow writes its seed rows into Pevo and OverFlows, calls start(), and then builds
 * Lifecycle, AssessmentCommands and TfPevo in that order, since each is built on the one before.
 * NamePage serves as the Subject page: it shows the current NAME and hands a name that is left
 * non-empty to CreateAssessmentRecord. Every modal dialog goes through the commands' exec hook,
 * which runs script on the shown dialog and reads its result.
 */
#pragma once

// A main window over a real data folder with the lifecycle commands installed, and a small
// Subject page that offers what the main window and the commands read from the real one.

#include "CommandWindows.h"
#include "DataModuleFixture.h"
#include "lifecycle/Lifecycle.h"
#include "pages/PageFactory.h"
#include "shell/AssessmentCommands.h"
#include "shell/PevoMain.h"
#include "tables/TableStore.h"

#include <QDialog>
#include <QLineEdit>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace pevo::test {

// Keeps only the name entry, so every other field of the returned SubjectEntries stays at its
// default.
class NamePage : public QWidget, public SubjectPageView {
public:
    NamePage(AssessmentCommands& commands, TfdmPevo& dm) : m_commands(commands)
    {
        setObjectName(QStringLiteral("fSubject"));
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("dbeGeneralName"));
        // Fills in the current NAME only when Pevo is open with a record, as after Open; after New
        // the field stays empty.
        if (dm.tPevo.isOpen() && !dm.tPevo.isEmpty())
            name->setText(dm.tPevo.str(QStringLiteral("NAME")));
        auto* l = new QVBoxLayout(this);
        l->addWidget(name);
        l->addStretch(1);
    }
    SubjectEntries subjectEntries() const override
    {
        SubjectEntries e;
        e.name = name->text();
        return e;
    }
    bool nameHasFocus() const override { return name->hasFocus(); }
    // Never holds back leaving the page because of an entry that cannot be stored.
    bool holdsUnstorableEntry() override { return false; }
    // Leaving an empty name creates nothing; a non-empty one creates the assessment record under
    // that name.
    void leaveName() override
    {
        if (!name->text().isEmpty())
            m_commands.CreateAssessmentRecord(name->text());
    }
    QLineEdit* name;

private:
    // A reference to the window's commands, which are built before the page factory can create the
    // page.
    AssessmentCommands& m_commands;
};

// One stored assessment: a Pevo row and its OverFlows row.
struct Seed {
    QString key, name;
    QString r7a; // empty: OverFlows row with no version
    // Stored as ASSESSED; a non-zero value is what lets the Open test expect printing enabled.
    double assessed = 0;
    // An empty note is stored as NULL.
    QString note;
};

class LifecycleWindow : public DataModuleFixture {
public:
    explicit LifecycleWindow(const QList<Seed>& seeds = {}, bool subjectPage = true)
    {
        // The version appears in the captions the tests check, such as "Pevo Version 4".
        state.ProgramVersion = QStringLiteral("4");
        for (const Seed& s : seeds) {
            // FED_NUM is "12345" followed by the name length mod 10, so ACME HAULING with 12
            // characters gives 123452. PROSCNUMB ends with the first two characters of the key.
            store.exec(
                QStringLiteral("INSERT INTO Pevo (REVKEY, NAME, SOURCE, ASSESSED, NOTE, FED_NUM, REVDATE, PROSCNUMB)"
                               " VALUES (?, ?, 'U', ?, ?, ?, ?, ?)"),
                {s.key, s.name, s.assessed, s.note.isEmpty() ? QVariant() : QVariant(s.note),
                 QStringLiteral("12345%1").arg(s.name.size() % 10), QStringLiteral("2024-03-15"),
                 QStringLiteral("CA-2024-0001-") + s.key.left(2)});
            // An empty r7a is stored as NULL, which the Open test treats as having no version.
            store.exec(QStringLiteral("INSERT INTO OverFlows (Revkey, R7A) VALUES (?, ?)"),
                       {s.key, s.r7a.isEmpty() ? QVariant() : QVariant(s.r7a)});
        }
        // The seeds go in before start() and before any of the objects below are built.
        start();
        // Built in order, because each is constructed from the one before.
        life = std::make_unique<Lifecycle>(dm);
        commands = std::make_unique<AssessmentCommands>(life.get());
        main = std::make_unique<TfPevo>(&dm, state, ui);
        // Passing false leaves no Subject page registered, so New then shows no current page.
        if (subjectPage)
            main->pageFactory().registerPage(PageKind::Subject,
                                             [this](PageHost&) { return new NamePage(*commands, dm); });
        commands->install(*main);
        standInCommandWindows(*main);
        // Modal windows are worked by the test's script instead of waiting in their own loop.
        commands->exec = [this](QDialog& d) {
            d.show();
            if (script)
                script(d);
            // A dialog the script left open counts as Rejected; otherwise its own result is
            // returned.
            const int r = d.isVisible() ? int(QDialog::Rejected) : d.result();
            d.hide();
            return r;
        };
        main->show();
    }

    // Null when no Subject page exists or when it is not a NamePage.
    NamePage* subjectPage() const { return dynamic_cast<NamePage*>(main->page(PageKind::Subject)); }
    // The column name is pasted into the SQL, so a reserved name has to arrive quoted, as
    // "\"DELETE\"" is. A missing row gives a null QVariant.
    QVariant field(const QString& key, const QString& field)
    {
        QSqlQuery q = store.exec(QStringLiteral("SELECT %1 FROM Pevo WHERE REVKEY = ?").arg(field), {key});
        return q.next() ? q.value(0) : QVariant();
    }

    // Members are destroyed in reverse order, so main goes first, then commands, then life, each
    // before the object it was built on.
    std::unique_ptr<Lifecycle> life;
    std::unique_ptr<AssessmentCommands> commands;
    std::unique_ptr<TfPevo> main;
    // What the user does in the next modal window.
    std::function<void(QDialog&)> script;
};

} // namespace pevo::test
