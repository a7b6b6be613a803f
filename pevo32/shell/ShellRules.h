#pragma once

// Rules of the main window that need no widgets: they are unit-tested directly and the window
// only calls them.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pevo {

class Dataset;
class TfdmPevo;

// A money text as displayed ("$12,345", "($500)") turned back into its value.
double Convert(const QString& text);

// Shortened program version: "4.0.0.43" gives "4", "2.6.1.5" gives "2.6.1".
QString ReadProgramVersion(const QString& fileVersion);
// The version compiled into this build, shortened.
QString ReadProgramVersion();
// The version compiled into this build, in full (4.0.0.43).
QString fileVersion();

// True when the arguments hold the switch STOP, written with "/" or "-", in any letter case.
bool hasStopSwitch(const QStringList& arguments);

// Geometry of the page-button panel: the five page buttons share the height above the move button.
struct PanelButtonLayout {
    int top[5] = {};
    int height[5] = {};
};
PanelButtonLayout layoutPageButtons(int panelHeight, int moveButtonHeight, int firstTop = 0);

// A short notice for the timed alert.
struct Notice {
    QString text;
    double seconds = 0;
    bool operator==(const Notice&) const = default;
};

// What the Subject page shows, as the Subject gate needs it.
struct SubjectEntries {
    QString name;
    int caseTypeIndex = -1;          // choice in the case-type group, -1 for none; 5 is Individual
    QString reviewType;              // text of the chosen review type, empty when none is chosen
    QString reviewDate;
    QString caseNumber;
    QString grossRevenue;
    bool grossRevenueUnknown = false;
    QString norvikNumber;
    QString ctfNumber;
    bool historyChosen = false;
    bool otherMattersChosen = false;
    bool culpabilityChosen = false;
};
constexpr int kIndividualCaseTypeIndex = 5;

struct GateOutcome {
    bool complete = false;
    QList<Notice> notices;           // shown in this order
};
GateOutcome evaluateSubjectGate(const SubjectEntries& e, bool assessmentClosing);

// Why the violations of the open assessment do not allow the Criteria or Fine page.
enum class ViolationProblem { None, NoViolation, MissingCounts, NotComplete };
// Scans the open violation dataset, keeping its current record.
ViolationProblem checkViolations(Dataset& violations, bool needComplete);
// The notice for a problem; none when nothing is wrong or the assessment is closing.
std::optional<Notice> criteriaNotice(ViolationProblem p, bool listPageOpen, bool closing);
std::optional<Notice> fineNotice(ViolationProblem p, bool listPageOpen, bool criteriaPageOpen, bool closing);

// Deletes every violation whose VKEY is empty after trimming; returns how many went.
int deleteOrphanViolations(TfdmPevo& dm);
// True when Pevo.DB holds no assessment.
bool assessmentTableEmpty(TfdmPevo& dm);

// Folder of the inspection store (user setting InspectionStoreFolder, default under the program
// home) and whether its Review.DB exists there.
QString inspectionStoreFolder();
bool inspectionStoreExists();

} // namespace pevo
