#include "schema/DravikFields.h"
#include "schema/SchemaRegistry.h"

namespace pevo::schema {

QList<TableDef> dravikTables()
{
    namespace R = fields::DravikReview;
    namespace V = fields::DravikViol;
    namespace C = fields::DravikCtfr;
    namespace D = fields::DravikVehicle;
    namespace Y = fields::DravikVehicleType;
    namespace F = fields::DravikLoadFile;
    const auto store = [](TableDef def) {
        def.folder = TableFolder::InspectionStore;
        return def;
    };
    // One row per load of a review; the same file loaded twice is the same load.
    TableDef review{QStringLiteral("review.db"),
                    {text(R::REVKEY, 13, true), text(R::NAME_, 120), text(R::FED_NUM, 8), text(R::PROSCNUMB, 24),
                     date(R::REVDATE), flt(R::MILETOT), text(R::REVTYPE, 1), text(R::INCLUDE_SCR, 1),
                     text(R::FACTOR6, 1), flt(R::REVENUE), int32(R::DR_TOTAL), date(R::LoadDate, true),
                     time(R::LoadTime, true)},
                    {R::REVKEY, R::LoadDate, R::LoadTime},
                    {R::REVKEY, R::LoadDate, R::LoadTime}};
    TableDef viol{QStringLiteral("violdata.db"),
                  {text(V::revkey, 13, true), date(V::loaddate, true), time(V::loadtime, true), text(V::Source, 2),
                   text(V::FEDSTATE, 1), text(V::Section1_F, 20), text(V::Section2_F, 20), text(V::Section1_S, 20),
                   text(V::Section2_S, 20), text(V::VKey, 26), text(V::VKey2, 26), memo(V::Example), int16(V::ViolDscv),
                   int16(V::ViolChkd), int16(V::DrvhInViol), int16(V::DrvhChkd), memo(V::Descriptn), logical(V::s222)},
                  {V::revkey, V::loaddate, V::loadtime},
                  {}};
    TableDef ctfr{QStringLiteral("CTFR.db"),
                  {text(C::CT_NUM, 8), text(C::revkey, 13, true), date(C::loaddate, true), time(C::loadtime, true)},
                  {C::revkey, C::loaddate, C::loadtime},
                  {}};
    TableDef vehicles{QStringLiteral("vehicle_data.db"),
                      {text(D::Revkey, 13, true), date(D::loaddate, true), time(D::loadtime, true), int32(D::owned),
                       int32(D::term_leased), int32(D::trip_leased), int32(D::Key_Vehicle_type)},
                      {D::Revkey, D::loaddate, D::loadtime},
                      {}};
    // The vehicle type catalogue, kept up to date by every load.
    TableDef types{QStringLiteral("vehicle_types.db"),
                   {int32(Y::Key_Vehicle_type), text(Y::Power_unit, 1)},
                   {Y::Key_Vehicle_type},
                   {Y::Key_Vehicle_type}};
    // The SHA-256 of the file of each load; stores made before it was kept lack rows for old loads.
    TableDef files{QStringLiteral("loadfile.db"),
                   {text(F::REVKEY, 13, true), date(F::LoadDate, true), time(F::LoadTime, true), text(F::Digest, 64)},
                   {F::REVKEY, F::LoadDate, F::LoadTime},
                   {F::REVKEY, F::LoadDate, F::LoadTime}};
    return {store(review), store(viol), store(ctfr), store(vehicles), store(types), store(files)};
}

} // namespace pevo::schema
