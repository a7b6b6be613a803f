#include "rules/ViolationChecks.h"

#include "schema/CaseFields.h"
#include "tables/Dataset.h"

namespace pevo {

namespace V = fields::PevoViol;

ViolationProblem checkViolations(Dataset& v, bool needComplete)
{
    if (v.isEmpty())
        return ViolationProblem::NoViolation;
    // Read by row so that the current violation stays current and no edit is posted.
    const int section = v.findField(V::SECTION1_F), found = v.findField(V::VIOLDSCV);
    const int checked = v.findField(V::VIOLCHKD), complete = v.findField(V::COMPLETE);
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

} // namespace pevo
