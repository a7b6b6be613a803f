#include "schema/ReferenceFields.h"
#include "schema/SchemaRegistry.h"

namespace pevo::schema {

namespace {

// A scored-wording table: Score and Text, then any extra columns. A score is what a level is
// worth, not what names it: two levels may share one (a gravity level marked critical beside an
// unmarked one), so no criterion table has a unique key.
TableDef criterionTable(const QString& file, int textSize = 120, const QList<FieldDef>& extra = {})
{
    namespace C = fields::Criterion;
    QList<FieldDef> all{int16(C::Score), text(C::Text, textSize)};
    all << extra;
    return {file, all, {C::Score}, {}};
}

} // namespace

QList<TableDef> referenceTables()
{
    namespace US = fields::PevoViolUS;
    namespace USLU = fields::PevoViolUSLU;
    namespace Cat = fields::Pevoviocat;
    namespace Fines = fields::PevoFines;
    namespace HHG = fields::HHGCrit;
    namespace PC = fields::PevoCrit;
    namespace Norm = fields::PevoNormalize;
    namespace W = fields::PevoWeights;
    namespace GRC = fields::PevoGrossRevCap;
    // Catalogue of citable sections and its cross-reference of type codes.
    TableDef violUS{QStringLiteral("PevoViolUS.DB"),
                    {text(US::VKEY, 26, true), text(US::SECTION1, 20), text(US::SECTION2, 20), text(US::SHORTDSCPT, 63),
                     memo(US::DESCRIPTN), text(US::VCAT, 4), text(US::SAMPLE, 1), text(US::CRITICAL, 1),
                     text(US::USC, 1), text(US::USC2, 1)},
                    {US::VKEY},
                    {US::VKEY}};

    TableDef violUSLU{QStringLiteral("PevoViolUSLU.DB"),
                      {text(USLU::VKEY, 26, true), text(USLU::VCAT, 4), text(USLU::HHGCAT, 4), text(USLU::EMPCAT, 4),
                       text(USLU::SHORTDSCPT, 128), memo(USLU::DESCRIPTN), text(USLU::SECTION1, 20),
                       text(USLU::SECTION2, 20), text(USLU::SAMPLE, 1), text(USLU::CRITICAL, 1)},
                      {USLU::VKEY},
                      {USLU::VKEY}};

    // Violation types and the penalty amounts by type.
    TableDef violCat{QStringLiteral("Pevoviocat.DB"),
                     {text(Cat::VIOLTYPE, 4, true), text(Cat::CASETYPE, 1), text(Cat::DESCRIPTION, 40),
                      logical(Cat::MinFine), logical(Cat::EgregiousHOS), logical(Cat::Single), logical(Cat::HMSevere)},
                     {Cat::VIOLTYPE},
                     {Cat::VIOLTYPE}};

    TableDef fines{
        QStringLiteral("PevoFines.db"),
        {text(Fines::ViolType, 4, true), text(Fines::Kind, 6, true), text(Fines::Limit, 1, true), money(Fines::Money)},
        {Fines::ViolType, Fines::Kind, Fines::Limit},
        {Fines::ViolType, Fines::Kind, Fines::Limit}};

    // Criterion tables.
    TableDef gravity = criterionTable(QStringLiteral("GravityLU.DB"), 120, {text(fields::GravityLU::critical, 1)});
    TableDef hhgCrit{QStringLiteral("HHGCrit.DB"),
                     {text(HHG::CaseType, 1), text(HHG::Criterion, 1), int16(HHG::Score), text(HHG::Text, 160)},
                     {HHG::Criterion, HHG::Score},
                     {}};
    TableDef pevoCrit{QStringLiteral("PevoCrit.DB"),
                      {text(PC::CaseType, 1), text(PC::Category, 1), text(PC::Text, 140), int16(PC::Score)},
                      {PC::CaseType, PC::Category, PC::Score},
                      {}};

    // Opened with the others; their rows are not read.
    TableDef normalize{QStringLiteral("PevoNormalize.DB"),
                       {text(Norm::NORM_TYPE, 1), text(Norm::DESCRIPTION, 40), flt(Norm::FACTOR)},
                       {Norm::NORM_TYPE},
                       {Norm::NORM_TYPE}};
    TableDef weights{
        QStringLiteral("PevoWeights.DB"), {text(W::CRITERION, 20), flt(W::WEIGHT)}, {W::CRITERION}, {W::CRITERION}};
    TableDef predator = criterionTable(QStringLiteral("PredatorScore.DB"));
    TableDef grossRevCap{QStringLiteral("PevoGrossRevCap.DB"),
                         {text(GRC::GR_BREAK, 2), int32(GRC::GROSS_REVENUE), flt(GRC::ENFORCE_1_PERCENT),
                          flt(GRC::ENFORCE_2_PERCENT), flt(GRC::ENFORCE_3_PERCENT)},
                         {GRC::GR_BREAK},
                         {GRC::GR_BREAK}};

    return {violUS,
            violUSLU,
            violCat,
            fines,
            criterionTable(QStringLiteral("HistoryLU.DB"), 120, {flt(fields::HistoryLU::EmpCap)}),
            criterionTable(QStringLiteral("CulpabilityLU.DB")),
            criterionTable(QStringLiteral("OtherMattersLU.DB")),
            criterionTable(QStringLiteral("CircumstancesLU.DB")),
            criterionTable(QStringLiteral("CircumstancesHHGLU.DB")),
            gravity,
            hhgCrit,
            criterionTable(QStringLiteral("ExtentLU.DB")),
            criterionTable(QStringLiteral("SINType.db")),
            pevoCrit,
            normalize,
            weights,
            predator,
            grossRevCap};
}

} // namespace pevo::schema
