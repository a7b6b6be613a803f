#pragma once

// Field names of the case tables, for code that reads or writes them by name.
// PevoViol's fields "222" and "222Type" cannot be identifiers; they are Section222 and Section222Type here.

namespace pevo::fields::Pevo {
inline constexpr char REVKEY[] = "REVKEY";
inline constexpr char REVTYPE[] = "REVTYPE";
inline constexpr char CASETYPE[] = "CASETYPE";
inline constexpr char C_ORGCASETYPE[] = "C_ORGCASETYPE";
inline constexpr char NAME[] = "NAME";
inline constexpr char REVDATE[] = "REVDATE";
inline constexpr char CT_NUM[] = "CT_NUM";
inline constexpr char FED_NUM[] = "FED_NUM";
inline constexpr char FACTOR6[] = "FACTOR6";
inline constexpr char GOODFAITH[] = "GOODFAITH";
inline constexpr char MILETOT[] = "MILETOT";
inline constexpr char DR_TOTAL[] = "DR_TOTAL";
inline constexpr char SIZE[] = "SIZE";
inline constexpr char REVENUE[] = "REVENUE";
inline constexpr char HISTORYHM[] = "HISTORYHM";
inline constexpr char HISTORYS[] = "HISTORYS";
inline constexpr char SOURCE[] = "SOURCE";
inline constexpr char NOTE[] = "NOTE";
inline constexpr char PRIORCASE[] = "PRIORCASE";
inline constexpr char SCAS_H[] = "SCAS_H";
inline constexpr char SCAS_S[] = "SCAS_S";
inline constexpr char MAXFINE_S[] = "MAXFINE_S";
inline constexpr char MAXFINE_H[] = "MAXFINE_H";
inline constexpr char ADJGROSS_S[] = "ADJGROSS_S";
inline constexpr char CALC_FINE[] = "CALC_FINE";
inline constexpr char ASSESSED[] = "ASSESSED";
inline constexpr char DELETE[] = "DELETE";
inline constexpr char TAG[] = "TAG";
inline constexpr char BACKDATE[] = "BACKDATE";
inline constexpr char BACKTIME[] = "BACKTIME";
inline constexpr char RESERVED1[] = "RESERVED1";
inline constexpr char RESERVED2[] = "RESERVED2";
inline constexpr char RESERVED3[] = "RESERVED3";
inline constexpr char RESERVED4[] = "RESERVED4";
inline constexpr char RESERVED5[] = "RESERVED5";
inline constexpr char PROSCNUMB[] = "PROSCNUMB";
inline constexpr char PREDATORY[] = "PREDATORY";
inline constexpr char HistoryG[] = "HistoryG";
inline constexpr char PriorCase_G[] = "PriorCase_G";
inline constexpr char Scas_G[] = "Scas_G";
inline constexpr char MaxFine_G[] = "MaxFine_G";
inline constexpr char ADJGROSS_G[] = "ADJGROSS_G";
inline constexpr char ADJGROSS_H[] = "ADJGROSS_H";
inline constexpr char SINType[] = "SINType";
inline constexpr char GrUnknown[] = "GrUnknown";
inline constexpr char TRAILERS[] = "TRAILERS";
inline constexpr char HasOOS[] = "HasOOS";
inline constexpr char CULPABILITY[] = "CULPABILITY";
inline constexpr char SBREFA[] = "SBREFA";
inline constexpr char Unreduced[] = "Unreduced";
inline constexpr char ReduceMax[] = "ReduceMax";
} // namespace pevo::fields::Pevo

namespace pevo::fields::PevoViol {
inline constexpr char SECTION1_F[] = "SECTION1_F";
inline constexpr char SECTION2_F[] = "SECTION2_F";
inline constexpr char VIOLDSCV[] = "VIOLDSCV";
inline constexpr char VIOLCHKD[] = "VIOLCHKD";
inline constexpr char Record[] = "Record";
inline constexpr char DESCRIPTN[] = "DESCRIPTN";
inline constexpr char REVKEY[] = "REVKEY";
inline constexpr char VKEY[] = "VKEY";
inline constexpr char DRVHINVIOL[] = "DRVHINVIOL";
inline constexpr char DRVHCHKD[] = "DRVHCHKD";
inline constexpr char EXAMPLE[] = "EXAMPLE";
inline constexpr char VIOLTYPE[] = "VIOLTYPE";
inline constexpr char HISTORY[] = "HISTORY";
inline constexpr char ECONOMIC[] = "ECONOMIC";
inline constexpr char KNOWL_RULE[] = "KNOWL_RULE";
inline constexpr char KNOWL_ACT[] = "KNOWL_ACT";
inline constexpr char EXTENT[] = "EXTENT";
inline constexpr char GRAVITY_H_SN[] = "GRAVITY_H_SN";
inline constexpr char GRAVITY_SR[] = "GRAVITY_SR";
inline constexpr char COMPLETE[] = "COMPLETE";
inline constexpr char FINES[] = "FINES";
inline constexpr char DOCUMENTED[] = "DOCUMENTED";
inline constexpr char NORM_TYPE[] = "NORM_TYPE";
inline constexpr char FALSE_TYPE[] = "FALSE_TYPE";
inline constexpr char NDSCV[] = "NDSCV";
inline constexpr char BACKDATE[] = "BACKDATE";
inline constexpr char BACKTIME[] = "BACKTIME";
inline constexpr char TAG[] = "TAG";
inline constexpr char RESERVED3[] = "RESERVED3";
inline constexpr char RESERVED4[] = "RESERVED4";
inline constexpr char DateRange[] = "DateRange";
inline constexpr char HARM[] = "HARM";
inline constexpr char COMPENSATION[] = "COMPENSATION";
inline constexpr char GRAVITY_I[] = "GRAVITY_I";
inline constexpr char CRITICAL[] = "CRITICAL";
inline constexpr char RESERVED2[] = "RESERVED2";
inline constexpr char Gravity_Fatal[] = "Gravity_Fatal";
inline constexpr char FTCChecked[] = "FTCChecked";
inline constexpr char CIRCUMSTANCES[] = "CIRCUMSTANCES";
inline constexpr char Gravity[] = "Gravity";
inline constexpr char Section222[] = "222";
inline constexpr char MinFine[] = "MinFine";
inline constexpr char MaxFine[] = "MaxFine";
inline constexpr char Statutory[] = "Statutory";
inline constexpr char ViolNotes[] = "ViolNotes";
inline constexpr char InitFine[] = "InitFine";
inline constexpr char USC[] = "USC";
inline constexpr char USC2[] = "USC2";
inline constexpr char Zero[] = "Zero";
inline constexpr char PevoMin[] = "PevoMin";
inline constexpr char Section222Type[] = "222Type";
} // namespace pevo::fields::PevoViol

namespace pevo::fields::OverFlows {
inline constexpr char Revkey[] = "Revkey";
inline constexpr char PUnits[] = "PUnits";
inline constexpr char R1N[] = "R1N";
inline constexpr char R2N[] = "R2N";
inline constexpr char R3N[] = "R3N";
inline constexpr char R4I[] = "R4I";
inline constexpr char R5I[] = "R5I";
inline constexpr char R6I[] = "R6I";
inline constexpr char R7A[] = "R7A";
inline constexpr char R8A[] = "R8A";
inline constexpr char R9A[] = "R9A";
inline constexpr char R10D[] = "R10D";
inline constexpr char R11D[] = "R11D";
inline constexpr char R12M[] = "R12M";
inline constexpr char R12L[] = "R12L";
inline constexpr char R13L[] = "R13L";
inline constexpr char R15A[] = "R15A";
} // namespace pevo::fields::OverFlows
