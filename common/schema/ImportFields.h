#pragma once

// Field names of the import table, for code that reads or writes it by name.
// TolvoViols' field "222" cannot be an identifier; it is Section222 here.

namespace pevo::fields::TolvoViols {
inline constexpr char REVKEY[] = "REVKEY";
inline constexpr char FEDSTATE[] = "FEDSTATE";
inline constexpr char VKEY[] = "VKEY";
inline constexpr char SOURCE[] = "SOURCE";
inline constexpr char INC[] = "INC";
inline constexpr char USE[] = "USE";
inline constexpr char SECTION1_F[] = "SECTION1_F";
inline constexpr char SECTION2_F[] = "SECTION2_F";
inline constexpr char VIOLDSCV[] = "VIOLDSCV";
inline constexpr char VIOLCHKD[] = "VIOLCHKD";
inline constexpr char NDSCV[] = "NDSCV";
inline constexpr char DRVHINVIOL[] = "DRVHINVIOL";
inline constexpr char DRVHCHKD[] = "DRVHCHKD";
inline constexpr char DESCRIPTN[] = "DESCRIPTN";
inline constexpr char EXAMPLE[] = "EXAMPLE";
inline constexpr char RESERVED1[] = "RESERVED1";
inline constexpr char RESERVED2[] = "RESERVED2";
inline constexpr char RESERVED3[] = "RESERVED3";
inline constexpr char RESERVED4[] = "RESERVED4";
inline constexpr char RESERVED5[] = "RESERVED5";
inline constexpr char Section222[] = "222";
} // namespace pevo::fields::TolvoViols
