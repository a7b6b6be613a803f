#include "schema/SchemaRegistry.h"

namespace pevo::schema {

QList<TableDef> reportTables()
{
    TableDef main{QStringLiteral("RepMain2.DB"),
        {text("Revkey", 13, true), text("HorSorBoth", 1), text("RevDate", 10), text("Name", 120),
         text("Casenum", 24), text("G_Revenue", 15), text("CaseType", 12), text("Prior", 6),
         text("HMHistory", 140), text("G_Faith", 3), text("SafeHistory", 120), text("NrvNum", 10),
         text("F6Rating", 15), text("Drivers", 7), text("PUnits", 10), text("Mileage", 15), text("CtNum", 8),
         text("SCAS_S", 4), text("MFP_S", 10), text("MFPCap_S", 10), text("ADJ_G_Revenue_S", 16),
         text("GrossRevCap_S", 16), text("ABCap_S", 10), text("RecPenalty_S", 52), text("AssPenalty_S", 8),
         text("InRange_S", 3),
         text("SCAS_H", 4), text("MFP_H", 10), text("MFPCap_H", 10), text("ADJ_G_Revenue_H", 16),
         text("GrossRevCap_H", 16), text("ABCap_H", 10), text("RecPenalty_H", 52), text("AssPenalty_H", 8),
         text("InRange_H", 3),
         text("SCAS_B", 4), text("MFP_B", 10), text("MFPCap_B", 10), text("ADJ_G_Revenue_B", 16),
         text("GrossRevCap_B", 16), text("ABCap_B", 10), text("RecPenalty_B", 52), text("AssPenalty_B", 8),
         text("InRange_B", 3),
         memo("Note"), logical("Changed"), text("Predatory", 4), text("Prior_G", 2), int32("TRAILERS"),
         logical("HasOOS"), text("CaseType2", 65), text("PevoVersion", 12), logical("GrUnknown"),
         int32("ScoreCulpability"), logical("SBREFA"), int64("Unreduced"), int64("ReduceMax"),
         flt("SBREFA_Factor"), text("TextHistory", 120), text("TextCulpability", 120),
         text("TextOtherMatters", 120), int32("ScoreHistory"), int32("ScoreOtherMatters"), memo("FormulaText"),
         memo("CriteriaText"), memo("SubjectText"), memo("ViolationsText")},
        {QStringLiteral("Revkey")},
        {QStringLiteral("Revkey")}};

    TableDef viols{QStringLiteral("RepViols2.DB"),
        {text("REVKEY", 13, true), text("ViolGroup", 17), text("VKEY", 26), text("SECTION1_F", 20),
         text("SECTION2_F", 20), text("RecFine", 10), text("DOCUMENTED", 5), text("DocFine", 10),
         text("HISTORY", 140), text("EXTENT", 4), text("Special", 80), text("GRAVITY", 110),
         text("KNOWL_ACT", 75), text("KNOWL_RULE", 75), text("ECONOMIC", 100), memo("DESCRIPTN"),
         text("Category", 35), text("VIOLCHKD", 6), text("VIOLDSCV", 6), text("NDSCV", 5), text("VIOLTYPE", 4),
         text("HARM", 180), text("COMPENSATION", 180), logical("222"), memo("ViolNotes"), flt("PevoMin"),
         flt("MinFine"), flt("MaxFine"), logical("Statutory"), text("CIRCUMSTANCES", 180), int32("ScoreHarm"),
         int32("ScoreComp"), int32("ScoreCircum"), int32("ScoreGravity"), int32("ScoreExtent"),
         logical("Gravity_Fatal"), flt("CapReg"), text("CriteriaScore", 4), int32("InitFine"),
         memo("CalculationText"), logical("Reduced"), logical("Zero")},
        {QStringLiteral("REVKEY"), QStringLiteral("ViolGroup"), QStringLiteral("VKEY")},
        {QStringLiteral("REVKEY"), QStringLiteral("VKEY")}};

    return {main, viols};
}

} // namespace pevo::schema
