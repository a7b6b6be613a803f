#include "rules/SubjectTexts.h"

namespace pevo {

namespace subjecttext {
const QString NonRatableHint =
    QStringLiteral("Imported from Tolvo with a review type of non-ratable. Select a review type.");
const QString NonRatableShown =
    QStringLiteral("Imported from Tolvo with a review type of non-ratable. Select a review type or activity.");
const QString SingleNotForNonRatable = QStringLiteral("Single Incident is not applicable to a Non-Ratable review");
const QString NonRatableNotSingle =
    QStringLiteral("Non-ratable review is not a valid type for a Single Incident activity");
const QString ConfirmIndividual = QStringLiteral(
    "Changing the Review Type to Individual may result in a loss of some or all data on the following pages.\n\r"
    "                     Are you sure you want to make this change?");
const QString ConfirmCaseType =
    QStringLiteral("Changing the Case Type may result in a loss of some or all data on the following pages.\n\r"
                   "                     Are you sure you want to make this change?");
const QString AbandonNew = QStringLiteral("Legal Name Cannot be Blank.  Do you want to abandon New Subject input?");
const QString RecordGone =
    QStringLiteral("Assessment %1 is no longer in the data folder %2: another program has archived or deleted it.\n"
                   "Nothing entered on its pages since then was saved. The assessment is closed now; if it was "
                   "archived, restore it from its backup set to work on it again.");
const QString EnterName = QStringLiteral("Please enter Legal Name.");
const QString PressEnter = QStringLiteral("Press Enter key or Tab key to continue");
const QString Required = QStringLiteral("Required");
const QString RevenueLimit =
    QStringLiteral("The fine will not be calculated correctly for\n\rrevenue greater than $65,000,000,000.");
const QString SafetyNote = QStringLiteral(
    "If you have selected any Safety violations on the\n\rList page then you must deselect those violations.");
const QString HMNote = QStringLiteral(
    "If you have selected any HM violations on the\n\rList page then you must deselect those violations.");
const QString NonHHGNote = QStringLiteral(
    "If you have selected any non-HHG violations on the\n\rList page then you must deselect those violations.");
const QString IndividualNote = QStringLiteral(
    "If you have selected any violations on the List\n\rpage then you must deselect those violations.\n\r"
    "After deselecting you can then select Individual violations.");
const QString ExplainCulpability = QStringLiteral("You must explain the Culpability in the Memo section");
const QString ExplainOtherMatters = QStringLiteral("You must explain the Other Matters in the Memo section");
const QString PevoTableError = QStringLiteral("Unable to access main Pevo table.");
const QString InvalidReviewDate =
    QStringLiteral("The Review Date %1 is not a date.\n\rType it as MM/DD/YYYY (for example 02/29/2024), or clear it.");
} // namespace subjecttext

} // namespace pevo
