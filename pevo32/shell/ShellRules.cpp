#include "shell/ShellRules.h"

#include "data/Configuration.h"
#include "data/DataModule.h"
#include "paths/ProgramHome.h"
#include "paths/UserSettings.h"
#include "schema/SchemaRegistry.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include "PevoVersion.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

namespace pevo {

double Convert(const QString& text)
{
    QString s = text;
    if (const int i = s.indexOf(QLatin1Char('$')); i >= 0)
        s = s.mid(i + 1);
    if (const int i = s.indexOf(QLatin1Char('(')); i >= 0)
        s = s.mid(i + 1);
    if (const int i = s.indexOf(QLatin1Char(')')); i >= 0)
        s = s.left(i);
    // Each comma goes with the text after it cut to 20 characters, as the old routine did.
    for (int i = s.indexOf(QLatin1Char(',')); i >= 0; i = s.indexOf(QLatin1Char(',')))
        s = s.left(i) + s.mid(i + 1, 20);
    s = s.trimmed();
    bool ok = false;
    double v = QLocale::system().toDouble(s, &ok);
    if (!ok)
        v = QLocale::c().toDouble(s, &ok);
    // A text that is no number counts as nothing rather than stopping the page that asked.
    return ok ? v : 0.0;
}

QString ReadProgramVersion(const QString& version)
{
    const int lastDot = version.lastIndexOf(QLatin1Char('.'));
    if (lastDot < 0)
        return version;
    QString s = version.left(lastDot + 1);
    while (s.endsWith(QLatin1String(".0.")))
        s.chop(3);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    else if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    return s;
}

QString fileVersion() { return QString::fromLatin1(kFileVersion); }

QString ReadProgramVersion() { return ReadProgramVersion(fileVersion()); }

bool hasStopSwitch(const QStringList& arguments)
{
    for (const QString& a : arguments)
        if ((a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')))
            && a.mid(1).compare(QLatin1String("STOP"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

PanelButtonLayout layoutPageButtons(int panelHeight, int moveButtonHeight, int firstTop)
{
    PanelButtonLayout l;
    const int h = std::max(0, panelHeight - moveButtonHeight);
    const int a = h / 5;
    for (int i = 0; i < 5; ++i) {
        l.top[i] = firstTop + i * a;
        l.height[i] = a;
    }
    l.height[4] += h - 5 * a;
    return l;
}

namespace {
bool filled(const QString& s) { return !s.trimmed().isEmpty(); }
} // namespace

GateOutcome evaluateSubjectGate(const SubjectEntries& e, bool assessmentClosing)
{
    GateOutcome out;
    QString message = QStringLiteral("You must complete all blue labeled items");
    if (!filled(e.name))
        message = QStringLiteral("Name must be completed before continuing");
    const bool reviewTypeChosen = !e.reviewType.isEmpty();
    if (e.caseTypeIndex != kIndividualCaseTypeIndex) {
        if (!reviewTypeChosen) {
            out.notices << Notice{QStringLiteral("You must first select a review type"), 2};
            return out;
        }
        const bool step1 = filled(e.reviewDate) && filled(e.caseNumber)
            && (e.grossRevenue.trimmed().size() >= 2 || e.grossRevenueUnknown);
        const bool step3 = e.historyChosen && e.otherMattersChosen && e.culpabilityChosen && e.caseTypeIndex >= 0;
        const bool ctfr = e.reviewType == QLatin1String("Investigation/CTFR") || e.reviewType == QLatin1String("CTFR");
        out.complete = step1 && filled(e.norvikNumber) && (!ctfr || filled(e.ctfNumber)) && step3;
    } else {
        out.complete = filled(e.reviewDate) && filled(e.caseNumber)
            && (filled(e.grossRevenue) || e.grossRevenueUnknown) && filled(e.norvikNumber) && e.historyChosen;
    }
    if (!out.complete && !assessmentClosing && reviewTypeChosen)
        out.notices << Notice{message, 2.5};
    return out;
}

ViolationProblem checkViolations(Dataset& v, bool needComplete)
{
    if (v.isEmpty())
        return ViolationProblem::NoViolation;
    // Read by row so that the current violation stays current and no edit is posted.
    const QStringList names = v.fieldNames();
    const auto col = [&](const char* n) { return int(names.indexOf(QString::fromLatin1(n))); };
    const int section = col("SECTION1_F"), found = col("VIOLDSCV"), checked = col("VIOLCHKD"), complete = col("COMPLETE");
    for (int r = 0; r < v.recordCount(); ++r)
        if (v.valueAt(r, section).toString().trimmed().isEmpty() || v.valueAt(r, found).toInt() <= 0
            || v.valueAt(r, checked).toInt() <= 0)
            return ViolationProblem::MissingCounts;
    if (needComplete)
        for (int r = 0; r < v.recordCount(); ++r)
            if (v.valueAt(r, complete).toString() != QLatin1String("Y"))
                return ViolationProblem::NotComplete;
    return ViolationProblem::None;
}

namespace {
std::optional<Notice> countsNotice(bool listPageOpen)
{
    return Notice{listPageOpen ? QStringLiteral("Primary, # Discovered, and # Checked must be completed")
                               : QStringLiteral("Primary, # Discovered, and # Checked must be completed on List Page"),
                  3.5};
}
} // namespace

std::optional<Notice> criteriaNotice(ViolationProblem p, bool listPageOpen, bool closing)
{
    if (closing)
        return std::nullopt;
    switch (p) {
    case ViolationProblem::NoViolation:
        return Notice{listPageOpen ? QStringLiteral("Select or enter at least one violation.")
                                   : QStringLiteral("Select or enter at least one violation on the List Page."),
                      2.5};
    case ViolationProblem::MissingCounts:
        return countsNotice(listPageOpen);
    default:
        return std::nullopt;
    }
}

std::optional<Notice> fineNotice(ViolationProblem p, bool listPageOpen, bool criteriaPageOpen, bool closing)
{
    if (closing)
        return std::nullopt;
    switch (p) {
    case ViolationProblem::NoViolation:
        return Notice{listPageOpen ? QStringLiteral("Select or enter at least one violation.")
                                   : QStringLiteral("Select or enter at least one violation on List Page."),
                      2.5};
    case ViolationProblem::MissingCounts:
        return countsNotice(listPageOpen);
    case ViolationProblem::NotComplete:
        if (criteriaPageOpen)
            return Notice{QStringLiteral("Steps 1, 2, and 3 must be completed"), 2.5};
        return Notice{QStringLiteral("Steps 1, 2, and 3 must be completed on Criteria Page"), 3.5};
    default:
        return std::nullopt;
    }
}

int deleteOrphanViolations(TfdmPevo& dm)
{
    // One statement over the index of such rows: the violation events of the pages have no part
    // in this, and the table may hold years of violations. A key of white space counts as empty.
    QSqlQuery q = dm.store().exec(QStringLiteral("DELETE FROM PevoViol WHERE ") + schema::kBlankViolationKey);
    return q.numRowsAffected();
}

bool assessmentTableEmpty(TfdmPevo& dm)
{
    QSqlQuery q = dm.store().exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Pevo)"));
    return !(q.next() && q.value(0).toBool());
}

QString inspectionStoreFolder()
{
    return userSetting(QStringLiteral("InspectionStoreFolder"),
                       QDir(programHome()).filePath(QStringLiteral("Kesto_Shared/DravikData")));
}

bool inspectionStoreExists() { return !findFileNoCase(inspectionStoreFolder(), QStringLiteral("Review.DB")).isEmpty(); }

} // namespace pevo
