#pragma once

// Letters stored in the case tables: Pevo's REVTYPE (the review type) and CASETYPE (the case
// type), and the violation category, the first letter of PevoViol's VIOLTYPE.

namespace pevo::codes::ReviewType {
inline constexpr char Investigation[] = "C";
inline constexpr char InvestigationCTFR[] = "G";
inline constexpr char InvestigationSCR[] = "J";
inline constexpr char CTFR[] = "F";
inline constexpr char SCR[] = "N";
inline constexpr char SingleIncident[] = "R";
inline constexpr char ShipperOnly[] = "H";
inline constexpr char Individual[] = "E";
inline constexpr char Imported[] = "X"; // brought in by an import, offered by no button
// In the order of the Subject page's buttons.
inline constexpr char Buttons[] = "CGJFNRHE";
} // namespace pevo::codes::ReviewType

namespace pevo::codes::CaseType {
inline constexpr char Brevan[] = "F";
inline constexpr char HM[] = "H";
inline constexpr char HMBrevan[] = "B";
inline constexpr char HHG[] = "G";
inline constexpr char HHGBrevan[] = "X";
inline constexpr char Individual[] = "E";
inline constexpr char All[] = "A";
inline constexpr char BrevanRule[] = "S"; // Brevan as the violation deletion rules name it
// In the order of the Subject page's buttons.
inline constexpr char Buttons[] = "FHBGXEA";
} // namespace pevo::codes::CaseType

namespace pevo::codes::Category {
inline constexpr char HazardousMaterials[] = "H";
inline constexpr char SafetyRecords[] = "R";
inline constexpr char Safety[] = "N";
inline constexpr char SafetyOperations[] = "O";
inline constexpr char HouseholdGoods[] = "G";
inline constexpr char Individual[] = "E";
} // namespace pevo::codes::Category
