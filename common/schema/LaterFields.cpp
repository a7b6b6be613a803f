#include "schema/LaterFields.h"

namespace pevo::schema {

namespace {

FieldDescription field(const char* name, quint16 type, qint16 size = 0)
{
    return {QString::fromLatin1(name), type, 0, size, 0};
}

} // namespace

const QList<LaterFields>& laterFields()
{
    using namespace fieldcode;
    static const QList<LaterFields> tables{
        {QStringLiteral("PevoViol.DB"), {field("DateRange", Text, 36),    field("Harm", Short),
                                         field("Compensation", Short),    field("Gravity_I", Short),
                                         field("Gravity_Fatal", Text, 1), field("Critical", Text, 1),
                                         field("FTCChecked", Logical, 1), field("Circumstances", Short),
                                         field("Gravity", Short),         field("222", Logical, 1),
                                         field("MinFine", Number),        field("MaxFine", Number),
                                         field("PevoMin", Number),        field("Statutory", Logical, 1),
                                         field("Zero", Logical, 1),       field("ViolNotes", LargeObject, 1),
                                         field("InitFine", Long),         field("USC", Text, 1),
                                         field("USC2", Text, 1),          field("222Type", Text, 25)}},
        {QStringLiteral("Pevo.DB"),
         {field("Predatory", Short), field("SINType", Short), field("HistoryG", Short), field("PriorCase_G", Short),
          field("Scas_G", Short), field("MaxFine_G", Long), field("ADJGROSS_G", Long), field("ADJGROSS_H", Long),
          field("TRAILERS", Long), field("HasOOS", Logical, 1), field("GrUnknown", Logical, 1),
          field("Culpability", Short), field("SBREFA", Logical, 1), field("UnReduced", Long),
          field("ReduceMax", Long)}},
        {QStringLiteral("RepMain2.DB"),
         {field("Prior_G", Text, 2), field("HasOOS", Logical, 1), field("TRAILERS", Long)}},
        {QStringLiteral("RepViols2.DB"), {field("222", Logical)}},
        {QStringLiteral("TolvoViols.DB"), {field("222", Logical)}},
    };
    return tables;
}

} // namespace pevo::schema
