#include "schema/CaseFields.h"
#include "schema/SchemaRegistry.h"

namespace pevo::schema {

// Fields unquoted, so that each home folds them to its own spelling (the server's is lower case).
const QString kBlankViolationKey =
    QStringLiteral("trim(coalesce(%1, ''), ' ' || char(9, 10, 11, 12, 13)) = ''").arg(fields::PevoViol::VKEY);
const QString kUnsetReductionChoice = QStringLiteral("coalesce(%1, '') = ''").arg(fields::Pevo::RESERVED4);

QList<TableDef> caseTables()
{
    namespace P = fields::Pevo;
    namespace V = fields::PevoViol;
    namespace O = fields::OverFlows;
    TableDef pevo{QStringLiteral("Pevo.DB"),
                  {text(P::REVKEY, 13, true),
                   text(P::REVTYPE, 1),
                   text(P::CASETYPE, 1),
                   text(P::C_ORGCASETYPE, 1),
                   text(P::NAME, 120, true),
                   date(P::REVDATE),
                   text(P::CT_NUM, 8),
                   text(P::FED_NUM, 7),
                   int16(P::FACTOR6),
                   int16(P::GOODFAITH),
                   flt(P::MILETOT),
                   int32(P::DR_TOTAL),
                   int16(P::SIZE),
                   flt(P::REVENUE),
                   int16(P::HISTORYHM),
                   int16(P::HISTORYS),
                   text(P::SOURCE, 1),
                   memo(P::NOTE),
                   int16(P::PRIORCASE),
                   int16(P::SCAS_H),
                   int16(P::SCAS_S),
                   int32(P::MAXFINE_S),
                   int32(P::MAXFINE_H),
                   int64(P::ADJGROSS_S),
                   int64(P::CALC_FINE),
                   money(P::ASSESSED),
                   text(P::DELETE, 1),
                   text(P::TAG, 1),
                   date(P::BACKDATE),
                   text(P::BACKTIME, 5),
                   int32(P::RESERVED1),
                   flt(P::RESERVED2),
                   text(P::RESERVED3, 36),
                   text(P::RESERVED4, 1),
                   autoinc(P::RESERVED5),
                   text(P::PROSCNUMB, 24),
                   int16(P::PREDATORY),
                   int16(P::HistoryG),
                   int16(P::PriorCase_G),
                   int16(P::Scas_G),
                   int32(P::MaxFine_G),
                   int32(P::ADJGROSS_G),
                   int32(P::ADJGROSS_H),
                   int16(P::SINType),
                   logical(P::GrUnknown),
                   int32(P::TRAILERS),
                   logical(P::HasOOS),
                   int16(P::CULPABILITY),
                   logical(P::SBREFA),
                   int64(P::Unreduced),
                   int64(P::ReduceMax)},
                  {P::REVKEY},
                  {P::REVKEY}};

    TableDef viol{QStringLiteral("PevoViol.DB"),
                  {text(V::SECTION1_F, 20),   text(V::SECTION2_F, 20), int16(V::VIOLDSCV),
                   int16(V::VIOLCHKD),        autoinc(V::Record),      memo(V::DESCRIPTN),
                   text(V::REVKEY, 13, true), text(V::VKEY, 26),       int16(V::DRVHINVIOL),
                   int16(V::DRVHCHKD),        memo(V::EXAMPLE),        text(V::VIOLTYPE, 4),
                   int16(V::HISTORY),         int16(V::ECONOMIC),      int16(V::KNOWL_RULE),
                   int16(V::KNOWL_ACT),       int16(V::EXTENT),        int16(V::GRAVITY_H_SN),
                   int16(V::GRAVITY_SR),      text(V::COMPLETE, 1),    money(V::FINES),
                   int16(V::DOCUMENTED),      text(V::NORM_TYPE, 1),   text(V::FALSE_TYPE, 1),
                   int16(V::NDSCV),           date(V::BACKDATE),       text(V::BACKTIME, 5),
                   text(V::TAG, 1),           text(V::RESERVED3, 36),  text(V::RESERVED4, 1),
                   text(V::DateRange, 36),    int16(V::HARM),          int16(V::COMPENSATION),
                   int16(V::GRAVITY_I),       text(V::CRITICAL, 1),    flt(V::RESERVED2),
                   text(V::Gravity_Fatal, 1), logical(V::FTCChecked),  int16(V::CIRCUMSTANCES),
                   int16(V::Gravity),         logical(V::Section222),  flt(V::MinFine),
                   flt(V::MaxFine),           logical(V::Statutory),   memo(V::ViolNotes),
                   int32(V::InitFine),        text(V::USC, 1),         text(V::USC2, 1),
                   logical(V::Zero),          flt(V::PevoMin),         text(V::Section222Type, 25)},
                  {V::REVKEY, V::VKEY, V::Record},
                  {}};

    TableDef overflow{QStringLiteral("OverFlows.db"),
                      {text(O::Revkey, 13), int32(O::PUnits), flt(O::R1N), flt(O::R2N), flt(O::R3N), int32(O::R4I),
                       int32(O::R5I), int32(O::R6I), text(O::R7A, 60), text(O::R8A, 60), text(O::R9A, 60),
                       date(O::R10D), date(O::R11D), memo(O::R12M), logical(O::R12L), logical(O::R13L),
                       text(O::R15A, 3)},
                      {O::Revkey},
                      {}};

    pevo.conditionIndexes = {{QStringLiteral("Pevo_unset_reduction"), P::REVKEY, kUnsetReductionChoice}};
    viol.conditionIndexes = {{QStringLiteral("PevoViol_blank_key"), V::Record, kBlankViolationKey}};
    return {pevo, viol, overflow};
}

// The violation total is calculated, never stored; it is declared on the dataset.
// ADJGROSS_S, CALC_FINE, Unreduced and ReduceMax are wider than the old whole-number fields: a
// revenue of $65,000,000,000 or 9,999 counts of a large penalty go past 32 bits.

} // namespace pevo::schema
