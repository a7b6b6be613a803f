#include "schema/SchemaRegistry.h"

namespace pevo::schema {

namespace {

// A scored-wording table: Score and Text, then any extra columns. A score is what a level is
// worth, not what names it: two levels may share one (a gravity level marked critical beside an
// unmarked one), so no criterion table has a unique key.
TableDef criterionTable(const QString& file, int textSize = 120, const QList<FieldDef>& extra = {})
{
    QList<FieldDef> fields{int16("Score"), text("Text", textSize)};
    fields << extra;
    return {file, fields, {QStringLiteral("Score")}, {}};
}

} // namespace

QList<TableDef> referenceTables()
{
    // Catalogue of citable sections and its cross-reference of type codes.
    TableDef violUS{QStringLiteral("PevoViolUS.DB"),
        {text("VKEY", 26, true), text("SECTION1", 20), text("SECTION2", 20), text("SHORTDSCPT", 63),
         memo("DESCRIPTN"), text("VCAT", 4), text("SAMPLE", 1), text("CRITICAL", 1), text("USC", 1),
         text("USC2", 1)},
        {QStringLiteral("VKEY")},
        {QStringLiteral("VKEY")}};

    TableDef violUSLU{QStringLiteral("PevoViolUSLU.DB"),
        {text("VKEY", 26, true), text("VCAT", 4), text("HHGCAT", 4), text("EMPCAT", 4), text("SHORTDSCPT", 128),
         memo("DESCRIPTN"), text("SECTION1", 20), text("SECTION2", 20), text("SAMPLE", 1), text("CRITICAL", 1)},
        {QStringLiteral("VKEY")},
        {QStringLiteral("VKEY")}};

    // Violation types and the penalty amounts by type.
    TableDef violCat{QStringLiteral("Pevoviocat.DB"),
        {text("VIOLTYPE", 4, true), text("CASETYPE", 1), text("DESCRIPTION", 40), logical("MinFine"),
         logical("EgregiousHOS"), logical("Single"), logical("HMSevere")},
        {QStringLiteral("VIOLTYPE")},
        {QStringLiteral("VIOLTYPE")}};

    TableDef fines{QStringLiteral("PevoFines.db"),
        {text("ViolType", 4, true), text("Kind", 6, true), text("Limit", 1, true), money("Money")},
        {QStringLiteral("ViolType"), QStringLiteral("Kind"), QStringLiteral("Limit")},
        {QStringLiteral("ViolType"), QStringLiteral("Kind"), QStringLiteral("Limit")}};

    // Criterion tables.
    TableDef gravity = criterionTable(QStringLiteral("GravityLU.DB"), 120, {text("critical", 1)});
    TableDef hhgCrit{QStringLiteral("HHGCrit.DB"),
        {text("CaseType", 1), text("Criterion", 1), int16("Score"), text("Text", 160)},
        {QStringLiteral("Criterion"), QStringLiteral("Score")},
        {}};
    TableDef pevoCrit{QStringLiteral("PevoCrit.DB"),
        {text("CaseType", 1), text("Category", 1), text("Text", 140), int16("Score")},
        {QStringLiteral("CaseType"), QStringLiteral("Category"), QStringLiteral("Score")},
        {}};

    // Opened with the others; their rows are not read.
    TableDef normalize{QStringLiteral("PevoNormalize.DB"),
        {text("NORM_TYPE", 1), text("DESCRIPTION", 40), flt("FACTOR")},
        {QStringLiteral("NORM_TYPE")},
        {QStringLiteral("NORM_TYPE")}};
    TableDef weights{QStringLiteral("PevoWeights.DB"),
        {text("CRITERION", 20), flt("WEIGHT")},
        {QStringLiteral("CRITERION")},
        {QStringLiteral("CRITERION")}};
    TableDef predator = criterionTable(QStringLiteral("PredatorScore.DB"));
    TableDef grossRevCap{QStringLiteral("PevoGrossRevCap.DB"),
        {text("GR_BREAK", 2), int32("GROSS_REVENUE"), flt("ENFORCE_1_PERCENT"), flt("ENFORCE_2_PERCENT"),
         flt("ENFORCE_3_PERCENT")},
        {QStringLiteral("GR_BREAK")},
        {QStringLiteral("GR_BREAK")}};

    return {violUS,
            violUSLU,
            violCat,
            fines,
            criterionTable(QStringLiteral("HistoryLU.DB"), 120, {flt("EmpCap")}),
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
