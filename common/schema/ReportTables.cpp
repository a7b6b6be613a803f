#include "schema/ReportFields.h"
#include "schema/SchemaRegistry.h"

namespace pevo::schema {

QList<TableDef> reportTables()
{
    namespace M = fields::RepMain2;
    namespace V = fields::RepViols2;
    // AssPenalty_S is wider than the 8 characters of old files, so a total of a million dollars
    // or more is stored whole instead of cut to "$1,000,0".
    TableDef main{QStringLiteral("RepMain2.DB"),
        {text(M::Revkey, 13, true), text(M::HorSorBoth, 1), text(M::RevDate, 10), text(M::Name, 120),
         text(M::Casenum, 24), text(M::G_Revenue, 15), text(M::CaseType, 12), text(M::Prior, 6),
         text(M::HMHistory, 140), text(M::G_Faith, 3), text(M::SafeHistory, 120), text(M::NrvNum, 10),
         text(M::F6Rating, 15), text(M::Drivers, 7), text(M::PUnits, 10), text(M::Mileage, 15), text(M::CtNum, 8),
         text(M::SCAS_S, 4), text(M::MFP_S, 10), text(M::MFPCap_S, 10), text(M::ADJ_G_Revenue_S, 16),
         text(M::GrossRevCap_S, 16), text(M::ABCap_S, 10), text(M::RecPenalty_S, 52), text(M::AssPenalty_S, 16),
         text(M::InRange_S, 3),
         text(M::SCAS_H, 4), text(M::MFP_H, 10), text(M::MFPCap_H, 10), text(M::ADJ_G_Revenue_H, 16),
         text(M::GrossRevCap_H, 16), text(M::ABCap_H, 10), text(M::RecPenalty_H, 52), text(M::AssPenalty_H, 8),
         text(M::InRange_H, 3),
         text(M::SCAS_B, 4), text(M::MFP_B, 10), text(M::MFPCap_B, 10), text(M::ADJ_G_Revenue_B, 16),
         text(M::GrossRevCap_B, 16), text(M::ABCap_B, 10), text(M::RecPenalty_B, 52), text(M::AssPenalty_B, 8),
         text(M::InRange_B, 3),
         memo(M::Note), logical(M::Changed), text(M::Predatory, 4), text(M::Prior_G, 2), int32(M::TRAILERS),
         logical(M::HasOOS), text(M::CaseType2, 65), text(M::PevoVersion, 12), logical(M::GrUnknown),
         int32(M::ScoreCulpability), logical(M::SBREFA), int64(M::Unreduced), int64(M::ReduceMax),
         flt(M::SBREFA_Factor), text(M::TextHistory, 120), text(M::TextCulpability, 120),
         text(M::TextOtherMatters, 120), int32(M::ScoreHistory), int32(M::ScoreOtherMatters), memo(M::FormulaText),
         memo(M::CriteriaText), memo(M::SubjectText), memo(M::ViolationsText)},
        {QString::fromLatin1(M::Revkey)},
        {QString::fromLatin1(M::Revkey)}};

    TableDef viols{QStringLiteral("RepViols2.DB"),
        {text(V::REVKEY, 13, true), text(V::ViolGroup, 17), text(V::VKEY, 26), text(V::SECTION1_F, 20),
         text(V::SECTION2_F, 20), text(V::RecFine, 10), text(V::DOCUMENTED, 5), text(V::DocFine, 10),
         text(V::HISTORY, 140), text(V::EXTENT, 4), text(V::Special, 80), text(V::GRAVITY, 110),
         text(V::KNOWL_ACT, 75), text(V::KNOWL_RULE, 75), text(V::ECONOMIC, 100), memo(V::DESCRIPTN),
         text(V::Category, 35), text(V::VIOLCHKD, 6), text(V::VIOLDSCV, 6), text(V::NDSCV, 5), text(V::VIOLTYPE, 4),
         text(V::HARM, 180), text(V::COMPENSATION, 180), logical(V::Section222), memo(V::ViolNotes), flt(V::PevoMin),
         flt(V::MinFine), flt(V::MaxFine), logical(V::Statutory), text(V::CIRCUMSTANCES, 180), int32(V::ScoreHarm),
         int32(V::ScoreComp), int32(V::ScoreCircum), int32(V::ScoreGravity), int32(V::ScoreExtent),
         logical(V::Gravity_Fatal), flt(V::CapReg), text(V::CriteriaScore, 4), int32(V::InitFine),
         memo(V::CalculationText), logical(V::Reduced), logical(V::Zero)},
        {QString::fromLatin1(V::REVKEY), QString::fromLatin1(V::ViolGroup), QString::fromLatin1(V::VKEY)},
        {QString::fromLatin1(V::REVKEY), QString::fromLatin1(V::VKEY)}};
    viols.secondaryIndexes = {{QStringLiteral("Section1_Group"),
                               {QString::fromLatin1(V::ViolGroup), QString::fromLatin1(V::SECTION1_F)}, true}};

    return {main, viols};
}

} // namespace pevo::schema
