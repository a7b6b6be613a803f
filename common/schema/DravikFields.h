#pragma once

// Field names of the inspection store's tables, as the inspection system names them. A load of a
// review is told apart by (REVKEY, LoadDate, LoadTime); every table of a load carries all three.

namespace pevo::fields::DravikReview {
inline constexpr char REVKEY[] = "REVKEY";
inline constexpr char NAME_[] = "NAME_";
inline constexpr char FED_NUM[] = "FED_NUM";
inline constexpr char PROSCNUMB[] = "PROSCNUMB";
inline constexpr char REVDATE[] = "REVDATE";
inline constexpr char MILETOT[] = "MILETOT";
inline constexpr char REVTYPE[] = "REVTYPE";
inline constexpr char INCLUDE_SCR[] = "INCLUDE_SCR";
inline constexpr char FACTOR6[] = "FACTOR6";
inline constexpr char REVENUE[] = "REVENUE";
inline constexpr char DR_TOTAL[] = "DR_TOTAL";
inline constexpr char LoadDate[] = "LoadDate";
inline constexpr char LoadTime[] = "LoadTime";
} // namespace pevo::fields::DravikReview

namespace pevo::fields::DravikViol {
inline constexpr char revkey[] = "revkey";
inline constexpr char loaddate[] = "loaddate";
inline constexpr char loadtime[] = "loadtime";
inline constexpr char Source[] = "Source";
inline constexpr char FEDSTATE[] = "FEDSTATE";
inline constexpr char Section1_F[] = "Section1_F";
inline constexpr char Section2_F[] = "Section2_F";
inline constexpr char Section1_S[] = "Section1_S";
inline constexpr char Section2_S[] = "Section2_S";
inline constexpr char VKey[] = "VKey";
inline constexpr char VKey2[] = "VKey2";
inline constexpr char Example[] = "Example";
inline constexpr char ViolDscv[] = "ViolDscv";
inline constexpr char ViolChkd[] = "ViolChkd";
inline constexpr char DrvhInViol[] = "DrvhInViol";
inline constexpr char DrvhChkd[] = "DrvhChkd";
inline constexpr char Descriptn[] = "Descriptn";
inline constexpr char s222[] = "s222";
} // namespace pevo::fields::DravikViol

namespace pevo::fields::DravikCtfr {
inline constexpr char CT_NUM[] = "CT_NUM";
inline constexpr char revkey[] = "revkey";
inline constexpr char loaddate[] = "loaddate";
inline constexpr char loadtime[] = "loadtime";
} // namespace pevo::fields::DravikCtfr

namespace pevo::fields::DravikVehicle {
inline constexpr char Revkey[] = "Revkey";
inline constexpr char loaddate[] = "loaddate";
inline constexpr char loadtime[] = "loadtime";
inline constexpr char owned[] = "owned";
inline constexpr char term_leased[] = "term_leased";
inline constexpr char trip_leased[] = "trip_leased";
inline constexpr char Key_Vehicle_type[] = "Key_Vehicle_type";
} // namespace pevo::fields::DravikVehicle

namespace pevo::fields::DravikVehicleType {
inline constexpr char Key_Vehicle_type[] = "Key_Vehicle_type";
inline constexpr char Power_unit[] = "Power_unit";
} // namespace pevo::fields::DravikVehicleType

// The file each load came from, told apart by its content: a changed file with the date and time
// of an earlier load is another load.
namespace pevo::fields::DravikLoadFile {
inline constexpr char REVKEY[] = "REVKEY";
inline constexpr char LoadDate[] = "LoadDate";
inline constexpr char LoadTime[] = "LoadTime";
inline constexpr char Digest[] = "Digest";
} // namespace pevo::fields::DravikLoadFile
