#pragma once

#include <QString>

namespace pevo {

// The Subject page's messages, hints and notes.
namespace subjecttext {
extern const QString NonRatableHint, NonRatableShown, SingleNotForNonRatable, NonRatableNotSingle;
extern const QString ConfirmIndividual, ConfirmCaseType, AbandonNew, EnterName, PressEnter, Required;
extern const QString RevenueLimit, SafetyNote, HMNote, NonHHGNote, IndividualNote;
extern const QString ExplainCulpability, ExplainOtherMatters, PevoTableError, InvalidReviewDate;
// %1 the assessment key, %2 the data folder.
extern const QString RecordGone;
} // namespace subjecttext

} // namespace pevo
