#include "schema/SchemaRegistry.h"

namespace pevo::schema {

const QString kBlankViolationKey = QStringLiteral("trim(coalesce(\"VKEY\", ''), ' ' || char(9, 10, 11, 12, 13)) = ''");
const QString kUnsetReductionChoice = QStringLiteral("coalesce(\"RESERVED4\", '') = ''");

QList<TableDef> caseTables()
{
    TableDef pevo{QStringLiteral("Pevo.DB"),
        {text("REVKEY", 13, true), text("REVTYPE", 1), text("CASETYPE", 1), text("C_ORGCASETYPE", 1),
         text("NAME", 120, true), date("REVDATE"), text("CT_NUM", 8), text("FED_NUM", 7), int16("FACTOR6"),
         int16("GOODFAITH"), flt("MILETOT"), int32("DR_TOTAL"), int16("SIZE"), flt("REVENUE"),
         int16("HISTORYHM"), int16("HISTORYS"), text("SOURCE", 1), memo("NOTE"), int16("PRIORCASE"),
         int16("SCAS_H"), int16("SCAS_S"), int32("MAXFINE_S"), int32("MAXFINE_H"), int64("ADJGROSS_S"),
         int64("CALC_FINE"), money("ASSESSED"), text("DELETE", 1), text("TAG", 1), date("BACKDATE"),
         text("BACKTIME", 5), int32("RESERVED1"), flt("RESERVED2"), text("RESERVED3", 36),
         text("RESERVED4", 1), autoinc("RESERVED5"), text("PROSCNUMB", 24), int16("PREDATORY"),
         int16("HistoryG"), int16("PriorCase_G"), int16("Scas_G"), int32("MaxFine_G"), int32("ADJGROSS_G"),
         int32("ADJGROSS_H"), int16("SINType"), logical("GrUnknown"), int32("TRAILERS"), logical("HasOOS"),
         int16("CULPABILITY"), logical("SBREFA"), int64("Unreduced"), int64("ReduceMax")},
        {QStringLiteral("REVKEY")},
        {QStringLiteral("REVKEY")}};

    TableDef viol{QStringLiteral("PevoViol.DB"),
        {text("SECTION1_F", 20), text("SECTION2_F", 20), int16("VIOLDSCV"), int16("VIOLCHKD"),
         autoinc("Record"), memo("DESCRIPTN"), text("REVKEY", 13, true), text("VKEY", 26),
         int16("DRVHINVIOL"), int16("DRVHCHKD"), memo("EXAMPLE"), text("VIOLTYPE", 4), int16("HISTORY"),
         int16("ECONOMIC"), int16("KNOWL_RULE"), int16("KNOWL_ACT"), int16("EXTENT"), int16("GRAVITY_H_SN"),
         int16("GRAVITY_SR"), text("COMPLETE", 1), money("FINES"), int16("DOCUMENTED"), text("NORM_TYPE", 1),
         text("FALSE_TYPE", 1), int16("NDSCV"), date("BACKDATE"), text("BACKTIME", 5), text("TAG", 1),
         text("RESERVED3", 36), text("RESERVED4", 1), text("DateRange", 36), int16("HARM"),
         int16("COMPENSATION"), int16("GRAVITY_I"), text("CRITICAL", 1), flt("RESERVED2"),
         text("Gravity_Fatal", 1), logical("FTCChecked"), int16("CIRCUMSTANCES"), int16("Gravity"),
         logical("222"), flt("MinFine"), flt("MaxFine"), logical("Statutory"), memo("ViolNotes"),
         int32("InitFine"), text("USC", 1), text("USC2", 1), logical("Zero"), flt("PevoMin"),
         text("222Type", 25)},
        {QStringLiteral("REVKEY"), QStringLiteral("VKEY"), QStringLiteral("Record")},
        {}};

    TableDef overflow{QStringLiteral("OverFlows.db"),
        {text("Revkey", 13), int32("PUnits"), flt("R1N"), flt("R2N"), flt("R3N"), int32("R4I"), int32("R5I"),
         int32("R6I"), text("R7A", 60), text("R8A", 60), text("R9A", 60), date("R10D"), date("R11D"),
         memo("R12M"), logical("R12L"), logical("R13L"), text("R15A", 3)},
        {QStringLiteral("Revkey")},
        {}};

    pevo.conditionIndexes = {{QStringLiteral("Pevo_unset_reduction"), QStringLiteral("REVKEY"), kUnsetReductionChoice}};
    viol.conditionIndexes = {{QStringLiteral("PevoViol_blank_key"), QStringLiteral("Record"), kBlankViolationKey}};
    return {pevo, viol, overflow};
}

// The violation total is calculated, never stored; it is declared on the dataset.
// ADJGROSS_S, CALC_FINE, Unreduced and ReduceMax are wider than the old whole-number fields: a
// revenue of $65,000,000,000 or 9,999 counts of a large penalty go past 32 bits.

} // namespace pevo::schema
