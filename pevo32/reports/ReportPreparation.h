#pragma once

namespace pevo {

class TfdmPevo;

// Rebuilds the open assessment's rows of RepMain2.DB and RepViols2.DB from the case tables and
// the calculation that has just run, and records in OverFlows.db (R7A) the version that printed
// it. The assessment's previous report rows are replaced in one all-or-nothing change: when a
// step fails the error is passed on and the tables keep what they held before.
// Needs the assessment record current in the data module's tPevo and CurrentRevKey set.
void PrepareReportTables(TfdmPevo& dm);

// The print command's preparation: the fine calculation (saved on its own), then the report
// tables; an error of the second step says that the calculation was saved.
void PrepareReportData(TfdmPevo& dm);

} // namespace pevo
